// The entries that do not download: web pages, tool windows, the copy-and-open entry
// and the notes buttons; and the timed notice they use.

#include "catalogueenv.h"

#include "catalogue/navstrip.h"
#include "frame/timednotice.h"
#include "frame/toolids.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

using namespace launcher;
using namespace Qt::StringLiterals;

// Clicks and key presses go to the buttons of a real App, and the checks read what came out:
// addresses, notices and clipboard writes recorded by CatalogueServices, windows opened, and the
// keyboard focus. Every test builds a CatalogueEnv of its own, so recorded events start empty,
// while the clipboard belongs to the application and outlives a test. The page that holds a button
// is made current before the click. The notice tests call showTimedNotice directly and let the
// services answer at once, except for the one that waits for a real box to time out.
class TestCatalogueActions : public QObject
{
    Q_OBJECT
private slots:
    void webEntry_data();
    void webEntry();
    void toolEntryOpensModalOverMain();
    void toolNotRegisteredShowsNothing();
    void copyAndOpenOrder();
    void notesButtons_data();
    void notesButtons();
    void placeholderDoesNothing();
    void keyboardThroughAPage();
    void noticeDefaults();
    void noticeTimesOutWithVisibleOwner();
    void noticeWithoutVisibleWindow();
};

// The page number must be the one on which the entry's button lies, since webEntry turns to it
// before clicking. A row that names an entry missing from the catalogue ends the whole run,
// because entryButton calls qFatal.
void TestCatalogueActions::webEntry_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("page");
    QTest::newRow("designed web page") << u"3.9.x防撤"_s << NotesPage;
    // Entries that no package covers open their vendor's page.
    QTest::newRow("vendor page for a download") << u"暴风影音"_s << 0;
    QTest::newRow("package too old") << u"迅雷"_s << 0;
    QTest::newRow("adobe product") << u"ps"_s << AdobePage;
    QTest::newRow("old office edition") << u"Office2016"_s << 2;
    QTest::newRow("licence tool entry") << u"破解工具"_s << 2;
    QTest::newRow("system image") << u"Windows8"_s << 11;
}

void TestCatalogueActions::webEntry()
{
    QFETCH(QString, entry);
    QFETCH(int, page);
    CatalogueEnv env;
    env.pages()->setCurrentPage(page);
    QTest::mouseClick(env.entryButton(entry), Qt::LeftButton);
    // The expected address comes from the same configuration the App was given, so a changed
    // default address does not break the test. What is checked is that exactly this one address is
    // opened, that it is https, and that neither a notice nor the download window appears.
    const QString expected = catalogueAddress(env.config, *findCatalogueEntry(entry));
    QVERIFY(expected.startsWith(u"https://"));
    QCOMPARE(env.services->opened, QStringList{expected});
    QVERIFY(env.services->notices.isEmpty());
    QVERIFY(!env.downloads()->window());
}

// The tool's window must be modal and a child of the main window. The check runs from inside the
// modal loop, because by the time mouseClick returns the window has already closed itself.
void TestCatalogueActions::toolEntryOpensModalOverMain()
{
    CatalogueEnv env;
    // A stand-in tool window that closes itself once it is up.
    QPointer<Form> seen;
    bool mainBlocked = false;
    // The tool is registered on this App only, under the id that the clicked entry looks up. The
    // factory captures the test's locals by reference, which holds because they outlive the click.
    env.app->registerTool(QString::fromUtf16(toolIds::viewers[1]), [&](App &, QWidget *owner) {
        FormDesign design;
        design.name = u"原神图片"_s;
        design.size = QSize(200, 100);
        auto *form = new Form(design, owner);
        // The timer is queued before load(true) blocks, so it fires once the modal loop runs.
        // Queued after that call, it would start only when the window had closed, and nothing
        // would close it. The form is captured by value because it is a local of the factory.
        QTimer::singleShot(0, form, [&, form] {
            seen = qobject_cast<Form *>(QApplication::activeModalWidget());
            mainBlocked = seen == form && form->isModal() && form->parentWidget() == env.main();
            form->destroyWindow();
        });
        form->load(true);
    });
    env.pages()->setCurrentPage(NotesPage);
    QTest::mouseClick(env.entryButton(u"原神图片"_s), Qt::LeftButton);
    // No waiting here: the timer must have run before the click returned. The QPointer below gets
    // up to ten seconds, as it turns null only when the form is really deleted.
    QVERIFY(mainBlocked);
    QTRY_VERIFY_WITH_TIMEOUT(seen.isNull(), 10000);
    QVERIFY(env.services->opened.isEmpty());
}

void TestCatalogueActions::toolNotRegisteredShowsNothing()
{
    CatalogueEnv env;
    env.pages()->setCurrentPage(NotesPage);
    // A precondition: if a tool were registered for this entry, the click could open a window and
    // the test would no longer cover the unregistered case.
    QVERIFY(!env.app->hasTool(QString::fromUtf16(toolIds::cards)));
    const QWidgetList before = QApplication::topLevelWidgets();
    QTest::mouseClick(env.entryButton(u"QQ个性卡"_s), Qt::LeftButton);
    QCOMPARE(QApplication::topLevelWidgets().size(), before.size());
    QVERIFY(env.services->opened.isEmpty() && env.services->notices.isEmpty());
}

void TestCatalogueActions::copyAndOpenOrder()
{
    CatalogueEnv env;
    env.pages()->setCurrentPage(AdobePage);
    // Set directly on the clipboard and not through the services, so it leaves no event. A notice
    // shown too early would then be recorded with "clipboard=before" instead of the new text.
    QGuiApplication::clipboard()->setText(u"before"_s);
    QTest::mouseClick(env.entryButton(u"me1"_s), Qt::LeftButton);
    const QString address = catalogueAddress(env.config, *findCatalogueEntry(u"me1"));
    QCOMPARE(address, u"https://www.baidu.com/"_s);
    // Clipboard first, the notice while the clipboard already holds the text, the
    // page only after the notice has closed.
    QCOMPARE(env.services->events, (QStringList{u"clipboard:测试"_s, u"notice:密码复制成功|clipboard=测试"_s,
                                                u"open:"_s + address}));
    QCOMPARE(env.services->notices.size(), 1);
    const auto &notice = env.services->notices.first();
    QCOMPARE(notice.title, u"温馨提醒"_s);
    QCOMPARE(notice.style, 64);
    QCOMPARE(notice.timeoutMs, 5000);
    // The handle is the address of the QWidget part, hence the static_cast to QWidget before the
    // reinterpret_cast.
    QCOMPARE(notice.owner, reinterpret_cast<WindowHandle>(static_cast<QWidget *>(env.main())));
    QCOMPARE(QGuiApplication::clipboard()->text(), u"测试"_s);
}

void TestCatalogueActions::notesButtons_data()
{
    QTest::addColumn<QByteArray>("userToml");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("timeoutMs");

    // The built-in notes: what the buttons' neighbours do, lines joined by CR LF.
    const QString first = u"说明:\r\n"
                          u"点击图标即可下载软件或打开其官方网页, 下载的文件保存在「下载」文件夹\r\n"
                          u"各个图标打开的地址都可在设置文件 launcher.toml 中修改"_s;
    const QString usage = u"功效:\r\n"
                          u"「3.9.x防撤」打开微信官方网站, 可在那里下载正版微信\r\n"
                          u"用法:\r\n"
                          u"点击「3.9.x防撤」图标, 网页在默认浏览器中打开\r\n"
                          u"注意:\r\n"
                          u"本程序不提供防撤回补丁, 也不改动微信的任何文件"_s;
    QTest::newRow("首次说明") << QByteArray() << u"按钮2"_s << u"温馨提醒"_s << first << 60000;
    QTest::newRow("功效用法") << QByteArray() << u"按钮1"_s << u"温馨提醒"_s << usage << 60000;
    // A user file overrides key by key; the other button keeps its notes.
    const QByteArray body = "[catalogue.notes.\"按钮1\"]\nbody = [\"第一行\", \"第二行\"]\n";
    // Only the body is overridden, so the title and the 60000 ms time-out must still be the
    // built-in ones.
    QTest::newRow("user body") << body << u"按钮1"_s << u"温馨提醒"_s << u"第一行\r\n第二行"_s << 60000;
    QTest::newRow("user body, other button") << body << u"按钮2"_s << u"温馨提醒"_s << first << 60000;
    QTest::newRow("user title, body and time-out")
        << QByteArray("[catalogue.notes.\"按钮2\"]\ntitle = \"首次使用\"\nbody = [\"只有一行\"]\ntimeout_ms "
                      "= 1500\n")
        << u"按钮2"_s << u"首次使用"_s << u"只有一行"_s << 1500;
    // A multi-line string counts as its lines, LF or CR LF alike.
    QTest::newRow("multi-line string")
        << QByteArray("[catalogue.notes.\"按钮1\"]\nbody = [\"\"\"\na\nb\r\nc\"\"\", \"d\"]\n") << u"按钮1"_s
        << u"温馨提醒"_s << u"a\r\nb\r\nc\r\nd"_s << 60000;
    // A time-out of 0 is not taken over: the button falls back to 60000 ms and keeps its title and
    // body. Setting 0 for both buttons shows that the default does not come from the other
    // button's table.
    QTest::newRow("time-out out of range")
        << QByteArray(
               "[catalogue.notes.\"按钮1\"]\ntimeout_ms = 0\n[catalogue.notes.\"按钮2\"]\ntimeout_ms = 0\n")
        << u"按钮1"_s << u"温馨提醒"_s << usage << 60000;
}

void TestCatalogueActions::notesButtons()
{
    QFETCH(QByteArray, userToml);
    QFETCH(QString, button);
    QFETCH(QString, title);
    QFETCH(QString, body);
    QFETCH(int, timeoutMs);
    CatalogueEnv env(userToml);
    env.pages()->setCurrentPage(NotesPage);
    QTest::mouseClick(env.main()->get(ControlId<Button>{button}), Qt::LeftButton);
    QCOMPARE(env.services->notices.size(), 1);
    const auto &notice = env.services->notices.first();
    QCOMPARE(notice.text, body);
    // Lines are joined, not terminated: two lines give one CR LF between them and none at the end.
    QVERIFY(!notice.text.endsWith(u'\n'));
    QCOMPARE(notice.title, title);
    QCOMPARE(notice.style, 0);
    QCOMPARE(notice.timeoutMs, timeoutMs);
    QCOMPARE(notice.owner, reinterpret_cast<WindowHandle>(static_cast<QWidget *>(env.main())));
    QVERIFY(env.services->opened.isEmpty());
}

// From the strip Tab goes into the page shown: its entries that do something (and the
// notes buttons), row by row, then the slogan; the arrow keys move in the grid, and
// Enter runs the entry that has the focus.
void TestCatalogueActions::keyboardThroughAPage()
{
    CatalogueEnv env;
    int opened = 0;
    // This tool only counts its calls and opens no window, so the focus stays in the main window
    // and Enter can be checked by the counter alone.
    env.app->registerTool(QString::fromUtf16(toolIds::viewers[14]), [&](App &, QWidget *) { ++opened; });
    // QApplication::focusWidget() is null while no window of the program is active, and each key
    // below is sent to that widget.
    QApplication::setActiveWindow(env.main());
    QVERIFY(QTest::qWaitForWindowActive(env.main()));
    const NavigationStripControls strip(*env.main());
    selectNavigationEntry(strip, NotesPage);
    strip.entries[NotesPage]->setFocus(Qt::TabFocusReason);

    QList<QWidget *> expected;
    for (const CatalogueEntry &entry : catalogueEntries()) {
        if (entry.page == NotesPage && entry.action != Action::Placeholder)
            expected << env.entryButton(entry.name);
    }
    for (const NotesButton &notes : launcher::notesButtons())
        expected << env.main()->get(notesButtonId(notes));
    // Rebuilds the expected Tab order from the layout: top to bottom, then left to right within a
    // row. Buttons count as one row only when their y is exactly equal. The slogan is appended
    // after the sort, so it comes last wherever it lies.
    std::stable_sort(expected.begin(), expected.end(), [](const QWidget *a, const QWidget *b) {
        return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x();
    });
    expected << env.main()->get(mainWindowIds::slogan);
    QList<QWidget *> visited;
    for (qsizetype i = 0; i < expected.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget();
    }
    QCOMPARE(visited, expected);

    const auto press = [](Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); };
    env.entryButton(u"解析视频"_s)->setFocus(Qt::TabFocusReason);
    // Each step starts from where the previous one ended, so the order of the pairs matters and
    // one wrong move makes the later ones fail too.
    const std::pair<Qt::Key, QString> steps[] = {
        {Qt::Key_Right, u"3.9.x防撤"_s}, {Qt::Key_Left, u"解析视频"_s},     {Qt::Key_Down, u"按钮2"_s},
        {Qt::Key_Down, u"美女图片PC"_s}, {Qt::Key_Right, u"美女图片APP"_s}, {Qt::Key_Right, u"美女图片PE"_s},
        {Qt::Key_Right, u"随机妹子"_s},  {Qt::Key_Up, u"按钮1"_s},
    };
    for (const auto &[key, name] : steps) {
        press(key);
        QCOMPARE(QApplication::focusWidget()->objectName(), name);
    }
    // Down does not undo Up here: Up from 随机妹子 led to 按钮1, but Down from 按钮1 lands on 美女图片APP, two
    // entries further left. Two presses of Right then lead back to 随机妹子, whose tool is the
    // counting one.
    press(Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), env.entryButton(u"美女图片APP"_s));
    press(Qt::Key_Right);
    press(Qt::Key_Right);
    QCOMPARE(QApplication::focusWidget(), env.entryButton(u"随机妹子"_s));
    press(Qt::Key_Return);
    QCOMPARE(opened, 1);
    // Up from the first row goes back to the strip.
    env.entryButton(u"解析视频"_s)->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Up);
    QCOMPARE(QApplication::focusWidget(), strip.entries[NotesPage]);
}

void TestCatalogueActions::placeholderDoesNothing()
{
    CatalogueEnv env;
    const QWidgetList before = QApplication::topLevelWidgets();
    for (const QString &name : {u"待添加_3_1_1"_s, u"ps2"_s, u"待添加_12_2_9"_s, u"待添加_2_1_10"_s}) {
        const CatalogueEntry *e = findCatalogueEntry(name);
        // Makes sure the names still stand for placeholders; an entry that has since been given an
        // action would test something else.
        QVERIFY(e && e->action == Action::Placeholder);
        env.pages()->setCurrentPage(e->page);
        QTest::mouseClick(env.entryButton(name), Qt::LeftButton);
    }
    QVERIFY(env.services->events.isEmpty());
    QVERIFY(!env.downloads()->window());
    QCOMPARE(QApplication::topLevelWidgets().size(), before.size());
}

void TestCatalogueActions::noticeDefaults()
{
    CatalogueEnv env;
    TimedNotice notice;
    notice.text = u"只给了正文"_s;
    // The result is one less than the answer of the services, which here is AnswerOk. The time-out
    // test sees the same shift.
    QCOMPARE(showTimedNotice(*env.services, notice), AnswerOk - 1);
    // An owner set to 0 is not the same as one left unset: unset is replaced by the main window,
    // while 0 is passed on as it is.
    notice.owner = WindowHandle(0);
    notice.title = u"标题"_s;
    notice.style = 48;
    notice.timeoutMs = 1234;
    showTimedNotice(*env.services, notice);
    QCOMPARE(env.services->notices.size(), 2);
    const auto &defaults = env.services->notices[0];
    QCOMPARE(defaults.title, u"友情提醒"_s);
    QCOMPARE(defaults.style, 0);
    QCOMPARE(defaults.timeoutMs, 5000);
    QCOMPARE(defaults.owner, reinterpret_cast<WindowHandle>(static_cast<QWidget *>(env.main())));
    const auto &given = env.services->notices[1];
    QCOMPARE(given.owner, WindowHandle(0));
    QCOMPARE(given.title, u"标题"_s);
    QCOMPARE(given.style, 48);
    QCOMPARE(given.timeoutMs, 1234);
}

void TestCatalogueActions::noticeTimesOutWithVisibleOwner()
{
    CatalogueEnv env;
    env.services->realBoxes = true;
    // Hidden windows of the program are never the owner.
    QWidget hidden;
    hidden.setWindowTitle(u"hidden"_s);
    hidden.show();
    hidden.hide();
    env.app->loadMenuWindow();
    QVERIFY(env.app->menuWindow() && !env.app->menuWindow()->isVisible());

    QPointer<QMessageBox> box;
    // Queued before the blocking call, so it runs inside the box's own event loop, where the box
    // is the active modal widget.
    QTimer::singleShot(0, this,
                       [&] { box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()); });
    TimedNotice notice;
    notice.text = u"很快就关"_s;
    notice.timeoutMs = 300;
    // The real box answers 32000 when its time runs out, and showTimedNotice returns one less.
    QCOMPARE(showTimedNotice(*env.services, notice), 31999);
    QCOMPARE(env.services->notices.size(), 1);
    QCOMPARE(env.services->notices.first().owner,
             reinterpret_cast<WindowHandle>(static_cast<QWidget *>(env.main())));
    QVERIFY(box.isNull()); // closed by its time-out and gone
}

void TestCatalogueActions::noticeWithoutVisibleWindow()
{
    // The main window is built but not shown, so the program has no visible window that could own
    // a notice.
    CatalogueEnv env(QByteArray(), false);
    QVERIFY(!env.main()->isVisible());
    QCOMPARE(findNoticeOwner(*env.services), WindowHandle(0));
    // With no visible window the search ends with the enumeration, also when its
    // limit is "a year" (a negative limit).
    WindowSearch search;
    search.processId = env.services->currentProcessId();
    search.timeLimitMs = -1;
    QCOMPARE(env.services->findProcessWindow(search), WindowHandle(0));
    TimedNotice notice;
    notice.text = u"没有主人"_s;
    // A missing owner does not suppress the notice; it is still shown, with owner 0.
    showTimedNotice(*env.services, notice);
    QCOMPARE(env.services->notices.first().owner, WindowHandle(0));
}

int main(int argc, char **argv)
{
    // Set before the QApplication exists, so that the variable is already in place for all code
    // that runs after it; this is why main is written out instead of using QTEST_MAIN.
    qputenv("LAUNCHER_NO_WEB", "1");
    QApplication app(argc, argv);
    TestCatalogueActions test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_catalogue_actions.moc"
