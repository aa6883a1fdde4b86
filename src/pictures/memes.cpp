#include "pictures/memes.h"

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

MemeControls::MemeControls(const Form &form)
    : picture(form.get(memeIds::picture)), hint(form.get(memeIds::hint)), qq(form.get(memeIds::qq)),
      download(form.get(memeIds::download)), loadFirst(form.get(memeIds::loadFirst)),
      loadSecond(form.get(memeIds::loadSecond))
{}

FormDesign memeFormDesign()
{
    using namespace memeIds;
    FormDesign design;
    design.name = u"表情包"_s;
    design.size = QSize(600, 656);
    design.title = u"图片"_s;
    design.controls = {
        ControlDesign::of(frame, {}, QRect(0, 0, 0, 0), u"图片"_s, Hidden),
        ControlDesign::of(picture, {}, pictureRect, {}, Elastic),
        // Placed in window pixels like the rest, relative to the picture it sits on.
        ControlDesign::of(hint, picture.str(), labelRect.translated(-pictureRect.topLeft()),
                          u"  下面请输入\r\n↓QQ点击载入↓"_s),
        ControlDesign::of(qq, {}, editRect),
        ControlDesign::of(download, {}, QRect(-5, 629, 250, 27), u"下载图片"_s),
        ControlDesign::of(loadFirst, {}, QRect(245, 629, 125, 27), u"载入①号"_s),
        ControlDesign::of(loadSecond, {}, QRect(370, 629, 125, 27), u"载入②号"_s),
    };
    fitWindowToControls(design);
    return design;
}

MemeWindow::MemeWindow(App &app, QWidget *owner)
    : Form(memeFormDesign(), owner), m_services(app.services()), m_config(app.config()), m_controls(*this)
{
    // The number box, drawn over the label's lower part, leaves its upper part
    // for the two lines.
    fitLinesInto(m_controls.hint, editRect.top() - labelRect.top());
    connect(this, &Form::created, this, &MemeWindow::loadOpeningMeme);
    connect(m_controls.loadFirst, &QAbstractButton::clicked, this, [this] { loadStyle(0); });
    connect(m_controls.loadSecond, &QAbstractButton::clicked, this, [this] { loadStyle(1); });
    connect(m_controls.download, &QAbstractButton::clicked, this, &MemeWindow::savePicture);
}

// The window may be closed while an answer is on its way: the loads use nothing of
// it once the request has been made.
void MemeWindow::loadOpeningMeme()
{
    const QString path = memeOpeningPath(settings::cardsDefaultQq.in(m_config));
    loadPicture(m_services, m_controls.picture, apiAddress(m_config, ApiHost::A, path));
}

void MemeWindow::loadStyle(int style)
{
    EditBox *edit = m_controls.qq;
    const QString path = fillPattern(memeStylePattern(style), [edit](int) { return edit->text(); });
    loadPicture(m_services, m_controls.picture, apiAddress(m_config, ApiHost::A, path));
}

void MemeWindow::savePicture()
{
    saveToDesktop(m_services, *m_controls.picture);
}

} // namespace launcher
