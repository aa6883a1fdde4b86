#include "pictures/videopage.h"

#include "core/services.h"
#include "frame/app.h"
#include "pictures/picturefetch.h"
#include "pictures/toolwindow.h"
#include "pictures/viewers.h"
#include "toolkit/widgets.h"

#include <QAbstractButton>

using namespace Qt::StringLiterals;

namespace launcher {

namespace {

// The page asks for IE 11 edge mode.
constexpr int videoPageSelector = 5;

} // namespace

quint32 browserEmulationValue(int selector)
{
    switch (selector) {
    case 1:
        return 7000;
    case 2:
        return 8000;
    case 3:
        return 9000;
    case 4:
        return 10000;
    case 5:
        return 11001;
    default:
        return 0;
    }
}

QString browserEmulationKey()
{
    return u"Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\FEATURE_BROWSER_EMULATION"_s;
}

QString gpuRenderingKey()
{
    return u"Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\FEATURE_GPU_RENDERING"_s;
}

void writeBrowserFeatures(Services &services, int selector)
{
    const quint32 emulation = browserEmulationValue(selector);
    services.writeRegistryDword(RegistryRoot::CurrentUser,
                                browserEmulationKey() + u'\\' + services.programFileName(), emulation);
    services.writeRegistryDword(RegistryRoot::CurrentUser,
                                gpuRenderingKey() + u'\\' + services.programFileName(), 1);
}

VideoPageControls::VideoPageControls(const Form &form)
    : frame(form.get(videoPageIds::frame)), page(form.get(videoPageIds::page)),
      hint(form.get(videoPageIds::hint)), close(form.get(videoPageIds::close))
{}

FormDesign videoPageFormDesign()
{
    using namespace videoPageIds;
    FormDesign design;
    design.name = frame.str();
    design.size = QSize(400, 800);
    design.title = u"图片"_s;
    // The close button shares the row under the page with the other two, all
    // inside the 400-pixel window: 150 + 150 + 100.
    design.controls = {
        ControlDesign::of(frame, {}, QRect(0, 0, 0, 0), u"图片"_s, Hidden),
        ControlDesign::of(page, {}, QRect(0, 32, 400, 744), {}, Elastic),
        // Said in place of the page when there is no page to show, as the picture
        // tools say it in their picture box.
        ControlDesign::of(hint, page.str(), QRect(0, 0, 400, 744), missingVideoServiceHint(), Hidden),
        ControlDesign::of(refresh, {}, QRect(0, 775, 150, 27), u"刷新图片"_s),
        ControlDesign::of(download, {}, QRect(150, 775, 150, 27), u"下载视频"_s),
        ControlDesign::of(close, {}, QRect(300, 775, 100, 27), u"关闭"_s),
    };
    fitWindowToControls(design);
    return design;
}

VideoPageWindow::VideoPageWindow(App &app, QWidget *owner)
    : Form(videoPageFormDesign(), owner), m_services(app.services()),
      m_address(apiAddress(app.config(), ApiHost::B, u"/API/xjj/xjj.php"_s)), m_controls(*this)
{
    Label *hint = m_controls.hint;
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    hint->setForegroundRole(QPalette::PlaceholderText);
    connect(this, &Form::created, this, &VideoPageWindow::showPage);
    connect(m_controls.close, &QAbstractButton::clicked, this, &VideoPageWindow::closeWindow);
}

void VideoPageWindow::showPage()
{
    writeBrowserFeatures(m_services, videoPageSelector);
    // Without a configured host there is no page to show, and no web engine is
    // started for nothing.
    if (m_address.isEmpty())
        m_controls.hint->show();
    else
        m_controls.page->setUrl(m_address);
}

void VideoPageWindow::closeWindow()
{
    closeToolWindow(this, m_controls.frame, CloseStep::FrameSwitch);
}

} // namespace launcher
