// The main window frame, the navigation strip, the menu window and the close
// confirmation, driven through real widgets on the offscreen platform.
#include "catalogue/navstrip.h"
#include "core/config.h"
#include "frame/app.h"
#include "frame/layouts.h"
#include "platform/qtservices.h"
#include "recordingservices.h"
#include "toolkit/form.h"
#include "toolkit/widgets.h"

#include <QAccessible>
#include <QApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

using namespace launcher;

namespace {

using TestServices = launcher::test::RecordingServices;

// The length is found from the terminating null, so this suits string literals and not views into
// a longer text.
QString name(const char16_t *text)
{
    return QString::fromUtf16(text);
}

} // namespace

// Qt Test calls init before and cleanup after each test row, so every row gets its own services
// and App. Tests that need another configuration build a local set beside these members.
class ShellTest : public QObject
{
    Q_OBJECT

private:
    // This must stay declared before m_config: members are initialised in order of declaration,
    // and the initialiser of m_config writes into this list through its address.
    QStringList m_errors;
    Config m_config =
        Config::fromText(QByteArrayLiteral("[general]\nslogan_url = \"https://example.org/forum\"\n"),
                         QStringLiteral("test"), &m_errors);
    // The App is given a reference to these services, so they are declared before it and are
    // destroyed after it. cleanup keeps the same order.
    std::unique_ptr<TestServices> m_services;
    std::unique_ptr<App> m_app;

    Form *main() const { return m_app->mainWindow(); }
    // The index k counts from 0 and must stay below NavigationEntryCount.
    HyperLinker *entry(int k) const { return main()->get(navigationEntryId(k)); }

    // A new program with the strip, its main window shown but not yet painted.
    void startApp()
    {
        // When a test calls this a second time, the new App is built before the assignment
        // destroys the one from init, so both exist for a moment on the same services.
        m_app = std::make_unique<App>(*m_services, m_config);
        // The pages and the strip come from this call, and it precedes start so that they are
        // there when the window first shows.
        installNavigationStrip(*m_app);
        m_app->start();
    }

private slots:
    void init()
    {
        // The configuration is parsed while the test object is constructed, where no check can
        // fail a test, so its errors are examined here.
        QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(u'\n')));
        m_services = std::make_unique<TestServices>(m_config);
        startApp();
        // Tests normally begin with an exposed window. Those that call startApp again skip this
        // wait on purpose and meet the window before its first frame.
        QVERIFY(QTest::qWaitForWindowExposed(main()));
    }

    void cleanup()
    {
        m_app.reset();
        m_services.reset();
        // Objects released with deleteLater are destroyed only when such events are delivered.
        // Delivering them here, for every receiver, keeps one test's windows out of the next test,
        // which matters where top-level windows are counted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void mainWindowFrame()
    {
        QCOMPARE(main()->size(), QSize(950, 650));
        QVERIFY(main()->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(!(main()->windowFlags() & Qt::WindowStaysOnTopHint));
        struct Button
        {
            ControlId<SuperBtn> id;
            const char16_t *caption, *tooltip;
            QRect rect;
        };
        // The four buttons are 50 wide and touch: 749, 799, 849 and 899, the last one ending at
        // 949 in a window 950 wide. Their top edge lies one pixel above their parent's.
        const Button buttons[] = {
            {mainWindowIds::menu, u"设置", u"设置", QRect(749, -1, 50, 35)},
            {mainWindowIds::minimise, u"─", u"最小化", QRect(799, -1, 50, 35)},
            {mainWindowIds::maximise, u"□", u"最大化", QRect(849, -1, 50, 35)},
            {mainWindowIds::close, u"×", u"关闭", QRect(899, -1, 50, 35)},
        };
        for (const Button &b : buttons) {
            auto *button = main()->get(b.id);
            QCOMPARE(button->caption(), name(b.caption));
            QCOMPARE(button->toolTip(), name(b.tooltip));
            QCOMPARE(button->geometry(), b.rect);
        }
        auto *slogan = main()->get(mainWindowIds::slogan);
        QCOMPARE(slogan->caption(), name(u" 让心情不在檬溪，为软件而生！"));
        QCOMPARE(slogan->geometry(), QRect(767, 617, 176, 26));
        QCOMPARE(main()->get(mainWindowIds::pages)->geometry(), QRect(4, 75, 940, 570));
        auto *music = main()->get(mainWindowIds::music);
        QVERIFY(!music->isVisible());
        QVERIFY(music->isSilent());
        // The title strip lies at 1,1 in the window.
        QCOMPARE(main()->get(mainWindowIds::titleBar)->mapTo(main(), QPoint(0, 0)), QPoint(1, 1));
    }

    void firstActivationLoadsMenuHidden()
    {
        // The main window's first activation after start loads the menu window, hidden.
        QTRY_VERIFY(m_app->menuWindow());
        QVERIFY(!m_app->menuWindow()->isVisible());
    }

    void menuWaitsForTheFirstFrame()
    {
        // A window made active before it has painted builds its menu only after its first frame.
        startApp();
        QEvent activate(QEvent::WindowActivate);
        // sendEvent delivers at once without running the event loop, so no paint can come between
        // the activation and the next check. The waiting check after it runs the loop, which lets
        // the first frame and then the menu appear.
        QCoreApplication::sendEvent(main(), &activate);
        QVERIFY(!m_app->menuWindow());
        QTRY_VERIFY(m_app->menuWindow());
        QVERIFY(!m_app->menuWindow()->isVisible());
    }

    void menuButtonBeforeTheMenuIsBuilt()
    {
        // Pressed before the menu was built, 菜单 builds it and shows it.
        startApp();
        // The test has not run the event loop since startApp, and the checks that follow do not
        // wait. Building and showing the menu must both be finished when click returns.
        main()->get(mainWindowIds::menu)->click();
        QVERIFY(m_app->menuWindow());
        QVERIFY(m_app->menuWindow()->isVisible());
    }

    void sloganDrawnAsALink()
    {
        // With an address configured the slogan is drawn in the link colour (its style follows
        // the property set after it was styled).
        const QImage shot = main()->get(mainWindowIds::slogan)->grab().toImage();
        bool green = false;
        for (int y = 0; y < shot.height() && !green; ++y) {
            for (int x = 0; x < shot.width() && !green; ++x) {
                const QColor c = shot.pixelColor(x, y);
                // The bounds are loose because smoothed text blends with its background. The link
                // colour 38, 170, 71 passes all three, while the plain colour 60, 70, 64 fails on
                // green. One matching pixel ends both loops.
                green = c.green() > 140 && c.red() < 110 && c.blue() < 120;
            }
        }
        QVERIFY(green);
    }

    void slogan_data()
    {
        QTest::addColumn<QByteArray>("toml");
        QTest::addColumn<QStringList>("opened");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QColor>("textColour");
        QTest::newRow("address") << QByteArrayLiteral(
                                        "[general]\nslogan_url = \"https://example.org/forum\"\n")
                                 << QStringList{QStringLiteral("https://example.org/forum")}
                                 << int(Qt::PointingHandCursor) << QColor(38, 170, 71);
        // Without an address the row expects three differences together: nothing opened, the
        // ordinary arrow and the plain text colour.
        QTest::newRow("no address") << QByteArrayLiteral("[general]\nslogan_url = \"\"\n") << QStringList{}
                                    << int(Qt::ArrowCursor) << QColor(60, 70, 64);
    }

    // With an address the slogan is a link; without one it looks and acts as plain text.
    void slogan()
    {
        QFETCH(QByteArray, toml);
        QFETCH(QStringList, opened);
        QFETCH(int, cursor);
        QFETCH(QColor, textColour);
        QStringList errors;
        const Config config = Config::fromText(toml, QStringLiteral("test"), &errors);
        QVERIFY(errors.isEmpty());
        // This App runs beside the one from init and has services of its own, so the list of
        // opened addresses starts empty. The strip is not installed, as the slogan belongs to the
        // frame.
        TestServices services(config);
        App app(services, config);
        app.start();
        QVERIFY(QTest::qWaitForWindowExposed(app.mainWindow()));
        auto *slogan = app.mainWindow()->get(mainWindowIds::slogan);
        QCOMPARE(int(slogan->cursor().shape()), cursor);
        QCOMPARE(slogan->palette().color(QPalette::ButtonText), textColour);
        slogan->click();
        // The recording services keep the addresses they were asked to open. Comparing the whole
        // list catches a second opening as well as a missing one.
        QCOMPARE(services.opened(), opened);
    }

    void unassignedTitleButtonDoesNothing()
    {
        main()->get(mainWindowIds::maximise)->click();
        QVERIFY(main()->isVisible());
        QVERIFY(main()->isEnabled());
        // A press here must not fall through to the neighbouring button's action, which would open
        // the close question and disable the window.
        QVERIFY(!m_app->closeConfirmation());
    }

    // The frame alone has the page area but no pages and no strip: those come from the
    // catalogue when it is installed.
    void frameWithoutCatalogue()
    {
        QStringList errors;
        const Config config = Config::fromText({}, QStringLiteral("test"), &errors);
        TestServices services(config);
        App app(services, config);
        app.start(false);
        // The lookup by name gives null for a control that is absent, so it can be used here to
        // show what the bare frame has and what it lacks.
        auto *tab = app.mainWindow()->control<Tab>(mainWindowIds::pages.str());
        QVERIFY(tab);
        QCOMPARE(tab->count(), 0);
        QVERIFY(app.mainWindow()->findChildren<HyperLinker *>().isEmpty());
        QVERIFY(!app.mainWindow()->control<PicBox>(navigationStripIds::slider.str()));
        QVERIFY(app.mainWindow()->control<SuperBtn>(mainWindowIds::slogan.str()));
    }

    void pageTitles()
    {
        auto *tab = main()->get(mainWindowIds::pages);
        QCOMPARE(tab->count(), 13);
        // Page titles and strip captions are separate texts and need not agree. Page 3 has a blank
        // after CAD where its entry has none, and page 10 differs from its entry in wording.
        QCOMPARE(tab->tabText(3), name(u"CAD 软件"));
        QCOMPARE(tab->tabText(10), name(u"数据分析"));
        QCOMPARE(entry(3)->text(), name(u"CAD软件"));
        QCOMPARE(entry(10)->text(), name(u"数据设计"));
        for (int k = 0; k < 13; ++k) {
            // Entries are 65 wide and start every 72 pixels, which leaves gaps of 7. The last one,
            // k = 12, runs from 864 to 929.
            QCOMPARE(entry(k)->geometry(), QRect(72 * k, 40, 65, 35));
            QCOMPARE(entry(k)->objectName(), entry(k)->text());
        }
    }

    void startSelectsFirstEntry()
    {
        QCOMPARE(entry(0)->backgroundColor(), 0xBEF0AA);
        QCOMPARE(main()->get(mainWindowIds::pages)->currentPage(), 0);
        QCOMPARE(main()->get(navigationStripIds::slider)->x(), 0);
    }

    void navigationInvariant_data()
    {
        QTest::addColumn<int>("k");
        for (int k = 0; k < NavigationEntryCount; ++k)
            QTest::addRow("%d", k) << k;
    }

    // The rule is that one entry is highlighted, the slider stands at its left edge and its page
    // is shown, whatever was selected before. The first press goes to (k + 5) % 13, which always
    // differs from k: for k = 10 it is entry 2.
    void navigationInvariant()
    {
        QFETCH(int, k);
        // Start from another entry so the press has something to undo.
        QTest::mousePress(entry((k + 5) % 13), Qt::LeftButton);
        QTest::mousePress(entry(k), Qt::LeftButton);
        // Counting alone would accept the wrong entry, and comparing the index alone would accept
        // no highlight at all, so both are checked.
        int highlighted = 0;
        for (int i = 0; i < 13; ++i) {
            const int colour = entry(i)->backgroundColor();
            QVERIFY(colour == 0xBEF0AA || colour == 0xFFFFFF);
            if (colour == 0xBEF0AA) {
                ++highlighted;
                QCOMPARE(i, k);
            }
        }
        QCOMPARE(highlighted, 1);
        QCOMPARE(main()->get(navigationStripIds::slider)->x(), entry(k)->x());
        QCOMPARE(main()->get(mainWindowIds::pages)->currentPage(), k);
        // Pressing the selected entry again changes nothing.
        QTest::mousePress(entry(k), Qt::LeftButton);
        QCOMPARE(entry(k)->backgroundColor(), 0xBEF0AA);
        QCOMPARE(main()->get(mainWindowIds::pages)->currentPage(), k);
    }

    void sliderFollowsActualLeft()
    {
        // The designed place of entry 6 is 72 * 6 = 432. Moved to 500, it shows that the slider
        // reads the entry's present position and does not compute it from the index.
        entry(6)->move(500, entry(6)->y());
        QTest::mousePress(entry(6), Qt::LeftButton);
        QCOMPARE(main()->get(navigationStripIds::slider)->x(), 500);
    }

    void selectionColourIsComputed()
    {
        // Red 170 is in the lowest byte, green 240 in the middle and blue 190 in the highest,
        // giving 0xBEF0AA. That is the reverse of Qt's own RGB order, so the number cannot be
        // handed to QColor as it is.
        QCOMPARE(navigationSelectionColor(), 170 + 240 * 256 + 190 * 65536);
        QCOMPARE(navigationSelectionColor(), 0xBEF0AA);
    }

    // The second width shows that the menu is placed from the window's right edge and not from a
    // fixed offset to its left.
    void menuLoadedHiddenAndDocked_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("designed width") << 950;
        QTest::newRow("narrower window") << 700;
    }

    void menuLoadedHiddenAndDocked()
    {
        QFETCH(int, width);
        m_app->loadMenuWindow();
        Form *menu = m_app->menuWindow();
        QVERIFY(menu);
        QVERIFY(!menu->isVisible());
        QCOMPARE(menu->size(), QSize(140, 134));
        main()->setFixedWidth(width);
        main()->move(120, 60);
        // The platform may apply a move later, so the test waits for the main window's new
        // position before it reads the menu's.
        QTRY_COMPARE(main()->pos(), QPoint(120, 60));
        // For width 950 the menu belongs at x = 120 + 950 - 200 = 870, for width 700 at 620, and
        // in both cases at y = 95. It has to follow while still hidden, so that showing it needs
        // no further move.
        QCOMPARE(menu->pos(), QPoint(120 + width - 200, 60 + 35));
        QVERIFY(!menu->isVisible());
        main()->get(mainWindowIds::menu)->click();
        QVERIFY(menu->isVisible());
        QCOMPARE(menu->pos(), QPoint(120 + width - 200, 95));
    }

    void menuCaptionsHaveTwentyBlanks()
    {
        m_app->loadMenuWindow();
        const std::pair<ControlId<SuperBtn>, const char16_t *> captions[] = {
            {menuWindowIds::settings, u"设置"},
            {menuWindowIds::update, u"更新"},
            {menuWindowIds::feedback, u"反馈"},
            {menuWindowIds::about, u"关于"},
        };
        // The comparison is exact, so the trailing blanks count: two characters of text and 20
        // blanks make a caption of 22.
        for (const auto &[button, word] : captions)
            QCOMPARE(m_app->menuWindow()->get(button)->caption(), name(word) + QString(20, u' '));
    }

    void menuHidesWhenDeactivated()
    {
        m_app->loadMenuWindow();
        Form *menu = m_app->menuWindow();
        main()->get(mainWindowIds::menu)->click();
        QVERIFY(menu->isVisible());
        // Emitting the signal directly tests the reaction to it without depending on how the
        // platform moves activation between windows.
        emit menu->deactivated();
        QVERIFY(!menu->isVisible());
        QVERIFY(m_app->menuWindow()); // still loaded
    }

    void escDestroysMenuForGood()
    {
        m_app->loadMenuWindow();
        // The guarded pointer turns null when the form is destroyed, so the test can wait for
        // that. A plain pointer would be left dangling.
        QPointer<Form> menu = m_app->menuWindow();
        main()->get(mainWindowIds::menu)->click();
        QTest::keyClick(menu, Qt::Key_Escape);
        QTRY_VERIFY(!menu);
        QVERIFY(!m_app->menuWindow());
        main()->get(mainWindowIds::menu)->click(); // shows nothing, breaks nothing
        // The menu normally follows the main window, so a move after its destruction checks that
        // the following copes with there being no menu.
        main()->move(10, 10);
        m_app->loadMenuWindow(); // loaded once per run only
        QVERIFY(!m_app->menuWindow());
    }

    // Settings leaves the main window visible but disabled, while the other three entries hide it
    // and leave it enabled.
    void menuEntries_data()
    {
        QTest::addColumn<int>("entry");
        QTest::addColumn<bool>("mainVisible");
        QTest::addColumn<bool>("mainEnabled");
        QTest::newRow("settings") << int(MenuEntry::Settings) << true << false;
        QTest::newRow("update") << int(MenuEntry::Update) << false << true;
        QTest::newRow("feedback") << int(MenuEntry::Feedback) << false << true;
        QTest::newRow("about") << int(MenuEntry::About) << false << true;
    }

    void menuEntries()
    {
        QFETCH(int, entry);
        QFETCH(bool, mainVisible);
        QFETCH(bool, mainEnabled);
        int opened = 0;
        // The action only counts its calls, so no real settings, update or other window is opened
        // and the test sees just what the frame does to the main window.
        m_app->setMenuAction(MenuEntry(entry), [&opened](App &) { ++opened; });
        m_app->loadMenuWindow();
        const MenuWindowControls menu(*m_app->menuWindow());
        // This array is indexed with the number of the MenuEntry, so its order must match the
        // values of that enumeration. A new or moved entry has to be changed here too.
        SuperBtn *const buttons[] = {menu.settings, menu.update, menu.feedback, menu.about};
        buttons[entry]->click();
        QCOMPARE(opened, 1);
        QCOMPARE(main()->isVisible(), mainVisible);
        QCOMPARE(main()->isEnabled(), mainEnabled);
        // In three of the rows the window is hidden at this point and has to reappear. In the
        // settings row it is already visible and must stay so. Neither case may leave it on top of
        // other windows.
        m_app->restoreMainWindow();
        QVERIFY(main()->isVisible());
        QVERIFY(!(main()->windowFlags() & Qt::WindowStaysOnTopHint));
    }

    void minimise()
    {
        main()->get(mainWindowIds::minimise)->click();
        QTRY_VERIFY(main()->windowState() & Qt::WindowMinimized);
    }

    void closeConfirmationPlacement()
    {
        main()->move(200, 100);
        // The confirmation is placed from the main window's position, so that position must have
        // settled before the button is pressed.
        QTRY_COMPARE(main()->pos(), QPoint(200, 100));
        main()->get(mainWindowIds::close)->click();
        Form *confirm = m_app->closeConfirmation();
        QVERIFY(confirm);
        QCOMPARE(confirm->size(), QSize(300, 150));
        // Here the expected x is 200 + 950 - 600 = 550, measured from the main window's right
        // edge.
        QCOMPARE(confirm->x(), 200 + 950 - 600);
        QVERIFY(confirm->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(!main()->isEnabled());
        QCOMPARE(confirm->get(closeConfirmationIds::question)->text(), name(u"确定要关闭吗？"));
    }

    void closeConfirmationCancelPaths_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("取消") << QStringLiteral("cancel");
        QTest::newRow("标签2") << QStringLiteral("label");
        QTest::newRow("Esc") << QStringLiteral("esc");
        QTest::newRow("system close") << QStringLiteral("close");
    }

    // Each way of saying no must lead to the same end: the question is destroyed, the main window
    // is usable again, and the services have no request to end the program.
    void closeConfirmationCancelPaths()
    {
        QFETCH(QString, how);
        main()->get(mainWindowIds::close)->click();
        QPointer<Form> confirm = m_app->closeConfirmation();
        QVERIFY(confirm);
        QVERIFY(!main()->isEnabled());
        if (how == QLatin1String("cancel"))
            confirm->get(closeConfirmationIds::cancel)->click();
        else if (how == QLatin1String("label"))
            QTest::mousePress(confirm->get(closeConfirmationIds::closeMark), Qt::LeftButton);
        else if (how == QLatin1String("esc"))
            QTest::keyClick(confirm, Qt::Key_Escape);
        else
            confirm->close();
        // Destruction may come after the click has returned, so the test waits for the guarded
        // pointer to turn null. The state of the main window is checked once the question is gone.
        QTRY_VERIFY(!confirm);
        QVERIFY(main()->isEnabled());
        QVERIFY(main()->isVisible());
        QVERIFY(!(main()->windowFlags() & Qt::WindowStaysOnTopHint));
        QVERIFY(m_services->ended().isEmpty());
    }

    // Alt+F4 or the window manager's close on the main window asks like 关闭; a second
    // request while the question is open asks nothing new.
    void systemCloseOfMainWindowAsks()
    {
        // QWidget::close returns false when the close event is refused. The window therefore
        // stays, and the question opens as a result of the refused request.
        QVERIFY(!main()->close());
        QPointer<Form> confirm = m_app->closeConfirmation();
        QVERIFY(confirm);
        QVERIFY(main()->isVisible());
        QVERIFY(!main()->isEnabled());
        QVERIFY(!main()->close());
        QCOMPARE(m_app->closeConfirmation(), confirm.data());
        // The App's own pointer would not reveal a second question that it had lost track of.
        // Counting the visible top-level windows of the same object name does.
        const QWidgetList windows = QApplication::topLevelWidgets();
        QCOMPARE(std::count_if(
                     windows.cbegin(), windows.cend(),
                     [&](QWidget *w) { return w->objectName() == confirm->objectName() && w->isVisible(); }),
                 1);
        confirm->get(closeConfirmationIds::cancel)->click();
        QTRY_VERIFY(!confirm);
        QVERIFY(main()->isVisible());
        QVERIFY(main()->isEnabled());
        QVERIFY(m_services->ended().isEmpty());
    }

    void closeConfirmationOkEndsProgram()
    {
        main()->get(mainWindowIds::close)->click();
        m_app->closeConfirmation()->get(closeConfirmationIds::confirm)->click();
        // The services record the request and its value instead of ending the process, which lets
        // the test go on. The list must hold a single 0, so asking twice would fail.
        QCOMPARE(m_services->ended(), QList<int>{0});
    }
    // The strip is one stop of Tab, after the title strip's buttons: the selected
    // entry; Left and Right (round the ends), Home and End choose the entry beside, the
    // first, the last, and show its page.
    void stripByKeyboard()
    {
        // Without an active window QApplication::focusWidget returns null and the key presses
        // would have no target. The test waits for the activation before it sets any focus.
        QApplication::setActiveWindow(main());
        QVERIFY(QTest::qWaitForWindowActive(main()));
        // The close button is the last stop of the title strip, so a single Tab from here has to
        // land on the selected entry.
        main()->get(mainWindowIds::close)->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), entry(0));
        QVERIFY(entry(0)->showsFocusMark());
        // The focused widget is looked up again at every press, so each key goes where the
        // previous one left the focus.
        const auto press = [&](Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); };
        const NavigationStripControls strip(*main());
        // The steps build on one another, starting at entry 0: 1, 2, 1, 0, then round the end to
        // 12, back to 0, and finally End and Home.
        const std::pair<Qt::Key, int> steps[] = {
            {Qt::Key_Right, 1},
            {Qt::Key_Right, 2},
            {Qt::Key_Left, 1},
            {Qt::Key_Left, 0},
            {Qt::Key_Left, NavigationEntryCount - 1},
            {Qt::Key_Right, 0},
            {Qt::Key_End, NavigationEntryCount - 1},
            {Qt::Key_Home, 0},
        };
        for (const auto &[key, k] : steps) {
            press(key);
            QCOMPARE(QApplication::focusWidget(), entry(k));
            QCOMPARE(strip.pages->currentPage(), k);
            QCOMPARE(entry(k)->backgroundColor(), navigationSelectionColor());
        }
        // Entry 1 is selected before leaving, so that coming back to the selected entry can be
        // told apart from coming back to the first one.
        press(Qt::Key_Right);
        // Tab leaves the strip from the selected entry; Shift+Tab comes back to it.
        press(Qt::Key_Tab);
        QVERIFY(QApplication::focusWidget() != entry(0) && QApplication::focusWidget() != entry(1));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), entry(1));
        // The second step back passes over entry 0, although it lies between the selected entry
        // and the close button. This is what shows that the strip is a single stop.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), main()->get(mainWindowIds::close));
    }

    // The confirmation opens with the focus on 确定, its default button: Enter ends the
    // program; Tab goes 确定, 取消, ×; each is named by its caption.
    void closeConfirmationByKeyboard()
    {
        main()->get(mainWindowIds::close)->click();
        QPointer<Form> confirm = m_app->closeConfirmation();
        QVERIFY(confirm);
        // The focus is read right after this, and it is only meaningful once the confirmation is
        // the active window.
        QVERIFY(QTest::qWaitForWindowActive(confirm));
        const CloseConfirmationControls c(*confirm);
        QCOMPARE(QApplication::focusWidget(), c.confirm);
        QVERIFY(c.confirm->isDefault());
        // As a screen reader reads them.
        const auto readName = [](QWidget *w) {
            return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name);
        };
        // Three presses of Tab give four names, and the fourth must equal the first. That proves
        // the order and also that the round has no further stop.
        QStringList names{readName(c.confirm)};
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            names << readName(QApplication::focusWidget());
        }
        QCOMPARE(names, (QStringList{name(u"确定"), name(u"取消"), name(u"关闭"), name(u"确定")}));
        // Moving the focus around must not answer the question. This also makes sure that the 0
        // found at the end comes from Enter alone.
        QVERIFY(m_services->ended().isEmpty());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(m_services->ended(), QList<int>{0});
    }

    // Enter on 取消 answers 取消, not the default.
    void enterOnCancelCancels()
    {
        main()->get(mainWindowIds::close)->click();
        QPointer<Form> confirm = m_app->closeConfirmation();
        QVERIFY(confirm);
        QVERIFY(QTest::qWaitForWindowActive(confirm));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), confirm->get(closeConfirmationIds::cancel));
        // If Enter went to the default button regardless of focus, the services would hold a 0 and
        // the last check would fail.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(!confirm);
        QVERIFY(m_services->ended().isEmpty());
    }
};

// The main function is written out so that the environment variable is set before the QApplication
// and the test object exist, and so before code that runs under them can read it. The application
// is created before the test and outlives it, as widgets need it throughout.
int main(int argc, char **argv)
{
    qputenv("LAUNCHER_NO_WEB", "1");
    QApplication app(argc, argv);
    ShellTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_shell.moc"
