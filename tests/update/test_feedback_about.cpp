/*
 * Drives the feedback and about windows inside a complete App and checks their layout, texts,
 * focus behaviour, links and closing. Settings text becomes a Config, which Program hands to
 * TestServices and App; a link press then shows up either in the list of addresses the services
 * were asked to open or in the window's own viewer. Some tests construct a window directly and
 * show it with load(false), others open it through the menu entry and look it up by object name. A
 * window must be gone before its Program, so it is declared later or deleted by hand.
 */
#include "updatetestkit.h"

#include "frame/app.h"
#include "frame/modules.h"
#include "toolkit/form.h"
#include "toolkit/widgets.h"
#include "update/menuwindows.h"

#include <QApplication>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>

#include <memory>

using namespace launcher;

namespace {

// Turns a UTF-16 literal into a QString; without a length, fromUtf16 reads up to the terminating
// zero.
QString s(const char16_t *text)
{
    return QString::fromUtf16(text);
}

// Must match the window's own placeholder character for character, since the tests compare whole
// texts.
const QString kPlaceholder = QStringLiteral("描述你遇到的问题");

// Three different addresses, so a link wired to the wrong setting opens something the comparison
// rejects.
const QString kSoftwareSite = QStringLiteral("https://software.example.org/");
const QString kAuthorChat = QStringLiteral("https://chat.example.org/?uin=10001");
const QString kDesignersSite = QStringLiteral("https://designers.example.org/");

// Builds the settings as TOML text and parses them the normal way. The addresses are pasted in
// without escaping, so they must not contain quotes or backslashes. An empty argument still writes
// its key, with an empty string as value.
Config aboutConfig(const QString &softwareSite, const QString &authorChat, const QString &designersSite)
{
    QByteArray text = "[about]\nauthor_name = \"测试作者名\"\ncopyright = \"测试版权行\"\n";
    text += "software_site = \"" + softwareSite.toUtf8() + "\"\nauthor_chat = \"" + authorChat.toUtf8() +
            "\"\ndesigners_site = \"" + designersSite.toUtf8() + "\"\n";
    QStringList errors;
    Config config = Config::fromText(text, QStringLiteral("test"), &errors);
    // Stops the whole test program, because tests run on half-read settings would report
    // misleading failures.
    if (!errors.isEmpty())
        qFatal("bad test settings: %s", qPrintable(errors.join(u'\n')));
    return config;
}

// A program with its main window, the way the menu finds it.
struct Program
{
    // All three addresses or none; a test that needs a mix passes its own Config to the other
    // constructor.
    explicit Program(bool withAddresses)
        : Program(withAddresses ? aboutConfig(kSoftwareSite, kAuthorChat, kDesignersSite)
                                : aboutConfig(QString(), QString(), QString()))
    {}
    explicit Program(const Config &settings) : config(settings), services(config), app(services, config)
    {
        installUpdate(app);
        app.start(false);
        // Shown here because the closing tests check that a menu entry hides the main window and
        // that closing brings it back.
        app.mainWindow()->show();
    }
    // The order of these members matters: services is built from config, and app from both.
    // Destruction runs the other way, so app goes while the two it was given still exist.
    Config config;
    TestServices services;
    App app;
};

// The menu window opens its windows without owner; find the one just opened.
Form *shownWindow(const QString &name)
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        auto *form = qobject_cast<Form *>(top);
        // A closed window can stay among the top-level widgets until its deferred deletion runs,
        // so hidden windows and those being destroyed are passed over.
        if (form && form->objectName() == name && form->isVisible() && !form->isDestroying())
            return form;
    }
    return nullptr;
}

} // namespace

class TestFeedbackAbout : public QObject
{
    Q_OBJECT

private slots:
    void feedbackLayout();
    void placeholder_data();
    void placeholder();
    void placeholderWithRealFocus();
    void boxGivesUpTheFocus();
    void placeholderShownAtOpen_data();
    void placeholderShownAtOpen();
    void submitDoesNothing();
    void feedbackCloses();
    void aboutLayout();
    void aboutLinks();
    void aboutEmptyAddresses();
    void aboutLinkLooks_data();
    void aboutLinkLooks();
    void aboutCloses();
};

// The window is never loaded here: its texts and geometry have to be in place once the constructor
// returns.
void TestFeedbackAbout::feedbackLayout()
{
    Program p(true);
    std::unique_ptr<Form> w(new FeedbackWindow(p.app));
    QCOMPARE(w->size(), QSize(500, 250));
    QCOMPARE(w->get(feedbackWindowIds::title)->text(), s(u"意见反馈"));
    QCOMPARE(w->get(feedbackWindowIds::category)->text(), s(u"意见反馈分类"));
    QCOMPARE(w->get(feedbackWindowIds::categoryExample)->text(), s(u"(举例反馈分类)"));
    QCOMPARE(w->get(feedbackWindowIds::submit)->text(), s(u"提交反馈"));
    auto *edit = w->get(feedbackWindowIds::description);
    QCOMPARE(edit->text(), kPlaceholder);
    QCOMPARE(edit->parentWidget(), w->get(feedbackWindowIds::descriptionFrame));
    // Relative to the frame, not the window. In the 450 by 140 frame this leaves 5 pixels on the
    // left and 1 on each other side: 5 + 444 = 449 and 1 + 138 = 139.
    QCOMPARE(edit->geometry(), QRect(5, 1, 444, 138));
    QCOMPARE(w->get(feedbackWindowIds::descriptionFrame)->geometry(), QRect(25, 65, 450, 140));
    QCOMPARE(w->get(feedbackWindowIds::close)->geometry(), QRect(476, 5, 20, 20));
}

// The rows pin down two exact comparisons. Gaining focus empties the box only when its text equals
// the placeholder, so one extra blank is enough to keep it. Losing focus restores the placeholder
// only when the text is empty, so two blanks count as typed text.
void TestFeedbackAbout::placeholder_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("gotFocus"); // else lost focus
    QTest::addColumn<QString>("after");
    QTest::newRow("placeholder: focus empties") << kPlaceholder << true << QString();
    QTest::newRow("typed text: focus keeps") << QStringLiteral("打不开") << true << QStringLiteral("打不开");
    QTest::newRow("begins with placeholder: kept")
        << kPlaceholder + QStringLiteral("，然后") << true << kPlaceholder + QStringLiteral("，然后");
    QTest::newRow("placeholder and a blank: kept") << kPlaceholder + u' ' << true << kPlaceholder + u' ';
    QTest::newRow("empty: focus keeps empty") << QString() << true << QString();
    QTest::newRow("empty: leaving restores") << QString() << false << kPlaceholder;
    QTest::newRow("blanks: leaving keeps") << QStringLiteral("  ") << false << QStringLiteral("  ");
    QTest::newRow("typed text: leaving keeps") << QStringLiteral("abc") << false << QStringLiteral("abc");
    QTest::newRow("placeholder: leaving keeps") << kPlaceholder << false << kPlaceholder;
}

// Emits the box's focus signals by hand, which tests the text rule alone, without an active window
// or a real change of focus.
void TestFeedbackAbout::placeholder()
{
    QFETCH(QString, before);
    QFETCH(bool, gotFocus);
    QFETCH(QString, after);
    Program p(true);
    std::unique_ptr<Form> w(new FeedbackWindow(p.app));
    w->load(false);
    auto *edit = w->get(feedbackWindowIds::description);
    // Set after loading, so that the row's text is what the signal handler finds.
    edit->setText(before);
    if (gotFocus)
        emit edit->gotFocus();
    else
        emit edit->lostFocus();
    QCOMPARE(edit->text(), after);
}

void TestFeedbackAbout::placeholderWithRealFocus()
{
    Program p(true);
    std::unique_ptr<Form> w(new FeedbackWindow(p.app));
    w->load(false);
    // Only a widget in the active window really has the focus; without activation hasFocus() would
    // stay false and the waits below would time out.
    QApplication::setActiveWindow(w.get());
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    auto *edit = w->get(feedbackWindowIds::description);
    auto *submit = w->get(feedbackWindowIds::submit);
    submit->setFocusPolicy(Qt::StrongFocus);

    // Into the box and out again without typing: the placeholder comes back.
    edit->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(edit->hasFocus());
    QCOMPARE(edit->text(), QString());
    submit->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(!edit->hasFocus());
    QCOMPARE(edit->text(), kPlaceholder);

    // What the user types stays, in and out.
    edit->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(edit->hasFocus());
    // The placeholder must already be gone at this point, or the typed letters would be mixed into
    // it.
    QTest::keyClicks(edit, QStringLiteral("crash"));
    QCOMPARE(edit->text(), QStringLiteral("crash"));
    // Leaves and enters once more, because each direction has its own handler and either could
    // wipe typed text.
    submit->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(!edit->hasFocus());
    edit->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(edit->hasFocus());
    QCOMPARE(edit->text(), QStringLiteral("crash"));
}

// A click on 提交反馈 takes the focus from the box (the placeholder comes back), and Tab
// leaves the box instead of typing a tab; Ctrl+Tab types one.
void TestFeedbackAbout::boxGivesUpTheFocus()
{
    // Unlike the test above, this one leaves the button's focus policy as the window set it, so
    // the click further down proves that the button takes focus by itself.
    Program p(true);
    std::unique_ptr<Form> w(new FeedbackWindow(p.app));
    w->load(false);
    QApplication::setActiveWindow(w.get());
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    auto *edit = w->get(feedbackWindowIds::description);
    auto *submit = w->get(feedbackWindowIds::submit);

    // A scrolling text widget gets its mouse events through its viewport, so the click is sent
    // there and not to the box itself.
    QTest::mouseClick(edit->viewport(), Qt::LeftButton);
    QTRY_VERIFY(edit->hasFocus());
    QCOMPARE(edit->text(), QString());
    QTest::mouseClick(submit, Qt::LeftButton);
    QTRY_VERIFY(!edit->hasFocus());
    QCOMPARE(QApplication::focusWidget(), submit);
    QCOMPARE(edit->text(), kPlaceholder);

    QTest::mouseClick(edit->viewport(), Qt::LeftButton);
    QTRY_VERIFY(edit->hasFocus());
    QTest::keyClicks(edit, QStringLiteral("ab"));
    // Tab has to move on to the button and leave no character behind: the text stays "ab", not
    // "ab" with a tab.
    QTest::keyClick(edit, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), submit);
    QCOMPARE(edit->text(), QStringLiteral("ab"));
    // Shift+Tab reaches a widget as the Backtab key with the Shift modifier.
    QTest::keyClick(submit, Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), edit);
    // Puts the cursor behind "ab" and drops any selection, so that the tab typed next is appended
    // and replaces nothing.
    edit->moveCursor(QTextCursor::End);
    QTest::keyClick(edit, Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), edit);
    QCOMPARE(edit->text(), QStringLiteral("ab\t"));
}

void TestFeedbackAbout::placeholderShownAtOpen_data()
{
    QTest::addColumn<bool>("byClick"); // else the box is given the focus as a click gives it
    QTest::newRow("click into the box") << true;
    QTest::newRow("mouse focus") << false;
}

// The window opens as the menu opens it; the placeholder is there until the user
// goes into the box.
void TestFeedbackAbout::placeholderShownAtOpen()
{
    QFETCH(bool, byClick);
    Program p(true);
    p.app.runMenuEntry(MenuEntry::Feedback);
    // The menu entry returns no window, so it is looked up by object name. The QPointer turns null
    // if the window deletes itself.
    QPointer<Form> w = shownWindow(s(u"反馈窗口"));
    QVERIFY(w);
    // A failing check returns from the function at once; the guard still deletes the window then,
    // and does so before p is destroyed. Deleting a null pointer is harmless if the window is
    // already gone.
    const auto closeWindow = qScopeGuard([&w] { delete w.data(); });
    QApplication::setActiveWindow(w);
    QVERIFY(QTest::qWaitForWindowActive(w));
    // Lets pending activation and focus events through first. Otherwise the next check could pass
    // merely because the box had not received its focus yet.
    QCoreApplication::processEvents();
    auto *edit = w->get(feedbackWindowIds::description);
    QVERIFY(!edit->hasFocus());
    QCOMPARE(edit->text(), kPlaceholder);

    if (byClick)
        QTest::mouseClick(edit->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    else
        edit->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(edit->hasFocus());
    QCOMPARE(edit->text(), QString());
}

void TestFeedbackAbout::submitDoesNothing()
{
    Program p(true);
    QPointer<Form> w = new FeedbackWindow(p.app);
    w->load(false);
    auto *edit = w->get(feedbackWindowIds::description);
    edit->setText(QStringLiteral("程序启动很慢"));
    w->get(feedbackWindowIds::submit)->click();
    // Had the press closed the window, its deletion would only be queued. Ordinary event
    // processing here may leave such a deletion waiting, so it is forced; w would then be null and
    // the next check would fail.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(w && w->isVisible() && !w->isDestroying());
    // The box belongs to the window, so its pointer may be used only after the check above has
    // shown that the window still exists.
    QCOMPARE(edit->text(), QStringLiteral("程序启动很慢"));
    // Nothing was handed to the services to open either: the press neither closes, clears nor
    // sends the user elsewhere.
    QVERIFY(p.services.opened().isEmpty());
    delete w.data();
}

void TestFeedbackAbout::feedbackCloses()
{
    Program p(true);
    Form *main = p.app.mainWindow();
    p.app.runMenuEntry(MenuEntry::Feedback);
    QVERIFY(!main->isVisible());
    QPointer<Form> w = shownWindow(s(u"反馈窗口"));
    QVERIFY(w);
    QTest::mouseClick(w->get(feedbackWindowIds::close), Qt::LeftButton);
    // Checked without waiting: the main window must be back by the time the click returns. The
    // closed window's deletion may come later in the event loop, hence the wait on the next line.
    QVERIFY(main->isVisible());
    QTRY_VERIFY(!w);
}

void TestFeedbackAbout::aboutLayout()
{
    Program p(true);
    std::unique_ptr<Form> w(new AboutWindow(p.app));
    QCOMPARE(w->size(), QSize(460, 280));
    QCOMPARE(w->get(aboutWindowIds::title)->text(), s(u"关务"));
    QCOMPARE(w->get(aboutWindowIds::author)->text(), s(u"测试作者名"));
    QCOMPARE(w->get(aboutWindowIds::version)->text(), s(u"版本：1.0.1"));
    QCOMPARE(w->get(aboutWindowIds::copyright)->text(), s(u"测试版权行"));
    QCOMPARE(w->get(aboutWindowIds::softwareSite)->text(), s(u"软件官网"));
    QCOMPARE(w->get(aboutWindowIds::authorChat)->text(), s(u"联系作者"));
    QCOMPARE(w->get(aboutWindowIds::designersSite)->text(), s(u"设计师网"));
    QCOMPARE(w->get(aboutWindowIds::browser)->geometry(), QRect(408, 40, 32, 32));
    // 430 + 26 = 456, so the button keeps 4 pixels from the right edge of the 460 wide window, the
    // same as its distance from the top.
    QCOMPARE(w->get(aboutWindowIds::close)->geometry(), QRect(430, 4, 26, 26));

    // The built-in settings name no person and open nothing of their own.
    const Config defaults;
    QVERIFY(!defaults.string(u"about.author_name").isEmpty());
    QVERIFY(!defaults.string(u"about.copyright").isEmpty());
}

void TestFeedbackAbout::aboutLinks()
{
    Program p(true);
    QPointer<Form> w = new AboutWindow(p.app);
    w->load(false);
    auto *viewer = w->get(aboutWindowIds::browser);
    // Counts loads in the viewer. The address alone would not do, since it looks the same after
    // one load and after two.
    QSignalSpy loads(viewer, &HtmlViewer::navigated);

    QTest::mouseClick(w->get(aboutWindowIds::softwareSite), Qt::LeftButton);
    // The second press on the same link must open the address again, so a link that works only
    // once fails the comparison below, which also checks the order.
    QTest::mouseClick(w->get(aboutWindowIds::softwareSite), Qt::LeftButton);
    QTest::mouseClick(w->get(aboutWindowIds::authorChat), Qt::LeftButton);
    QCOMPARE(p.services.opened(), QStringList({kSoftwareSite, kSoftwareSite, kAuthorChat}));

    // The designers' site loads in the window's own box, again on every press.
    QTest::mouseClick(w->get(aboutWindowIds::designersSite), Qt::LeftButton);
    QTest::mouseClick(w->get(aboutWindowIds::designersSite), Qt::LeftButton);
    QCOMPARE(viewer->url(), kDesignersSite);
    QCOMPARE(loads.size(), 2);
    // Still the three from before: loading in the window's own viewer must not open the browser as
    // well.
    QCOMPARE(p.services.opened().size(), 3);
    QVERIFY(w && w->isVisible() && !w->isDestroying());
    delete w.data();
}

// With no addresses set, pressing each link must have no effect: no empty address may reach the
// services or the viewer.
void TestFeedbackAbout::aboutEmptyAddresses()
{
    Program p(false);
    std::unique_ptr<Form> w(new AboutWindow(p.app));
    w->load(false);
    auto *viewer = w->get(aboutWindowIds::browser);
    QSignalSpy loads(viewer, &HtmlViewer::navigated);
    for (const auto link :
         {aboutWindowIds::softwareSite, aboutWindowIds::authorChat, aboutWindowIds::designersSite})
        QTest::mouseClick(w->get(link), Qt::LeftButton);
    QVERIFY(p.services.opened().isEmpty());
    QCOMPARE(loads.size(), 0);
    QVERIFY(viewer->url().isEmpty());
}

// The rows come in pairs. The first gives an address to the tested link alone, the second to the
// other two but not to it. A link that read its neighbour's setting would fail in both: "author
// chat" would open nothing, and "author chat, none" would open something.
void TestFeedbackAbout::aboutLinkLooks_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("softwareSite");
    QTest::addColumn<QString>("authorChat");
    QTest::addColumn<QString>("designersSite");
    QTest::addColumn<QString>("opened");   // in the browser, on a press
    QTest::addColumn<QString>("inWindow"); // in the window's browser box, on a press
    const QString none;
    QTest::newRow("software site") << aboutWindowIds::softwareSite.str() << kSoftwareSite << none << none
                                   << kSoftwareSite << none;
    QTest::newRow("software site, none")
        << aboutWindowIds::softwareSite.str() << none << kAuthorChat << kDesignersSite << none << none;
    QTest::newRow("author chat") << aboutWindowIds::authorChat.str() << none << kAuthorChat << none
                                 << kAuthorChat << none;
    QTest::newRow("author chat, none")
        << aboutWindowIds::authorChat.str() << kSoftwareSite << none << kDesignersSite << none << none;
    QTest::newRow("designers' site") << aboutWindowIds::designersSite.str() << none << none << kDesignersSite
                                     << none << kDesignersSite;
    QTest::newRow("designers' site, none")
        << aboutWindowIds::designersSite.str() << kSoftwareSite << kAuthorChat << none << none << none;
}

// A link with an address looks like one and opens it; one without looks like the
// window's plain text and does nothing.
void TestFeedbackAbout::aboutLinkLooks()
{
    QFETCH(QString, link);
    QFETCH(QString, softwareSite);
    QFETCH(QString, authorChat);
    QFETCH(QString, designersSite);
    QFETCH(QString, opened);
    QFETCH(QString, inWindow);
    Program p(aboutConfig(softwareSite, authorChat, designersSite));
    QPointer<Form> w = new AboutWindow(p.app);
    w->load(false);
    // Test data carries the control's name as a plain string, so the typed id is built again from
    // it.
    auto *linker = w->get(ControlId<HyperLinker>{link});
    auto *viewer = w->get(aboutWindowIds::browser);
    // A link counts as live when the row expects a press to open something in either place. For
    // "designers' site, none" both are empty, so plain looks are expected.
    const bool isLink = !opened.isEmpty() || !inWindow.isEmpty();
    const QColor textColour =
        w->get(aboutWindowIds::copyright)->palette().color(QPalette::Active, QPalette::WindowText);

    QCOMPARE(linker->cursor().shape(), isLink ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QVERIFY(!linker->font().underline());
    const auto colour = [linker] { return linker->palette().color(QPalette::Active, QPalette::WindowText); };
    // One check for both cases: a live link must differ from the plain colour and a dead one must
    // equal it.
    QCOMPARE(colour() == textColour, !isLink);
    // Under the pointer the colour changes only on a link.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), linker->mapToGlobal(QPointF(2, 2)));
    QCoreApplication::sendEvent(linker, &enter);
    QCOMPARE(colour() == textColour, !isLink);
    QEvent leave(QEvent::Leave);
    // Ends the hover before the press, so the click starts from the normal state.
    QCoreApplication::sendEvent(linker, &leave);

    QSignalSpy loads(viewer, &HtmlViewer::navigated);
    QTest::mouseClick(linker, Qt::LeftButton);
    // Exact lists and counts, so one press may act once and in one place only. For "author chat"
    // that means one opened address, an empty viewer and no loads.
    QCOMPARE(p.services.opened(), opened.isEmpty() ? QStringList() : QStringList{opened});
    QCOMPARE(viewer->url(), inWindow);
    QCOMPARE(loads.size(), inWindow.isEmpty() ? 0 : 1);
    QVERIFY(w && w->isVisible() && !w->isDestroying());
    delete w.data();
}

void TestFeedbackAbout::aboutCloses()
{
    Program p(true);
    Form *main = p.app.mainWindow();
    p.app.runMenuEntry(MenuEntry::About);
    QVERIFY(!main->isVisible());
    QPointer<Form> w = shownWindow(s(u"关于窗口"));
    QVERIFY(w);
    // Triggers the button directly, without mouse events; the close handling behind it must show
    // the main window before this call returns.
    w->get(aboutWindowIds::close)->click();
    QVERIFY(main->isVisible());
    QTRY_VERIFY(!w);
}

int main(int argc, char **argv)
{
    // Set ahead of the application, so that it already holds when the first test creates a window.
    qputenv("LAUNCHER_NO_WEB", "1");
    QApplication app(argc, argv);
    TestFeedbackAbout test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_feedback_about.moc"
