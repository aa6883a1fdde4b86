/*
 * Builds a small window that turns typed text into a web address and opens it through the app's
 * services. The design function lays out the controls, the constructor looks them up by id and
 * connects their clicks, and the handlers read the configuration at the moment of the click, so a
 * changed setting counts at once. Captions, ids and click handlers of the site buttons are tied
 * together by index alone.
 */
#include "videoparse/videoparsewindow.h"

#include "core/config.h"
#include "core/services.h"
#include "core/settings.h"
#include "frame/app.h"
#include "toolkit/widgets.h"

namespace launcher {

namespace {

QString s(const char16_t *text)
{
    return QString::fromUtf16(text);
}

// In the order of videoParseIds::sites, since one index picks both caption and button. A missing
// entry would still compile and leave a null pointer here.
const char16_t *const siteCaptions[VideoSiteCount] = {u"腾讯", u"爱奇艺", u"优酷", u"乐视",
                                                      u"芒果", u"土豆",   u"搜狗", u"PPTV"};

} // namespace

QString parseAddress(const QString &base, const QString &link)
{
    return base + link;
}

VideoParseControls::VideoParseControls(const Form &form)
    : link(form.get(videoParseIds::link)), nodes(form.get(videoParseIds::nodes)),
      parse(form.get(videoParseIds::parse)), sites{}, minimise(form.get(videoParseIds::minimise)),
      close(form.get(videoParseIds::close))
{
    for (std::size_t n = 0; n < sites.size(); ++n)
        sites[n] = form.get(videoParseIds::sites[n]);
}

FormDesign videoParseWindowDesign()
{
    using namespace videoParseIds;
    FormDesign f;
    f.name = QStringLiteral("视频解析窗口");
    f.size = QSize(413, 340);
    f.flags = Centered;
    f.title = s(u"视频解析");
    auto &c = f.controls;
    c.push_back(ControlDesign::of(linkLabel, {}, QRect(12, 48, 120, 40), s(u"输入视频链接")));
    // The opening text is a hint (see createVideoParseWindow), so the box is empty here.
    c.push_back(ControlDesign::of(link, {}, QRect(140, 48, 224, 40)));
    c.push_back(ControlDesign::of(nodeLabel, {}, QRect(12, 104, 120, 40), s(u"选择视频节点")));
    // The five names go with ParseNodeCount: parse() ignores an index of 5 or more.
    c.push_back(ControlDesign::of(nodes, {}, QRect(140, 104, 224, 40),
                                  s(u"节点1(高清)|节点2(高清)|节点3(超清)|节点4(超清)|节点5(超清)")));
    c.push_back(ControlDesign::of(parse, {}, QRect(164, 160, 176, 48), s(u"进入"), HandCursor));
    for (int n = 0; n < VideoSiteCount; ++n) {
        static constexpr int columns[4] = {20, 116, 212, 316};
        // Two rows of four: n = 5 gives column 5 % 4 = 1, so x = 116, and y = 292 for the second
        // row.
        const QRect rect(columns[n % 4], n < 4 ? 236 : 292, 80, 40);
        c.push_back(ControlDesign::of(sites[std::size_t(n)], {}, rect, s(siteCaptions[n]), HandCursor));
    }
    c.push_back(ControlDesign::of(minimise, {}, QRect(350, 0, 32, 30), s(u"─"), HandCursor, s(u"最小化")));
    c.push_back(ControlDesign::of(close, {}, QRect(380, 0, 32, 30), s(u"×"), HandCursor, s(u"关闭")));
    // The frame control carries the window's title.
    c.push_back(ControlDesign::of(frame, {}, QRect(8, 12, 24, 24), f.title));
    return f;
}

// The base must come first: m_controls finds its pointers in the controls the Form base holds.
VideoParseWindow::VideoParseWindow(App &app, QWidget *owner)
    : Form(videoParseWindowDesign(), owner), m_app(&app), m_controls(*this)
{
    // A hint rather than content: it disappears on typing, and pressing "进入"
    // without typing never sends the hint to the service as if it were a link.
    m_controls.link->setPlaceholderText(s(u"       电影粘贴链接或者名字"));
    // With a node chosen from the start, "进入" works without touching the list; parse() returns
    // silently on a negative index.
    m_controls.nodes->setCurrentIndex(0);

    connect(m_controls.parse, &QPushButton::clicked, this, &VideoParseWindow::parse);
    for (std::size_t n = 0; n < m_controls.sites.size(); ++n)
        connect(m_controls.sites[n], &QPushButton::clicked, this, [this, n] { openSite(n); });
    connect(m_controls.minimise, &QPushButton::clicked, this, &VideoParseWindow::minimise);
    // Qt needs no runtime file for these controls, so closing removes nothing.
    connect(m_controls.close, &QPushButton::clicked, this, &Form::destroyWindow);
}

void VideoParseWindow::parse()
{
    // m_app is a QPointer and turns null when the App is destroyed, which this window may outlive.
    if (!m_app)
        return;
    const int node = m_controls.nodes->selectedIndex();
    if (node < 0 || node >= ParseNodeCount)
        return;
    // Every node leads to the same service.
    const QString base = settings::videoParseBase.in(m_app->config());
    Services &services = m_app->services();
    if (base.isEmpty()) {
        services.messageBox(s(u"视频解析服务未配置"), MessageButtons::Ok, s(u"提示"), this);
        return;
    }
    // An empty box is not refused: the base address is then opened with nothing after it.
    services.openAddress(parseAddress(base, m_controls.link->text()));
}

void VideoParseWindow::openSite(std::size_t site)
{
    if (!m_app)
        return;
    // Site 0 reads videoparse.sites.query1. A site without a configured home page does nothing
    // when clicked, and at() throws on an index outside the array.
    const QString home = m_app->config().string(u"videoparse.sites." + videoParseIds::sites.at(site).str());
    if (!home.isEmpty())
        m_app->services().openAddress(home);
}

void VideoParseWindow::minimise()
{
    setPositionState(2);
}

} // namespace launcher
