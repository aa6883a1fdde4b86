#include "pictures/cards.h"

#include "app/app.h"
#include "pictures/desktopsave.h"
#include "pictures/picturefetch.h"
#include "pictures/toolwindow.h"
#include "platform/config.h"
#include "platform/settings.h"
#include "platform/widgets.h"

#include <QAbstractButton>

using namespace Qt::StringLiterals;

namespace launcher {

namespace {

// clang-format off
const std::array<CardStyle, CardStyleCount> styles = {{
    {u"按钮EX1", u"/api/qqcard.php?uin={1}&qid=odcjyhde&name={2}&wa={3}&was={4}"},
    {u"按钮EX3", u"/api/qqcard_1.php?uin={1}&qid=odcjyhde&name={2}"},
    {u"按钮EX4", u"/api/qqcard_2.php?qq={1}&nick={2}&name={3}&msg={4}"},
    {u"按钮EX5", u"/api/qqcard_3.php?qq={1}&qid={2}&name={3}&msg={4}"},
    {u"按钮EX6", u"/api/qqcard_4.php?qq={1}&qid=odcjyhde&name={2}"},
    {u"按钮EX7", u"/api/qqcard_5.php?qq={1}&qid=odcjyhde&name={2}"},
    {u"按钮EX8", u"/api/qqcard_6.php?qq={1}&msg={2}&name={3}"},
    {u"按钮EX9", u"/api/qqcard_7.php?qq={1}&msg={2}&name={3}&qid={4}"},
    {u"按钮EX10", u"/api/qqcard_8.php?qq={1}&qid={2}&name={3}"},
}};
// clang-format on

// The edit boxes sit over the picture; the table gives window pixels, children of
// the picture box are placed relative to it.
const QRect pictureRect(0, 29, 600, 600);

QRect inPicture(const QRect &windowRect)
{
    return windowRect.translated(-pictureRect.topLeft());
}

QString editName(int box)
{
    return u"编辑框"_s + QString::number(box);
}

} // namespace

const std::array<CardStyle, CardStyleCount> &cardStyles()
{
    return styles;
}

FormDesign cardFormDesign(const QString &defaultQq, const QString &defaultName)
{
    FormDesign design;
    design.name = u"QQ名片"_s;
    design.size = QSize(600, 656);
    design.title = u"图片"_s;
    const QString picture = u"图片框1"_s;
    design.controls = {
        {u"举表情包"_s, Kind::WindowEx, {}, QRect(0, 0, 0, 0), u"图片"_s, Hidden, {}},
        {picture, Kind::PicBox, {}, pictureRect, {}, 0, {}},
        {u"透明标签1"_s,
         Kind::TransLabel,
         picture,
         inPicture(QRect(500, 516, 88, 32)),
         u"  下面请输入\r\n ↓点击载入↓"_s,
         0,
         {}},
        {u"编辑框1"_s, Kind::EditBox, {}, QRect(496, 550, 104, 24), defaultQq, 0, {}},
        {u"编辑框2"_s, Kind::EditBox, picture, inPicture(QRect(496, 574, 104, 24)), defaultName, 0, {}},
        {u"编辑框3"_s, Kind::EditBox, picture, inPicture(QRect(496, 597, 104, 24)), u"愿此时平谈，"_s, 0, {}},
        {u"编辑框4"_s, Kind::EditBox, {}, QRect(496, 620, 104, 24), u"若彼时灿烂！"_s, 0, {}},
        {u"按钮EX2"_s, Kind::ButtonEx, {}, QRect(0, 629, 50, 27), u"下载图片"_s, 0, {}},
        {u"按钮EX1"_s, Kind::ButtonEx, {}, QRect(50, 629, 50, 27), u"载入①号"_s, 0, {}},
        {u"按钮EX3"_s, Kind::ButtonEx, {}, QRect(100, 629, 50, 27), u"载入②号"_s, 0, {}},
        {u"按钮EX4"_s, Kind::ButtonEx, {}, QRect(150, 629, 50, 27), u"载入③号"_s, 0, {}},
        {u"按钮EX5"_s, Kind::ButtonEx, {}, QRect(199, 629, 50, 27), u"载入④号"_s, 0, {}},
        {u"按钮EX6"_s, Kind::ButtonEx, {}, QRect(248, 629, 50, 27), u"载入⑤号"_s, 0, {}},
        {u"按钮EX7"_s, Kind::ButtonEx, {}, QRect(297, 629, 50, 27), u"载入⑥号"_s, 0, {}},
        {u"按钮EX8"_s, Kind::ButtonEx, {}, QRect(346, 629, 50, 27), u"载入⑦号"_s, 0, {}},
        {u"按钮EX9"_s, Kind::ButtonEx, {}, QRect(395, 629, 50, 27), u"载入⑧号"_s, 0, {}},
        {u"按钮EX10"_s, Kind::ButtonEx, {}, QRect(444, 629, 50, 27), u"载入⑨号"_s, 0, {}},
    };
    fitWindowToControls(design);
    return design;
}

Form *createCardWindow(App &app, QWidget *owner)
{
    const Config &config = app.config();
    auto *form = new Form(
        cardFormDesign(settings::cardsDefaultQq.in(config), settings::cardsDefaultName.in(config)), owner);
    auto *box = form->control<PicBox>(u"图片框1"_s);
    // The label ends two pixels above the number box; its two lines must fit it.
    auto *label = form->control<TransLabel>(u"透明标签1"_s);
    fitLinesInto(label, label->height());
    Services &services = app.services();
    const Config *cfg = &config;

    // The boxes are read when the button is pressed, and only those the style names.
    const auto loadStyle = [form, box, &services, cfg](int style) {
        const QString pattern = QString::fromUtf16(styles.at(std::size_t(style)).pattern);
        const QString tail = fillPattern(pattern, [form](int n) {
            const auto *edit = form->control<EditBox>(editName(n));
            return edit ? edit->text() : QString();
        });
        loadPicture(services, box, apiAddress(*cfg, ApiHost::A, tail));
    };
    QObject::connect(form, &Form::created, box, [loadStyle] { loadStyle(0); });
    for (int i = 0; i < CardStyleCount; ++i) {
        auto *button = form->control<ButtonEx>(QString::fromUtf16(styles.at(std::size_t(i)).button));
        QObject::connect(button, &QAbstractButton::clicked, box, [loadStyle, i] { loadStyle(i); });
    }
    QObject::connect(form->control<ButtonEx>(u"按钮EX2"_s), &QAbstractButton::clicked, box,
                     [&services, box] { saveToDesktop(services, *box); });
    return form;
}

} // namespace launcher
