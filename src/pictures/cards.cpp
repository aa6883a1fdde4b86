/*
 * Shows a window that fetches picture cards in nine styles and saves the one on display. The table
 * of styles ties each button to an address pattern, and its index is what links the button, the
 * click handler and loadStyle. A click fills the pattern from the edit boxes, puts the configured
 * host in front and hands the address to loadPicture, which changes the picture box. The design
 * has to be complete before the controls can be looked up by their ids, so the form base is built
 * first and CardControls after it.
 */
#include "pictures/cards.h"

#include "core/config.h"
#include "core/settings.h"
#include "frame/app.h"
#include "pictures/desktopsave.h"
#include "pictures/picturefetch.h"
#include "pictures/toolwindow.h"
#include "toolkit/widgets.h"

#include <QAbstractButton>

using namespace Qt::StringLiterals;

namespace launcher {

namespace {

// clang-format off
const std::array<CardStyle, CardStyleCount> styles = {{
    {cardIds::loadStyle1, u"/api/qqcard.php?uin={1}&qid=odcjyhde&name={2}&wa={3}&was={4}"},
    {cardIds::loadStyle2, u"/api/qqcard_1.php?uin={1}&qid=odcjyhde&name={2}"},
    {cardIds::loadStyle3, u"/api/qqcard_2.php?qq={1}&nick={2}&name={3}&msg={4}"},
    {cardIds::loadStyle4, u"/api/qqcard_3.php?qq={1}&qid={2}&name={3}&msg={4}"},
    {cardIds::loadStyle5, u"/api/qqcard_4.php?qq={1}&qid=odcjyhde&name={2}"},
    {cardIds::loadStyle6, u"/api/qqcard_5.php?qq={1}&qid=odcjyhde&name={2}"},
    {cardIds::loadStyle7, u"/api/qqcard_6.php?qq={1}&msg={2}&name={3}"},
    {cardIds::loadStyle8, u"/api/qqcard_7.php?qq={1}&msg={2}&name={3}&qid={4}"},
    {cardIds::loadStyle9, u"/api/qqcard_8.php?qq={1}&qid={2}&name={3}"},
}};
// clang-format on

// The edit boxes sit over the picture; the table gives window pixels, children of
// the picture box are placed relative to it.
const QRect pictureRect(0, 29, 600, 600);

// The hint at (500, 516) in the window becomes (500, 487) in the picture, whose top edge is at 29.
// Only for controls that name the picture as their parent.
QRect inPicture(const QRect &windowRect)
{
    return windowRect.translated(-pictureRect.topLeft());
}

} // namespace

const std::array<CardStyle, CardStyleCount> &cardStyles()
{
    return styles;
}

CardControls::CardControls(const Form &form)
    : picture(form.get(cardIds::picture)), hint(form.get(cardIds::hint)), fields{},
      save(form.get(cardIds::save)), styleButtons{}
{
    // Same order as cardIds::fields, so placeholder {n} belongs to fields[n - 1].
    for (std::size_t i = 0; i < fields.size(); ++i)
        fields[i] = form.get(cardIds::fields[i]);
    // The button at index i loads styles[i]; the constructor of CardWindow relies on it.
    for (std::size_t i = 0; i < styleButtons.size(); ++i)
        styleButtons[i] = form.get(styles[i].button);
}

FormDesign cardFormDesign(const QString &defaultQq, const QString &defaultName)
{
    using namespace cardIds;
    FormDesign design;
    design.name = u"QQ名片"_s;
    design.size = QSize(600, 656);
    design.title = u"图片"_s;
    // Two boxes belong to the window itself. The last one covers rows 620 to 643 while the picture
    // ends at row 628, so as a child of the picture it would be cut off; the box above it ends at
    // row 620 and fits.
    design.controls = {
        ControlDesign::of(frame, {}, QRect(0, 0, 0, 0), u"图片"_s, Hidden),
        ControlDesign::of(picture, {}, pictureRect, {}, Elastic),
        ControlDesign::of(hint, picture.str(), inPicture(QRect(500, 516, 88, 32)),
                          u"  下面请输入\r\n ↓点击载入↓"_s),
        ControlDesign::of(qq, {}, QRect(496, 550, 104, 24), defaultQq),
        ControlDesign::of(name, picture.str(), inPicture(QRect(496, 574, 104, 24)), defaultName),
        ControlDesign::of(firstLine, picture.str(), inPicture(QRect(496, 597, 104, 24)), u"愿此时平谈，"_s),
        ControlDesign::of(secondLine, {}, QRect(496, 620, 104, 24), u"若彼时灿烂！"_s),
        ControlDesign::of(save, {}, QRect(0, 629, 50, 27), u"下载图片"_s),
        ControlDesign::of(loadStyle1, {}, QRect(50, 629, 50, 27), u"载入①号"_s),
        ControlDesign::of(loadStyle2, {}, QRect(100, 629, 50, 27), u"载入②号"_s),
        ControlDesign::of(loadStyle3, {}, QRect(150, 629, 50, 27), u"载入③号"_s),
        ControlDesign::of(loadStyle4, {}, QRect(199, 629, 50, 27), u"载入④号"_s),
        ControlDesign::of(loadStyle5, {}, QRect(248, 629, 50, 27), u"载入⑤号"_s),
        ControlDesign::of(loadStyle6, {}, QRect(297, 629, 50, 27), u"载入⑥号"_s),
        ControlDesign::of(loadStyle7, {}, QRect(346, 629, 50, 27), u"载入⑦号"_s),
        ControlDesign::of(loadStyle8, {}, QRect(395, 629, 50, 27), u"载入⑧号"_s),
        ControlDesign::of(loadStyle9, {}, QRect(444, 629, 50, 27), u"载入⑨号"_s),
    };
    // Needs the finished list of controls. The lowest buttons end at 629 + 27 = 656 and the boxes
    // at 496 + 104 = 600, so the size stays as set above; a control moved further out would make
    // the window grow.
    fitWindowToControls(design);
    return design;
}

CardWindow::CardWindow(App &app, QWidget *owner)
    : Form(cardFormDesign(settings::cardsDefaultQq.in(app.config()),
                          settings::cardsDefaultName.in(app.config())),
           owner),
      m_services(app.services()), m_config(app.config()), m_controls(*this)
{
    // The label ends two pixels above the number box; its two lines must fit it.
    fitLinesInto(m_controls.hint, m_controls.hint->height());
    // The first request waits for this signal instead of running inside the constructor.
    connect(this, &Form::created, this, &CardWindow::loadOpeningCard);
    // The index is captured by value, as the loop variable is gone by the time of a click.
    for (int i = 0; i < CardStyleCount; ++i)
        connect(m_controls.styleButtons[std::size_t(i)], &QAbstractButton::clicked, this,
                [this, i] { loadStyle(i); });
    connect(m_controls.save, &QAbstractButton::clicked, this, &CardWindow::savePicture);
}

void CardWindow::loadOpeningCard()
{
    // The boxes still hold the texts of the design, so the first card carries the configured
    // number and name.
    loadStyle(0);
}

void CardWindow::loadStyle(int style)
{
    // The boxes are read when the button is pressed, and only those the style names.
    const QString pattern = QString::fromUtf16(styles.at(std::size_t(style)).pattern);
    // fillPattern can ask for 1 to 9, but there are four boxes: {1} reads fields[0], {4} reads
    // fields[3], and a higher number would give an empty text. It finishes before this function
    // goes on, so capturing by reference is enough.
    const auto &fields = m_controls.fields;
    const QString tail = fillPattern(pattern, [&fields](int n) {
        return n >= 1 && n <= CardFieldCount ? fields[std::size_t(n - 1)]->text() : QString();
    });
    // The window may be closed while the answer is on its way: nothing of it is used
    // once the request has been made.
    loadPicture(m_services, m_controls.picture, apiAddress(m_config, ApiHost::A, tail));
}

void CardWindow::savePicture()
{
    // Writes what the box holds at the time of the click; no new request is made.
    saveToDesktop(m_services, *m_controls.picture);
}

} // namespace launcher
