#include "videoparse/videoparsewindow.h"

#include "app/app.h"
#include "platform/config.h"
#include "platform/services.h"
#include "platform/settings.h"
#include "platform/widgets.h"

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

FormDesign videoParseWindowDesign()
{
    FormDesign f;
    f.name = QStringLiteral("视频解析窗口");
    f.size = QSize(413, 340);
    f.flags = Centered;
    f.title = s(u"视频解析");
    auto &c = f.controls;
    c.push_back({s(u"标签EX2"), Kind::LabelEx, {}, QRect(12, 48, 120, 40), s(u"输入视频链接"), 0, {}});
    // The opening text is a hint (see createVideoParseWindow), so the box is empty here.
    c.push_back({s(u"Edit_box_2"), Kind::EditboxEx, {}, QRect(140, 48, 224, 40), {}, 0, {}});
    c.push_back({s(u"标签EX3"), Kind::LabelEx, {}, QRect(12, 104, 120, 40), s(u"选择视频节点"), 0, {}});
    c.push_back({s(u"组合框EX1"),
                 Kind::ComboboxEx,
                 {},
                 QRect(140, 104, 224, 40),
                 s(u"节点1(高清)|节点2(高清)|节点3(超清)|节点4(超清)|节点5(超清)"),
                 0,
                 {}});
    c.push_back({s(u"query"), Kind::SuperbuttonEx, {}, QRect(164, 160, 176, 48), s(u"进入"), HandCursor, {}});
    for (int n = 0; n < VideoSiteCount; ++n) {
        static constexpr int columns[4] = {20, 116, 212, 316};
        const QRect rect(columns[n % 4], n < 4 ? 236 : 292, 80, 40);
        c.push_back({QStringLiteral("query%1").arg(n + 1),
                     Kind::SuperbuttonEx,
                     {},
                     rect,
                     s(siteCaptions[n]),
                     HandCursor,
                     {}});
    }
    c.push_back({s(u"btn_close1"),
                 Kind::ImagebuttonEx,
                 {},
                 QRect(350, 0, 32, 30),
                 s(u"─"),
                 HandCursor,
                 s(u"最小化")});
    c.push_back(
        {s(u"btn_close"), Kind::ImagebuttonEx, {}, QRect(380, 0, 32, 30), s(u"×"), HandCursor, s(u"关闭")});
    // The frame control carries the window's title.
    c.push_back({s(u"loadMiniInfoWin"), Kind::WindowEx, {}, QRect(8, 12, 24, 24), f.title, 0, {}});
    return f;
}

Form *createVideoParseWindow(App &app, QWidget *owner)
{
    auto *form = new Form(videoParseWindowDesign(), owner);

    // A hint rather than content: it disappears on typing, and pressing "进入"
    // without typing never sends the hint to the service as if it were a link.
    auto *link = form->control<EditboxEx>(s(u"Edit_box_2"));
    link->setPlaceholderText(s(u"       电影粘贴链接或者名字"));
    auto *nodes = form->control<ComboboxEx>(s(u"组合框EX1"));
    nodes->setCurrentIndex(0);

    const QPointer<App> appGuard(&app);
    const QPointer<Form> window(form);

    QObject::connect(form->control<SuperbuttonEx>(s(u"query")), &QPushButton::clicked, form,
                     [appGuard, window, link, nodes] {
                         if (!appGuard || !window)
                             return;
                         const int node = nodes->selectedIndex();
                         if (node < 0 || node >= ParseNodeCount)
                             return;
                         // Every node leads to the same service.
                         const QString base = settings::videoParseBase.in(appGuard->config());
                         Services &services = appGuard->services();
                         if (base.isEmpty()) {
                             services.messageBox(s(u"视频解析服务未配置"), MessageButtons::Ok, s(u"提示"),
                                                 window);
                             return;
                         }
                         services.openAddress(parseAddress(base, link->text()));
                     });

    for (int n = 1; n <= VideoSiteCount; ++n) {
        const QString name = QStringLiteral("query%1").arg(n);
        QObject::connect(form->control<SuperbuttonEx>(name), &QPushButton::clicked, form, [appGuard, name] {
            if (!appGuard)
                return;
            const QString home = appGuard->config().string(QString(u"videoparse.sites." + name));
            if (!home.isEmpty())
                appGuard->services().openAddress(home);
        });
    }

    QObject::connect(form->control<ImagebuttonEx>(s(u"btn_close1")), &QPushButton::clicked, form,
                     [form] { form->setPositionState(2); });
    // Qt needs no runtime file for these controls, so closing removes nothing.
    QObject::connect(form->control<ImagebuttonEx>(s(u"btn_close")), &QPushButton::clicked, form,
                     &Form::destroyWindow);
    return form;
}

} // namespace launcher
