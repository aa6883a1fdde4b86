// The window toolkit: creation order, destroy versus the system close, modal
// loading, writes from worker threads and the controls' kept properties.
#include "core/guithread.h"
#include "toolkit/form.h"
#include "toolkit/widgets.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <cstring>
#include <memory>
#include <thread>
#include <vector>

using namespace launcher;

namespace {

// Builds real Form windows from small FormDesign tables and checks them through Qt Test. Most
// cases start from the sample table below, adjust a flag, a size or a row, construct a Form and
// call load(), then look at its child widgets, its signals or its geometry. Constructing the Form
// already creates the controls; load() raises the creation signals and shows the window. Signals
// are counted through lambdas that capture locals, so they are connected before the call that
// raises them. A slot ending in _data fills rows that the slot of the same base name reads back by
// column name.
FormDesign sampleDesign()
{
    FormDesign f;
    f.name = QStringLiteral("样例");
    f.size = QSize(300, 200);
    f.flags = Borderless | DragAnywhere | EscCloses | Centered;
    // A row holds name, kind, parent, rectangle, text, flags and tooltip. A parent with #n means
    // page n of a Tab, counted from 0, so 选择夹#1 is the page titled 乙. A bar in the text separates
    // page titles or list entries. The drag cases need the area around (250, 20) to stay free of
    // controls.
    f.controls = {
        {QStringLiteral("图片框1"), Kind::PicBox, {}, QRect(0, 0, 100, 100), {}, 0, {}},
        {QStringLiteral("编辑框1"),
         Kind::EditBox,
         QStringLiteral("图片框1"),
         QRect(5, 5, 80, 24),
         QStringLiteral("文本"),
         0,
         {}},
        {QStringLiteral("按钮"),
         Kind::SuperBtn,
         {},
         QRect(120, 10, 60, 24),
         QStringLiteral("按钮"),
         Disabled,
         QStringLiteral("提示")},
        {QStringLiteral("选择夹"), Kind::Tab, {}, QRect(0, 100, 300, 100), QStringLiteral("甲|乙"), 0, {}},
        {QStringLiteral("页内"),
         Kind::TransLabel,
         QStringLiteral("选择夹#1"),
         QRect(3, 4, 50, 20),
         QStringLiteral("页"),
         0,
         {}},
        {QStringLiteral("组合框"),
         Kind::ComboboxEx,
         {},
         QRect(200, 50, 90, 24),
         QStringLiteral("一|二|三"),
         0,
         {}},
        {QStringLiteral("隐藏"), Kind::Label, {}, QRect(0, 0, 5, 5), {}, Hidden, {}},
    };
    return f;
}

// Resident memory of this process, from the kernel's count of its pages.
[[maybe_unused]] qint64 residentBytes()
{
    // The second number in statm is the resident size in pages, taken here as 4096 bytes each:
    // 1000 pages give 4096000. A missing number reads as 0.
    QFile statm(QStringLiteral("/proc/self/statm"));
    // The caller requires a figure above 0, so this -1 ends its test instead of entering the
    // subtraction.
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    return statm.readAll().split(' ').value(1).toLongLong() * 4096;
}

} // namespace

// Each private slot is a case of its own, run by qExec(). A failed QVERIFY or QCOMPARE returns
// from the slot at once, so lines after a check may rely on it, such as using a pointer just found
// not null.
class ToolkitTest : public QObject
{
    Q_OBJECT

private slots:
    // There is no load() here: parents, texts, flags and pages must be in place as soon as the
    // constructor returns.
    void builderFollowsTheTable()
    {
        Form form(sampleDesign());
        QCOMPARE(form.objectName(), QStringLiteral("样例"));
        QCOMPARE(form.size(), QSize(300, 200));
        auto *edit = form.control<EditBox>(QStringLiteral("编辑框1"));
        QVERIFY(edit);
        QCOMPARE(edit->parentWidget(), form.control<PicBox>(QStringLiteral("图片框1")));
        QCOMPARE(edit->text(), QStringLiteral("文本"));
        auto *button = form.control<SuperBtn>(QStringLiteral("按钮"));
        QVERIFY(!button->isEnabled());
        QCOMPARE(button->toolTip(), QStringLiteral("提示"));
        auto *tab = form.control<Tab>(QStringLiteral("选择夹"));
        // The two titles in 甲|乙 must have become two pages, as the next check takes page(1).
        QCOMPARE(tab->count(), 2);
        QCOMPARE(form.control<TransLabel>(QStringLiteral("页内"))->parentWidget(), tab->page(1));
        QCOMPARE(form.control<ComboboxEx>(QStringLiteral("组合框"))->count(), 3);
        // isHidden() tells that this control itself was hidden. isVisible() would be false for
        // every child here, since the form has not been shown.
        QVERIFY(form.control<Label>(QStringLiteral("隐藏"))->isHidden());
        // A control of another kind under that name is not found.
        QVERIFY(!form.control<HyperLinker>(QStringLiteral("按钮")));
    }

    // Each signal is noted together with whether the window was visible when it came, so one list
    // proves both the order and that the three signals precede showing.
    void creationEventsComeBeforeShowing()
    {
        // Made with new because destroyWindow() leads to the form's deletion.
        auto *form = new Form(sampleDesign());
        QStringList order;
        auto record = [&](const char *what) {
            order << QString::fromLatin1(what) + (form->isVisible() ? u"+shown" : u"");
        };
        // Connected before load(), which raises all three signals; a later connection would miss
        // them.
        connect(form, &Form::created, [&] { record("created"); });
        connect(form, &Form::positionChanged, [&] { record("position"); });
        connect(form, &Form::sizeChanged, [&] { record("size"); });
        form->load(false);
        QCOMPARE(order, (QStringList{QStringLiteral("created"), QStringLiteral("position"),
                                     QStringLiteral("size")}));
        QVERIFY(form->isVisible());
        // Waiting for exposure lets the events of showing arrive, so that an extra signal would be
        // in the list before its size is checked again.
        QVERIFY(QTest::qWaitForWindowExposed(form));
        // Showing itself raises nothing further.
        QCOMPARE(order.size(), 3);
        // A real move after showing must raise the signal once more, now with the window visible.
        // The event may come late, hence the retrying comparison.
        form->move(form->pos() + QPoint(7, 3));
        QTRY_COMPARE(order.size(), 4);
        QCOMPARE(order.last(), QStringLiteral("position+shown"));
        form->destroyWindow();
    }

    // destroyWindow() goes past canBeClosed, so asked stays 0, while willBeDestroyed is still
    // raised, and just once for two calls.
    void destroyRaisesNoCloseQuery()
    {
        QPointer<Form> form = new Form(sampleDesign());
        int asked = 0, destroyed = 0;
        form->canBeClosed = [&] {
            ++asked;
            return true;
        };
        connect(form, &Form::willBeDestroyed, [&] { ++destroyed; });
        form->load(false);
        form->destroyWindow();
        form->destroyWindow(); // a second destroy is harmless
        // The pointer clears itself when the form is deleted. That happens from the event loop,
        // not inside destroyWindow(), which is why the second call still had an object to work on.
        QTRY_VERIFY(!form);
        QCOMPARE(asked, 0);
        QCOMPARE(destroyed, 1);
    }

    // close() is the route the window system takes. The answer of canBeClosed decides: false
    // leaves the window visible and raises no willBeDestroyed, true leads to deletion. The lambda
    // reads allow at each call, so changing the variable is enough to change the answer.
    void systemCloseAsksCanBeClosed()
    {
        QPointer<Form> form = new Form(sampleDesign());
        int asked = 0, destroyed = 0;
        bool allow = false;
        form->canBeClosed = [&] {
            ++asked;
            return allow;
        };
        connect(form, &Form::willBeDestroyed, [&] { ++destroyed; });
        form->load(false);
        form->close();
        QCOMPARE(asked, 1);
        QVERIFY(form);
        QVERIFY(form->isVisible());
        QCOMPARE(destroyed, 0);
        allow = true;
        form->close();
        QTRY_VERIFY(!form);
        QCOMPARE(asked, 2);
        QCOMPARE(destroyed, 1);
    }

    void escapeClosesOnlyWhereSet()
    {
        FormDesign design = sampleDesign();
        // Clears this one flag and leaves the others, so the two halves of the case differ only in
        // EscCloses.
        design.flags &= ~EscCloses;
        QPointer<Form> keeps = new Form(design);
        keeps->load(false);
        QTest::keyClick(keeps, Qt::Key_Escape);
        // Carries out pending deletions now. Without this a form wrongly marked for deletion would
        // still exist and pass the next check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(keeps);
        QVERIFY(keeps->isVisible());
        // Nothing has closed this form, so the case deletes it itself.
        delete keeps.data();

        QPointer<Form> closes = new Form(sampleDesign());
        closes->load(false);
        QTest::keyClick(closes, Qt::Key_Escape);
        QTRY_VERIFY(!closes);
    }

    // load(true) returns only after the form is destroyed, so the step that destroys it must be
    // scheduled beforehand and runs inside the modal loop.
    void modalLoadReturnsWhenDestroyed()
    {
        QWidget owner;
        owner.show();
        QPointer<Form> form = new Form(sampleDesign(), &owner);
        bool ownerBlocked = false;
        QTimer::singleShot(50, [&] {
            // Noted rather than checked here, because a failed check inside the lambda would
            // return from the lambda only and leave the modal load waiting.
            ownerBlocked = QApplication::activeModalWidget() == form.data();
            form->destroyWindow();
        });
        form->load(true);
        QVERIFY(ownerBlocked);
        // The deletion itself may follow a little after load() has returned.
        QTRY_VERIFY(!form);
    }

    // The worker hands over a write and ends. The write then runs on the GUI thread once that
    // thread processes events.
    void writesFromWorkerRunOnGuiThread()
    {
        Form form(sampleDesign());
        auto *edit = form.control<EditBox>(QStringLiteral("编辑框1"));
        QThread *guiThread = QThread::currentThread();
        QThread *ranOn = nullptr;
        std::thread worker([&] {
            writeOnGui(edit, [&](EditBox *e) {
                // Set before the text, so once the new text is seen below, ranOn has been filled
                // in too.
                ranOn = QThread::currentThread();
                e->setText(QStringLiteral("来自线程"));
            });
        });
        // The GUI thread handles no events while it waits here. writeOnGui() must therefore return
        // without waiting for the write, or both threads would block each other.
        worker.join();
        QTRY_COMPARE(edit->text(), QStringLiteral("来自线程"));
        QCOMPARE(ranOn, guiThread);
    }

    // The edit box is a child of the form and dies with it. A write still queued for it must then
    // be dropped, not run with a dangling pointer.
    void writeToClosedWindowIsSkipped()
    {
        auto *form = new Form(sampleDesign());
        auto *edit = form->control<EditBox>(QStringLiteral("编辑框1"));
        bool ran = false;
        std::thread worker([&] { writeOnGui(edit, [&](EditBox *) { ran = true; }); });
        worker.join();
        delete form; // gone before the queued write arrives
        // Gives a queued write its chance to run; without this, ran would be false for lack of an
        // event loop and prove nothing.
        QCoreApplication::processEvents();
        QVERIFY(!ran);
    }

    void picBoxKeepsBytesExactly_data()
    {
        // The rows cover a picture that decodes, text that is no picture, no bytes at all, and 17
        // zero bytes, which would come back shortened if the data were handled as a
        // zero-terminated string.
        QTest::addColumn<QByteArray>("bytes");
        QByteArray png;
        {
            // The block ends the buffer, which writes straight into png, before the bytes are put
            // into a row.
            QImage image(4, 3, QImage::Format_RGB32);
            image.fill(Qt::red);
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
        }
        QTest::newRow("png") << png;
        QTest::newRow("not a picture") << QByteArrayLiteral("<html>error</html>");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("binary zeros") << QByteArray(17, '\0');
    }

    void picBoxKeepsBytesExactly()
    {
        QFETCH(QByteArray, bytes);
        PicBox box;
        box.setPicture(bytes);
        // Set after the picture on purpose: changing the display mode must not re-encode or drop
        // the stored bytes.
        box.setDisplayMode(1);
        QCOMPARE(box.picture(), bytes);
        QCOMPARE(box.displayMode(), 1);
        // The expected answer comes from Qt's own decoder, so data that is no picture is kept byte
        // for byte while hasImage() says false.
        QCOMPARE(box.hasImage(), !QImage::fromData(bytes).isNull());
    }

    // A period above 0 starts the ticking and 0 stops it; there is no separate start or stop call.
    void timerPeriod()
    {
        Timer timer;
        int ticks = 0;
        connect(&timer, &Timer::tick, [&] { ++ticks; });
        timer.setPeriod(10);
        QTRY_VERIFY(ticks >= 2);
        timer.setPeriod(0);
        // Read after the stop. The 50 ms wait is five of the former periods, so a timer still
        // running would raise the count.
        const int stoppedAt = ticks;
        QTest::qWait(50);
        QCOMPARE(ticks, stoppedAt);
    }

    // A press on the background, a move with the button held and a release must shift the window
    // by the pointer's way, here (30, 15).
    void dragAnywhereMovesTheWindow()
    {
        Form form(sampleDesign());
        form.load(false);
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const QPoint before = form.pos();
        // The background is where no control lies.
        const QPoint grab(250, 20);
        QTest::mousePress(&form, Qt::LeftButton, {}, grab);
        // Built by hand so that the held button and the global position are stated: no button
        // changes in this event, while the left one is down. The pointer goes from (250, 20) to
        // (280, 35).
        QMouseEvent move(QEvent::MouseMove, QPointF(grab + QPoint(30, 15)),
                         form.mapToGlobal(QPointF(grab + QPoint(30, 15))), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(&form, &move);
        QTest::mouseRelease(&form, Qt::LeftButton, {}, grab + QPoint(30, 15));
        QTRY_COMPARE(form.pos(), before + QPoint(30, 15));
    }

    // The counterpart of the drag case: the release must end the drag, so a later move without a
    // button leaves the position alone.
    void clickOnBackgroundDoesNotDrag()
    {
        Form form(sampleDesign());
        form.load(false);
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const QPoint before = form.pos();
        const QPoint grab(250, 20);
        QTest::mousePress(&form, Qt::LeftButton, {}, grab);
        QTest::mouseRelease(&form, Qt::LeftButton, {}, grab);
        // The pointer moves on with no button held: the window stays.
        QMouseEvent move(QEvent::MouseMove, QPointF(grab + QPoint(40, 30)),
                         form.mapToGlobal(QPointF(grab + QPoint(40, 30))), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(&form, &move);
        QCoreApplication::processEvents();
        QCOMPARE(form.pos(), before);
    }

    void centredWithEqualMargins_data()
    {
        // The odd row covers a remainder in the halving, the even row the shift named in the
        // comment below.
        QTest::addColumn<QSize>("size");
        QTest::newRow("even") << QSize(300, 200);
        QTest::newRow("odd") << QSize(301, 151);
    }

    // QRect::center() lies half a pixel up and left of the true centre on even sizes.
    void centredWithEqualMargins()
    {
        QFETCH(QSize, size);
        FormDesign design = sampleDesign();
        design.size = size;
        Form form(design);
        form.load(false);
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // Whole-number halves put a spare pixel to the right and below. In an area of 1280x800 at
        // (0, 0), a window of 301x151 lands at (489, 324), leaving 490 and 325 on the far sides.
        // The area's corner is added because a panel can move it away from (0, 0).
        QCOMPARE(form.pos(), area.topLeft() + QPoint((area.width() - size.width()) / 2,
                                                     (area.height() - size.height()) / 2));
    }

    // Qt does not show a child that is added to a parent already on screen, so createControl() has
    // to see to it, yet without forcing out a control whose page is hidden.
    void controlAddedAtRunTimeIsShown()
    {
        Form form(sampleDesign());
        form.load(false);
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto *tab = form.control<Tab>(QStringLiteral("选择夹"));
        // Into the page on screen: shown at once.
        QWidget *onScreen = createControl(Kind::SuperBtn, tab->page(0));
        // Checked without running the event loop: the control must be visible when createControl()
        // returns.
        QVERIFY(onScreen->isVisible());
        // Into a page not on screen: shown with its page.
        QWidget *later = createControl(Kind::SuperBtn, tab->page(1));
        QVERIFY(!later->isVisible());
        tab->setCurrentPage(1);
        QVERIFY(later->isVisible());
        // The same when the page is built in reaction to its selection.
        QWidget *built = nullptr;
        // Fills a page from inside the change signal, while the tab is still switching. The form
        // as context ends the connection together with the form.
        connect(tab, &QTabWidget::currentChanged, &form,
                [&](int index) { built = createControl(Kind::PicBox, tab->page(index)); });
        // Page 1 is current by now, so this is a real change; selecting the current page again
        // would raise no signal and leave built null.
        tab->setCurrentPage(0);
        QVERIFY(built);
        QVERIFY(built->isVisible());
    }

    // Freed heap in the middle of the heap stays resident unless it is handed back; closing
    // a window hands it back once the window is gone.
    void closedWindowGivesFreedHeapBack()
    {
#if !defined(__GLIBC__)
        QSKIP("needs the GNU C library's heap and /proc");
#elif defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        QSKIP("the sanitizer's heap keeps freed blocks for itself");
#else
        // 16384 blocks of 4000 bytes are 65536000 bytes, about 62 MiB. Each block is small enough
        // to come from the heap itself and not from a mapping of its own, which would go back to
        // the system as soon as it is freed.
        constexpr int Blocks = 16384;
        constexpr size_t BlockSize = 4000;
        std::vector<std::unique_ptr<char[]>> blocks(Blocks);
        for (auto &b : blocks) {
            b.reset(new char[BlockSize]);
            // Writing to the blocks makes their pages resident; memory that is only reserved would
            // not be counted.
            std::memset(b.get(), 1, BlockSize);
        }
        // Every 32nd block stays, so the freed ones cannot be given back from the heap's end.
        for (int i = 0; i < Blocks; ++i) {
            // Frees 31 of every 32 blocks, about 60 MiB in all. Each gap is some 124000 bytes long
            // and so holds about 29 whole pages that can be handed back between the kept blocks.
            if (i % 32 != 31)
                blocks[i].reset();
        }
        // Measured after the blocks are freed, so the difference shows only what is handed back
        // when the window goes.
        const qint64 before = residentBytes();
        QVERIFY(before > 0);

        auto *form = new Form(sampleDesign());
        QPointer<Form> alive(form);
        form->destroyWindow();
        QTRY_VERIFY(alive.isNull());
        // Runs whatever was queued while the form was being deleted, before memory is measured
        // again.
        QCoreApplication::processEvents();
        const qint64 after = residentBytes();
        // 40 MiB is well under the roughly 60 MiB freed. The margin covers partly used pages and
        // what the window itself has allocated.
        QVERIFY2(before - after > 40 * 1024 * 1024,
                 qPrintable(QStringLiteral("%1 -> %2 bytes").arg(before).arg(after)));
#endif
    }

    // Tab goes from control to control past the page switcher (whose tab bar is never
    // shown) into the page, in the order of the table.
    void tabSkipsThePageSwitcher()
    {
        FormDesign design;
        design.name = QStringLiteral("键盘");
        design.size = QSize(300, 200);
        design.flags = Borderless;
        // ControlDesign::of() takes the kind from the type of the ControlId, followed by parent,
        // rectangle, text and, where needed, flags. The row in the middle sits on page 0, the one
        // on screen.
        design.controls = {
            ControlDesign::of(ControlId<SuperBtn>{u"前"}, {}, QRect(0, 0, 60, 24), QStringLiteral("前")),
            ControlDesign::of(ControlId<Tab>{u"选择夹"}, {}, QRect(0, 30, 300, 100), QStringLiteral("甲|乙")),
            ControlDesign::of(ControlId<SuperBtn>{u"页内"}, QStringLiteral("选择夹#0"), QRect(5, 5, 60, 24),
                              QStringLiteral("页内")),
            ControlDesign::of(ControlId<ButtonEx>{u"后"}, {}, QRect(0, 150, 60, 24), QStringLiteral("后")),
        };
        Form form(design);
        form.load(false);
        // Keyboard focus needs an active window; without it focusWidget() could be null.
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.get(ControlId<SuperBtn>{u"前"})->setFocus(Qt::OtherFocusReason);
        QStringList visited;
        // Starting from 前, three presses go to 页内, to 后 and round to 前 again. A stop at the page
        // switcher would add a name and shift the rest.
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString());
        }
        QCOMPARE(visited, (QStringList{QStringLiteral("页内"), QStringLiteral("后"), QStringLiteral("前")}));
    }

    void keysPressTheFocusedControl_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("key");
        for (const Kind kind :
             {Kind::SuperBtn, Kind::Button, Kind::ButtonEx, Kind::TransLabel, Kind::HyperLinker}) {
            // Five kinds with three keys give 15 rows. Kind and key travel as int and are turned
            // back into their enums in the test.
            for (const int key : {int(Qt::Key_Space), int(Qt::Key_Return), int(Qt::Key_Enter)})
                QTest::addRow("kind %d, key %x", int(kind), key) << int(kind) << key;
        }
    }

    // Space and Enter press a button or a label that reports presses, as a click does.
    void keysPressTheFocusedControl()
    {
        QFETCH(int, kind);
        QFETCH(int, key);
        FormDesign design;
        design.name = QStringLiteral("键盘");
        design.size = QSize(300, 200);
        design.flags = Borderless;
        design.controls = {
            {QStringLiteral("甲"), Kind(kind), {}, QRect(10, 10, 80, 24), QStringLiteral("甲"), 0, {}},
            {QStringLiteral("乙"), Kind::ButtonEx, {}, QRect(10, 50, 80, 24), QStringLiteral("乙"), 0, {}},
        };
        Form form(design);
        // The kind changes from row to row, so the control is looked up by object name instead of
        // through control<T>().
        QWidget *control = form.findChild<QWidget *>(QStringLiteral("甲"));
        QVERIFY(control);
        int pressed = 0;
        // Connected before Tab is pressed, because a label takes the keyboard focus only once
        // something listens to its presses. The last branch takes whatever is left to be a
        // HyperLinker; a kind added to the rows that fits none of the three needs a branch of its
        // own.
        if (auto *button = qobject_cast<QAbstractButton *>(control))
            connect(button, &QAbstractButton::clicked, this, [&] { ++pressed; });
        else if (auto *label = qobject_cast<TransLabel *>(control))
            connect(label, &TransLabel::leftPressed, this, [&] { ++pressed; });
        else
            connect(qobject_cast<HyperLinker *>(control), &HyperLinker::leftPressed, this,
                    [&] { ++pressed; });
        form.load(false);
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        // Tab reaches it from the other control.
        form.get(ControlId<ButtonEx>{u"乙"})->setFocus(Qt::OtherFocusReason);
        // 乙 is the last control in the table, so Tab wraps round to 甲.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), control);
        // Key_Enter is the key on the number pad and is sent with the modifier a real keyboard
        // gives it; Key_Return is the main one.
        QTest::keyClick(control, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        // Exactly one: key down and key up together must not count as two presses.
        QCOMPARE(pressed, 1);
    }

    // A label nobody listens to is text: the keyboard passes it by.
    void plainLabelTakesNoFocus()
    {
        TransLabel label;
        QCOMPARE(label.focusPolicy(), Qt::NoFocus);
        HyperLinker link;
        QCOMPARE(link.focusPolicy(), Qt::NoFocus);
        // Connecting is what changes the policy, from NoFocus to TabFocus. With TabFocus the
        // keyboard reaches the link, while a click still does not move the focus to it.
        connect(&link, &HyperLinker::leftPressed, this, [] {});
        QCOMPARE(link.focusPolicy(), Qt::TabFocus);
    }

    // Enter where no button has the focus goes to the window's default button.
    void enterGoesToTheDefaultButton()
    {
        Form form(sampleDesign());
        // createControl() returns a plain QWidget; the cast needs the kind asked for to be a
        // KitButton, as SuperBtn is.
        auto *ok = static_cast<KitButton *>(createControl(Kind::SuperBtn, &form));
        ok->setObjectName(QStringLiteral("默认"));
        ok->setDefault(true);
        int pressed = 0;
        connect(ok, &QAbstractButton::clicked, this, [&] { ++pressed; });
        form.load(false);
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        auto *edit = form.control<EditBox>(QStringLiteral("编辑框1"));
        edit->setFocus(Qt::OtherFocusReason);
        // The key goes to the edit box, which has the focus, so the press can only come by way of
        // the window's default button. The button in the sample table is disabled.
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(pressed, 1);
    }

    // The focus mark shows where Tab has put the focus, not where a click has.
    void focusMarkFollowsTheKeyboard()
    {
        FormDesign design;
        design.name = QStringLiteral("键盘");
        design.size = QSize(300, 200);
        design.flags = Borderless;
        design.controls = {
            ControlDesign::of(ControlId<SuperBtn>{u"甲"}, {}, QRect(10, 10, 80, 30), QStringLiteral("甲")),
            ControlDesign::of(ControlId<SuperBtn>{u"乙"}, {}, QRect(10, 50, 80, 30), QStringLiteral("乙")),
        };
        Form form(design);
        form.load(false);
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        auto *first = form.get(ControlId<SuperBtn>{u"甲"});
        auto *second = form.get(ControlId<SuperBtn>{u"乙"});
        // Draws the control into an image and looks at the middle of its left edge and of its top
        // edge; both must have the mark's colour. The image's own size is used, as it exceeds the
        // widget's on a scaled screen.
        const auto markedAt = [&](QWidget *w) {
            const QImage image = w->grab().toImage();
            return image.pixelColor(0, image.height() / 2) == FocusMark::color() &&
                   image.pixelColor(image.width() / 2, 0) == FocusMark::color();
        };
        // A click gives the focus without the mark, the Tab after it gives both to the next
        // control.
        QTest::mouseClick(first, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), first);
        QVERIFY(!first->showsFocusMark());
        QVERIFY(!markedAt(first));
        QTest::keyClick(first, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), second);
        QVERIFY(second->showsFocusMark());
        QVERIFY(markedAt(second));
        QVERIFY(!markedAt(first));
    }

    void accessibleNameIsTheCaption_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tooltip");
        QTest::addColumn<QString>("name");
        // The rows state the rule: blanks around a caption are dropped, a caption that is a mere
        // sign gives way to the tooltip, and a caption with words wins over the tooltip.
        QTest::newRow("placing blanks")
            << int(Kind::SuperBtn) << QStringLiteral("设置          ") << QString() << QStringLiteral("设置");
        QTest::newRow("sign with tooltip")
            << int(Kind::SuperBtn) << QStringLiteral("×") << QStringLiteral("关闭") << QStringLiteral("关闭");
        QTest::newRow("words and tooltip") << int(Kind::SuperBtn) << QStringLiteral("设置")
                                           << QStringLiteral("打开设置") << QStringLiteral("设置");
        QTest::newRow("kit button") << int(Kind::ButtonEx) << QStringLiteral("载入①号") << QString()
                                    << QStringLiteral("载入①号");
        QTest::newRow("label") << int(Kind::TransLabel) << QStringLiteral(" 意见反馈") << QString()
                               << QStringLiteral("意见反馈");
    }

    // What a screen reader says for a control is the caption the user reads.
    void accessibleNameIsTheCaption()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(QString, tooltip);
        QFETCH(QString, name);
        FormDesign design;
        design.name = QStringLiteral("名");
        design.size = QSize(200, 100);
        design.controls = {{QStringLiteral("控件"), Kind(kind), {}, QRect(0, 0, 80, 24), text, 0, tooltip}};
        Form form(design);
        // The name is asked of a control that has never been shown; Qt keeps ownership of the
        // interface, so it is not deleted here.
        QAccessibleInterface *iface =
            QAccessible::queryAccessibleInterface(form.findChild<QWidget *>(QStringLiteral("控件")));
        QVERIFY(iface);
        QCOMPARE(iface->text(QAccessible::Name), name);
    }

    // A window designed higher than the work area with its frame gives up the
    // difference in its Elastic control: what lies below the control's middle moves
    // up, what reaches across it (also inside it) gets lower; a larger area gives the
    // room back.
    void fitsIntoTheWorkArea()
    {
        FormDesign design;
        design.name = QStringLiteral("高");
        design.size = QSize(400, 802);
        design.flags = Centered;
        // The elastic page reaches from y 32 to 776, so its middle is at 404. The two buttons
        // start at 775, one pixel inside its lower edge, and still count as below it because the
        // middle decides.
        design.controls = {
            ControlDesign::of(ControlId<WindowEx>{u"框"}, {}, QRect(0, 0, 0, 0), QString(), Hidden),
            ControlDesign::of(ControlId<PicBox>{u"页"}, {}, QRect(0, 32, 400, 744), {}, Elastic),
            ControlDesign::of(ControlId<TransLabel>{u"页上"}, QStringLiteral("页"), QRect(0, 0, 400, 744),
                              QStringLiteral("提示")),
            ControlDesign::of(ControlId<TransLabel>{u"页下"}, QStringLiteral("页"), QRect(300, 700, 90, 30),
                              QStringLiteral("下")),
            ControlDesign::of(ControlId<ButtonEx>{u"刷新"}, {}, QRect(0, 775, 150, 27),
                              QStringLiteral("刷新")),
            ControlDesign::of(ControlId<ButtonEx>{u"关闭"}, {}, QRect(300, 775, 100, 27),
                              QStringLiteral("关闭")),
        };
        Form form(design);
        // Left, top, right and bottom: the frame takes 2 pixels of the width and 21 of the height.
        const QMargins frame(1, 20, 1, 1);
        QVERIFY(form.fitInto(QRect(0, 0, 1280, 800), frame));
        // 800 - 21 leaves 779 for a window of 802, so dy is 23. The page shrinks from 744 to 721
        // and the buttons move from 775 to 752, where their 27 pixels end exactly at 779.
        const int dy = 802 - (800 - 21);
        QCOMPARE(form.size(), QSize(400, 802 - dy));
        QCOMPARE(form.control<PicBox>(QStringLiteral("页"))->geometry(), QRect(0, 32, 400, 744 - dy));
        QCOMPARE(form.control<TransLabel>(QStringLiteral("页上"))->geometry(), QRect(0, 0, 400, 744 - dy));
        QCOMPARE(form.control<TransLabel>(QStringLiteral("页下"))->geometry(), QRect(300, 700 - dy, 90, 30));
        QCOMPARE(form.control<ButtonEx>(QStringLiteral("刷新"))->geometry(), QRect(0, 775 - dy, 150, 27));
        QCOMPARE(form.control<ButtonEx>(QStringLiteral("关闭"))->geometry(), QRect(300, 775 - dy, 100, 27));
        QVERIFY(QRect(QPoint(0, 0), form.size())
                    .contains(form.control<ButtonEx>(QStringLiteral("关闭"))->geometry()));

        // Narrower too.
        QVERIFY(form.fitInto(QRect(0, 0, 300, 700), frame));
        QCOMPARE(form.size(), QSize(300 - 2, 700 - 21));
        QCOMPARE(form.control<ButtonEx>(QStringLiteral("关闭"))->geometry(), QRect(198, 775 - 123, 100, 27));

        // With room to spare the window returns to its design and grows no further.
        QVERIFY(form.fitInto(QRect(0, 0, 1920, 1080), frame));
        QCOMPARE(form.size(), QSize(400, 802));
        QCOMPARE(form.control<ButtonEx>(QStringLiteral("关闭"))->geometry(), QRect(300, 775, 100, 27));
        QCOMPARE(form.control<TransLabel>(QStringLiteral("页上"))->geometry(), QRect(0, 0, 400, 744));

        // Without an Elastic control the window keeps its design.
        design.controls[1].flags = 0;
        Form rigid(design);
        QVERIFY(!rigid.fitInto(QRect(0, 0, 1280, 800), frame));
        QCOMPARE(rigid.size(), QSize(400, 802));
    }

    // On its screen a window is placed with its frame inside the work area.
    void placedInsideTheWorkArea()
    {
        FormDesign design = sampleDesign();
        // Drops Borderless, so the frame that the window system adds has to fit into the area as
        // well.
        design.flags = Centered;
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // 50 pixels more than the area has, plus the frame, must come out of the elastic control
        // added below.
        design.size = QSize(300, area.height() + 50);
        design.controls.push_back(
            ControlDesign::of(ControlId<PicBox>{u"大"}, {}, QRect(0, 0, 300, area.height()), {}, Elastic));
        Form form(design);
        form.load(false);
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Retried, because the frame's size and the final position can arrive after the window is
        // exposed.
        QTRY_VERIFY2(area.contains(form.frameGeometry()),
                     qPrintable(QStringLiteral("%1,%2 %3x%4")
                                    .arg(form.frameGeometry().x())
                                    .arg(form.frameGeometry().y())
                                    .arg(form.frameGeometry().width())
                                    .arg(form.frameGeometry().height())));
    }
};

// The application object must exist before any widget is made. qExec() returns the number of
// failed cases, so 0 means success.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ToolkitTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_toolkit.moc"
