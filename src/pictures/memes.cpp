#include "pictures/memes.h"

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

const QRect pictureRect(0, 29, 600, 600);
const QRect labelRect(500, 596, 88, 32);
const QRect editRect(496, 623, 104, 24);

} // namespace

QString memeOpeningPath(const QString &defaultQq)
{
    return u"/api/ju_1.php?qq="_s + defaultQq;
}

QString memeStylePattern(int style)
{
    return style == 0 ? u"/api/ju_1.php?qq={1}"_s : u"/api/ju.php?qq={1}"_s;
}

FormDesign memeFormDesign()
{
    FormDesign design;
    design.name = u"表情包"_s;
    design.size = QSize(600, 656);
    design.title = u"图片"_s;
    const QString picture = u"图片框1"_s;
    design.controls = {
        {u"举表情包"_s, Kind::WindowEx, {}, QRect(0, 0, 0, 0), u"图片"_s, Hidden, {}},
        {picture, Kind::PicBox, {}, pictureRect, {}, 0, {}},
        // Placed in window pixels like the rest, relative to the picture it sits on.
        {u"透明标签1"_s,
         Kind::TransLabel,
         picture,
         labelRect.translated(-pictureRect.topLeft()),
         u"  下面请输入\r\n↓QQ点击载入↓"_s,
         0,
         {}},
        {u"编辑框1"_s, Kind::EditBox, {}, editRect, {}, 0, {}},
        {u"按钮EX2"_s, Kind::ButtonEx, {}, QRect(-5, 629, 250, 27), u"下载图片"_s, 0, {}},
        {u"按钮EX1"_s, Kind::ButtonEx, {}, QRect(245, 629, 125, 27), u"载入①号"_s, 0, {}},
        {u"按钮EX3"_s, Kind::ButtonEx, {}, QRect(370, 629, 125, 27), u"载入②号"_s, 0, {}},
    };
    fitWindowToControls(design);
    return design;
}

Form *createMemeWindow(App &app, QWidget *owner)
{
    auto *form = new Form(memeFormDesign(), owner);
    auto *box = form->control<PicBox>(u"图片框1"_s);
    auto *edit = form->control<EditBox>(u"编辑框1"_s);
    // The number box, drawn over the label's lower part, leaves its upper part
    // for the two lines.
    fitLinesInto(form->control<TransLabel>(u"透明标签1"_s), editRect.top() - labelRect.top());
    Services &services = app.services();
    const Config *config = &app.config();

    QObject::connect(form, &Form::created, box, [&services, box, config] {
        const QString path = memeOpeningPath(settings::cardsDefaultQq.in(*config));
        loadPicture(services, box, apiAddress(*config, ApiHost::A, path));
    });
    const auto loadStyle = [&services, box, edit, config](int style) {
        const QString path = fillPattern(memeStylePattern(style), [edit](int) { return edit->text(); });
        loadPicture(services, box, apiAddress(*config, ApiHost::A, path));
    };
    QObject::connect(form->control<ButtonEx>(u"按钮EX1"_s), &QAbstractButton::clicked, box,
                     [loadStyle] { loadStyle(0); });
    QObject::connect(form->control<ButtonEx>(u"按钮EX3"_s), &QAbstractButton::clicked, box,
                     [loadStyle] { loadStyle(1); });
    QObject::connect(form->control<ButtonEx>(u"按钮EX2"_s), &QAbstractButton::clicked, box,
                     [&services, box] { saveToDesktop(services, *box); });
    return form;
}

} // namespace launcher
