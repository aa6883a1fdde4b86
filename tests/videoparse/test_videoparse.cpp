/*
 * Runs the video parsing window with recorded services and checks its layout, its opening state,
 * the addresses its buttons open and the ways it closes. Each test builds its own Env from a piece
 * of TOML, creates the form, works its controls, then compares what the services recorded as
 * opened addresses and message boxes. Empty TOML leaves the built-in configuration, which has site
 * addresses but no parse service; tests that need that service start from configuredParse(). No
 * state passes from one test to the next.
 */
#include "core/config.h"
#include "frame/app.h"
#include "frame/modules.h"
#include "frame/toolids.h"
#include "platform/qtservices.h"
#include "recordingservices.h"
#include "toolkit/form.h"
#include "toolkit/widgets.h"
#include "videoparse/videoparsewindow.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace launcher;
using namespace Qt::StringLiterals;

namespace {

// Opening the browser would leave the machine, and a message box would wait for a
// user: both are recorded instead. Deletes are noted and still carried out.
using TestServices = launcher::test::RecordingServices;

// The .invalid domain is reserved and never resolves, so this address could reach nothing even if
// it were really opened.
const QByteArray parseBase = "https://parse.invalid/jx/?url=";

// Members are built in the order they are declared: services takes config, and app takes both.
// They are destroyed in reverse, so app goes while the other two still exist; keep this order.
struct Env
{
    explicit Env(const QByteArray &toml)
        : config(Config::fromText(toml, u"test"_s, nullptr)), services(config), app(services, config)
    {
        installVideoParse(app);
        app.start();
    }
    // The window as the catalogue opens it, but not modal, so the test goes on.
    Form *open()
    {
        // The main window is the parent, and Env keeps no pointer. Callers hold the form in a
        // QPointer, which turns null when the form is deleted.
        Form *form = new VideoParseWindow(app, app.mainWindow());
        form->load(false);
        return form;
    }
    Config config;
    TestServices services;
    App app;
};

// The key is read back as videoparse.parse_base, the name serviceNotConfigured() looks up to show
// that it is empty by default.
QByteArray configuredParse()
{
    return "[videoparse]\nparse_base = \"" + parseBase + "\"\n";
}

} // namespace

// QtTest runs the private slots as tests, and a slot ending in _data supplies the rows for the
// slot of the same name without the suffix. A new test must therefore be declared here as a slot.
class TestVideoParse : public QObject
{
    Q_OBJECT
private slots:
    void layout();
    void openingState();
    void parseAddress_data();
    void parseAddress();
    void noNodeSelected();
    void serviceNotConfigured();
    void siteButtons_data();
    void siteButtons();
    void minimiseAndClose();
    void openedModalFromTheCatalogue();
    void controlNames_data();
    void controlNames();
};

void TestVideoParse::layout()
{
    Env env({});
    // This form is never loaded, so the unique_ptr deletes it. Declared after env, it goes first,
    // while the app and main window it was given still exist.
    std::unique_ptr<Form> form(new VideoParseWindow(env.app, env.app.mainWindow()));
    QCOMPARE(form->size(), QSize(413, 340));
    QCOMPARE(form->parentWidget(), env.app.mainWindow());
    struct Row
    {
        QWidget *widget;
        QRect rect;
        QString text;
    };
    namespace ids = videoParseIds;
    // The site buttons stand in two rows 56 apart, at y 236 and 292. Their columns start at x 20,
    // 116, 212 and 316, so the last step is 104 rather than 96.
    const Row rows[] = {
        {form->get(ids::linkLabel), QRect(12, 48, 120, 40), u"输入视频链接"_s},
        {form->get(ids::link), QRect(140, 48, 224, 40), {}},
        {form->get(ids::nodeLabel), QRect(12, 104, 120, 40), u"选择视频节点"_s},
        {form->get(ids::nodes), QRect(140, 104, 224, 40), {}},
        {form->get(ids::parse), QRect(164, 160, 176, 48), u"进入"_s},
        {form->get(ids::sites[0]), QRect(20, 236, 80, 40), u"腾讯"_s},
        {form->get(ids::sites[1]), QRect(116, 236, 80, 40), u"爱奇艺"_s},
        {form->get(ids::sites[2]), QRect(212, 236, 80, 40), u"优酷"_s},
        {form->get(ids::sites[3]), QRect(316, 236, 80, 40), u"乐视"_s},
        {form->get(ids::sites[4]), QRect(20, 292, 80, 40), u"芒果"_s},
        {form->get(ids::sites[5]), QRect(116, 292, 80, 40), u"土豆"_s},
        {form->get(ids::sites[6]), QRect(212, 292, 80, 40), u"搜狗"_s},
        {form->get(ids::sites[7]), QRect(316, 292, 80, 40), u"PPTV"_s},
        {form->get(ids::minimise), QRect(350, 0, 32, 30), {}},
        {form->get(ids::close), QRect(380, 0, 32, 30), {}},
        {form->get(ids::frame), QRect(8, 12, 24, 24), {}},
    };
    for (const Row &row : rows) {
        QCOMPARE(row.widget->geometry(), row.rect);
        // Text is compared only for widgets that are a QLabel or a SuperbuttonEx; for any other
        // kind the row's text is ignored and only the rectangle counts.
        if (auto *l = qobject_cast<QLabel *>(row.widget))
            QCOMPARE(l->text(), row.text);
        if (auto *b = qobject_cast<SuperbuttonEx *>(row.widget))
            QCOMPARE(b->text(), row.text);
    }
    // The window keeps its title on the frame.
    QCOMPARE(form->windowTitle(), u"视频解析"_s);
    QVERIFY(!(form->windowFlags() & Qt::FramelessWindowHint));
}

void TestVideoParse::openingState()
{
    Env env({});
    QPointer<Form> form = env.open();
    auto *nodes = form->get(videoParseIds::nodes);
    QCOMPARE(nodes->count(), 5);
    const QStringList expected{u"节点1(高清)"_s, u"节点2(高清)"_s, u"节点3(超清)"_s, u"节点4(超清)"_s,
                               u"节点5(超清)"_s};
    // Reached only with exactly five items, because a failed QCOMPARE returns from the test at
    // once.
    for (int i = 0; i < 5; ++i)
        QCOMPARE(nodes->itemText(i), expected.at(i));
    QCOMPARE(nodes->selectedIndex(), 0);
    QCOMPARE(nodes->currentText(), u"节点1(高清)"_s);
    // The opening text is a hint: shown while empty, never sent as a link.
    auto *link = form->get(videoParseIds::link);
    QCOMPARE(link->text(), QString());
    QCOMPARE(link->placeholderText(), u"       电影粘贴链接或者名字"_s);
    // Opening does nothing by itself.
    QVERIFY(env.services.opened().isEmpty());
    QVERIFY(env.services.boxes().isEmpty());
    form->destroyWindow();
}

void TestVideoParse::parseAddress_data()
{
    QTest::addColumn<int>("node");
    QTest::addColumn<QString>("link");
    const QString links[] = {
        u"https://v.qq.com/x/cover/abc/def.html"_s,
        u"https://www.iqiyi.com/v_19rr.html?vfm=2008_aldbd&fv=p_02_01"_s,
        u"  a link with blanks  "_s,
        u"https://www.mgtv.com/b/1/2.html?a=1&b=两 个"_s,
        QString(),
    };
    // Five nodes times five links give 25 rows. Row names count nodes from 1 and links from 0, so
    // "node 1, link 4" is the first node with the empty link.
    for (int node = 0; node < 5; ++node) {
        for (int i = 0; i < int(std::size(links)); ++i)
            QTest::addRow("node %d, link %d", node + 1, i) << node << links[i];
    }
}

// Every node leads to the same address: the base followed by the link exactly as
// typed, "&" and blanks included, nothing encoded; an empty box still opens it.
void TestVideoParse::parseAddress()
{
    QFETCH(int, node);
    QFETCH(QString, link);
    Env env(configuredParse());
    QPointer<Form> form = env.open();
    form->get(videoParseIds::nodes)->setCurrentIndex(node);
    auto *box = form->get(videoParseIds::link);
    box->setFocus();
    box->clear();
    // Typed where the test keyboard can type it, pasted otherwise.
    bool latin1 = true;
    // Only characters below 0x80 count as typeable, so the link holding "两 个" goes through
    // insert(). An empty link skips the loop and types nothing.
    for (QChar c : link)
        latin1 = latin1 && c.unicode() < 0x80;
    if (latin1)
        QTest::keyClicks(box, link);
    else
        box->insert(link);
    // Checked before the click, so a box that altered the text fails here and not as a wrong
    // address below.
    QCOMPARE(box->text(), link);
    QTest::mouseClick(form->get(videoParseIds::parse), Qt::LeftButton);
    // Comparing the whole list also proves that one click opens one address. The third link must
    // come out with both blanks at each end still in place.
    QCOMPARE(env.services.opened(), QStringList{QString::fromUtf8(parseBase) + link});
    QVERIFY(env.services.boxes().isEmpty());
    // The launcher:: prefix is needed: inside this method the plain name would find the test slot.
    // Another base shows that the function uses the one it is given.
    QCOMPARE(launcher::parseAddress(u"B?url="_s, link), u"B?url="_s + link);
    form->destroyWindow();
}

void TestVideoParse::noNodeSelected()
{
    Env env(configuredParse());
    QPointer<Form> form = env.open();
    form->get(videoParseIds::link)->setText(u"https://v.qq.com/"_s);
    // Index -1 clears the selection. The service is configured and a link is present, so the
    // missing node alone accounts for nothing being opened, and no box is shown either.
    form->get(videoParseIds::nodes)->setCurrentIndex(-1);
    form->get(videoParseIds::parse)->click();
    QVERIFY(env.services.opened().isEmpty());
    QVERIFY(env.services.boxes().isEmpty());
    form->destroyWindow();
}

void TestVideoParse::serviceNotConfigured()
{
    Env env({}); // the built-in configuration names no parse service
    // Guards the premise: with a built-in parse address the rest of this test would be checking a
    // different case.
    QCOMPARE(env.config.string(u"videoparse.parse_base"), QString());
    QPointer<Form> form = env.open();
    form->get(videoParseIds::link)->setText(u"https://v.qq.com/"_s);
    form->get(videoParseIds::parse)->click();
    QVERIFY(env.services.opened().isEmpty());
    QCOMPARE(env.services.boxes(), QStringList{u"视频解析服务未配置"_s});
    form->destroyWindow();
}

void TestVideoParse::siteButtons_data()
{
    QTest::addColumn<QByteArray>("toml");
    QTest::addColumn<int>("site"); // index into videoParseIds::sites
    QTest::addColumn<QString>("address");
    const char *homes[] = {"https://v.qq.com/",    "https://www.iqiyi.com/", "https://www.youku.com/",
                           "https://www.le.com/",  "https://www.mgtv.com/",  "https://www.tudou.com/",
                           "https://tv.sohu.com/", "https://www.pptv.com/"};
    // Names count from 1 and indexes from 0, so query3 is site 2 and expects homes[2].
    for (int n = 1; n <= 8; ++n)
        QTest::addRow("query%d built in", n) << QByteArray() << n - 1 << QString::fromUtf8(homes[n - 1]);
    // A user's file overrides one site (the third, query3) and leaves the others as they are.
    const QByteArray override = "[videoparse.sites]\nquery3 = \"https://example.com/videos/\"\n";
    QTest::newRow("query3 overridden") << override << 2 << u"https://example.com/videos/"_s;
    QTest::newRow("query4 beside an override") << override << 3 << u"https://www.le.com/"_s;
}

void TestVideoParse::siteButtons()
{
    QFETCH(QByteArray, toml);
    QFETCH(int, site);
    QFETCH(QString, address);
    Env env(toml);
    QPointer<Form> form = env.open();
    QTest::mouseClick(form->get(videoParseIds::sites.at(std::size_t(site))), Qt::LeftButton);
    QCOMPARE(env.services.opened(), QStringList{address});
    form->destroyWindow();
}

void TestVideoParse::minimiseAndClose()
{
    Env env(configuredParse());
    QPointer<Form> form = env.open();
    QVERIFY(form->isVisible());
    form->get(videoParseIds::minimise)->click();
    QVERIFY(form->isMinimized());
    // Minimising must leave the form alive; the QPointer would be null had it been deleted.
    QVERIFY(form);

    bool destroyedSignal = false;
    connect(form, &Form::willBeDestroyed, this, [&] { destroyedSignal = true; });
    form->get(videoParseIds::close)->click();
    QVERIFY(destroyedSignal);
    // The signal has to arrive during the click, but deletion may come later from the event loop,
    // so this keeps processing events for up to ten seconds.
    QTRY_VERIFY_WITH_TIMEOUT(form.isNull(), 10000);
    // Closing removes no file.
    QVERIFY(env.services.deleted().isEmpty());
    QVERIFY(env.services.opened().isEmpty());
}

// The catalogue opens the window through the tool id: modal, owned by the main
// window, which takes no input until it is closed.
void TestVideoParse::openedModalFromTheCatalogue()
{
    Env env(configuredParse());
    const QString tool = QString::fromUtf16(toolIds::videoParse);
    QVERIFY(env.app.hasTool(tool));
    QPointer<Form> seen;
    bool mainBlocked = false;
    // Queued before openTool(), which does not return while the modal window is open. The zero
    // timer fires once that window's event loop runs, and the callback then inspects and closes
    // it.
    QTimer::singleShot(0, this, [&] {
        auto *window = qobject_cast<VideoParseWindow *>(QApplication::activeModalWidget());
        seen = window;
        // With no such window mainBlocked stays false, so the check after openTool() fails instead
        // of a null pointer being used here.
        if (!window)
            return;
        // Read before the close click, while the window is certain to exist.
        mainBlocked = window->isModal() && window->parentWidget() == env.app.mainWindow();
        window->controls().close->click();
    });
    QVERIFY(env.app.openTool(tool));
    QVERIFY(mainBlocked);
    QTRY_VERIFY_WITH_TIMEOUT(seen.isNull(), 10000);
}

void TestVideoParse::controlNames_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("name");
    namespace ids = videoParseIds;
    const QList<std::pair<QStringView, QString>> rows = {
        {ids::linkLabel.name, u"标签EX2"_s}, {ids::link.name, u"Edit_box_2"_s},
        {ids::nodeLabel.name, u"标签EX3"_s}, {ids::nodes.name, u"组合框EX1"_s},
        {ids::parse.name, u"query"_s},       {ids::minimise.name, u"btn_close1"_s},
        {ids::close.name, u"btn_close"_s},   {ids::frame.name, u"loadMiniInfoWin"_s},
    };
    // Each row is named after the expected name, so a failure shows which control was renamed.
    for (const auto &[id, name] : rows)
        QTest::newRow(qPrintable(name)) << id.toString() << name;
    // The site buttons' names are also the keys of their home pages in the configuration.
    for (int n = 1; n <= VideoSiteCount; ++n)
        QTest::addRow("query%d", n) << ids::sites.at(std::size_t(n - 1)).str() << u"query%1"_s.arg(n);
}

// The controls keep the names of the window design, whatever the code calls them.
void TestVideoParse::controlNames()
{
    QFETCH(QString, id);
    QFETCH(QString, name);
    QCOMPARE(id, name);
}

int main(int argc, char **argv)
{
    // Set before the application object and the first Env exist, so whatever reads it during their
    // start already finds it.
    qputenv("LAUNCHER_NO_WEB", "1");
    QApplication app(argc, argv);
    TestVideoParse test;
    // qExec returns the number of failed tests, which becomes the exit code: zero means all
    // passed.
    return QTest::qExec(&test, argc, argv);
}

#include "test_videoparse.moc"
