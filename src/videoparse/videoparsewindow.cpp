#include "videoparse/videoparsewindow.h"

#include "core/config.h"
#include "core/services.h"
#include "core/settings.h"
#include "frame/app.h"
#include "toolkit/widgets.h"

#include <QPointer>

namespace launcher {

namespace {

QString s(const char16_t *text)
{
    return QString::fromUtf16(text);
}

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
    c.push_back(ControlDesign::of(nodes, {}, QRect(140, 104, 224, 40),
                                  s(u"节点1(高清)|节点2(高清)|节点3(超清)|节点4(超清)|节点5(超清)")));
    c.push_back(ControlDesign::of(parse, {}, QRect(164, 160, 176, 48), s(u"进入"), HandCursor));
    for (int n = 0; n < VideoSiteCount; ++n) {
        static constexpr int columns[4] = {20, 116, 212, 316};
        const QRect rect(columns[n % 4], n < 4 ? 236 : 292, 80, 40);
        c.push_back(ControlDesign::of(sites[std::size_t(n)], {}, rect, s(siteCaptions[n]), HandCursor));
    }
    c.push_back(ControlDesign::of(minimise, {}, QRect(350, 0, 32, 30), s(u"─"), HandCursor, s(u"最小化")));
    c.push_back(ControlDesign::of(close, {}, QRect(380, 0, 32, 30), s(u"×"), HandCursor, s(u"关闭")));
    // The frame control carries the window's title.
    c.push_back(ControlDesign::of(frame, {}, QRect(8, 12, 24, 24), f.title));
    return f;
}

Form *createVideoParseWindow(App &app, QWidget *owner)
{
    auto *form = new Form(videoParseWindowDesign(), owner);
    const VideoParseControls c(*form);

    // A hint rather than content: it disappears on typing, and pressing "进入"
    // without typing never sends the hint to the service as if it were a link.
    auto *link = c.link;
    link->setPlaceholderText(s(u"       电影粘贴链接或者名字"));
    auto *nodes = c.nodes;
    nodes->setCurrentIndex(0);

    const QPointer<App> appGuard(&app);
    const QPointer<Form> window(form);

    QObject::connect(c.parse, &QPushButton::clicked, form, [appGuard, window, link, nodes] {
        if (!appGuard || !window)
            return;
        const int node = nodes->selectedIndex();
        if (node < 0 || node >= ParseNodeCount)
            return;
        // Every node leads to the same service.
        const QString base = settings::videoParseBase.in(appGuard->config());
        Services &services = appGuard->services();
        if (base.isEmpty()) {
            services.messageBox(s(u"视频解析服务未配置"), MessageButtons::Ok, s(u"提示"), window);
            return;
        }
        services.openAddress(parseAddress(base, link->text()));
    });

    for (std::size_t n = 0; n < c.sites.size(); ++n) {
        const QString key = u"videoparse.sites." + videoParseIds::sites[n].str();
        QObject::connect(c.sites[n], &QPushButton::clicked, form, [appGuard, key] {
            if (!appGuard)
                return;
            const QString home = appGuard->config().string(key);
            if (!home.isEmpty())
                appGuard->services().openAddress(home);
        });
    }

    QObject::connect(c.minimise, &QPushButton::clicked, form, [form] { form->setPositionState(2); });
    // Qt needs no runtime file for these controls, so closing removes nothing.
    QObject::connect(c.close, &QPushButton::clicked, form, &Form::destroyWindow);
    return form;
}

} // namespace launcher
