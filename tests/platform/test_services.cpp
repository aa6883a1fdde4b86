/*
 * Runs the real platform services against local surroundings: an HTTP server inside the process, a
 * temporary folder, the test's own windows and an object that receives addresses in place of the
 * browser. The tests build their services from one configuration, parsed before the first of them,
 * which sets the HTTP timeouts and keeps the registry in a file in that folder. Calls that block,
 * such as a modal box or the wait for a slow server, are driven by timers started beforehand,
 * which fire from the event loop inside the call. Environment variables and address handlers
 * belong to the whole process, so what is changed is put back.
 */
#include "core/config.h"
#include "core/exitroutines.h"
#include "core/sound.h"
#include "platform/qtservices.h"

#include "testserver.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDialog>
#include <QFile>
#include <QFrame>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <condition_variable>
#include <set>
#include <thread>

// Qt's window-system entry point, as the platform plugin calls it: an event
// queued this way reaches the widgets only when the event loop lets user input
// through, which is exactly what the HTTP read must hold back. (The symbol is
// exported by QtGui; its header is in the private development package.)
class QWindowSystemInterface
{
public:
    // An incomplete type is enough, as it serves only as a template argument. The names and
    // parameter types must match Qt's own exactly, since the linker finds the function by its
    // mangled name.
    struct AsynchronousDelivery;
    template <typename Delivery>
    static bool handleMouseEvent(QWindow *window, const QPointF &local, const QPointF &global,
                                 Qt::MouseButtons state, Qt::MouseButton button, QEvent::Type type,
                                 Qt::KeyboardModifiers mods, Qt::MouseEventSource source);
};

using namespace launcher;
using namespace Qt::StringLiterals;

namespace {

// Counts what reaches it.
class Probe : public QWidget
{
public:
    int presses = 0;
    int paints = 0;

protected:
    void mousePressEvent(QMouseEvent *) override { ++presses; }
    void paintEvent(QPaintEvent *) override { ++paints; }
};

// Queues a left press and release at (10, 10) and returns without waiting for delivery. The widget
// must be a top-level window that has been shown, because windowHandle() is null before that.
// Being top-level also makes its own coordinates those of the window. The state passed is the one
// after each event: left button down for the press, no button for the release.
void queueClick(QWidget *widget)
{
    QWindow *window = widget->windowHandle();
    const QPointF local(10, 10);
    const QPointF global = widget->mapToGlobal(QPoint(10, 10));
    QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::AsynchronousDelivery>(
        window, local, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress, Qt::NoModifier,
        Qt::MouseEventNotSynthesized);
    QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::AsynchronousDelivery>(
        window, local, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease, Qt::NoModifier,
        Qt::MouseEventNotSynthesized);
}

// Presses a button of the next modal box as soon as it is open.
void answerBox(QMessageBox::StandardButton button, QWidget **seenOwner = nullptr)
{
    // Call this before opening the box: the opening call blocks, and the timer then fires from the
    // box's own event loop. The timer lives on the heap because this function returns before the
    // first tick; it deletes itself after handling one box. The variable behind seenOwner must
    // still exist at that moment.
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, button, seenOwner] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // No box yet: the timer keeps running and looks again 10 ms later.
        if (!box || !box->isVisible())
            return;
        if (seenOwner)
            *seenOwner = box->parentWidget();
        // NoButton only records the owner and leaves the box open. Another value must be a button
        // the box really has, since button() returns null otherwise.
        if (button != QMessageBox::NoButton)
            box->button(button)->click();
        timer->deleteLater();
    });
    timer->start();
}

} // namespace

// Receives what the program would hand to the desktop's browser.
class BrowserDouble : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // Has to be a slot taking a QUrl, because setUrlHandler() is given its name as text and calls
    // it through the meta-object.
    void open(const QUrl &url) { opened.append(url); }
};

class TestServices : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void httpReadAgainstLocalServer();
    void httpReadKeepsPaintingButHoldsInput();
    void httpReadFromWorkerThread();

    void openAddress_data();
    void openAddress();

    void files();
    void iniAndRegistry();
    void clipboard();
    void desktopFolder();
    void random();
    void programPlaces();
    void delayProcessesEvents();
    void runProgram();
    void playSound();

    void messageBox_data();
    void messageBox();
    void timedMessageBox();

    void findProcessWindow_data();
    void findProcessWindow();

    void endProgramOnGuiThread();
    void endProgramFromWorker();

private:
    // Shared by the tests, so each one uses file names of its own in it.
    QTemporaryDir m_dir;
    Config m_config;
    BrowserDouble m_browser;
};

void TestServices::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QStringList errors;
    // The path is pasted unescaped into a quoted TOML string, so it must hold no quote or
    // backslash.
    const QByteArray toml = "[http]\nconnect_timeout_ms = 5000\ntotal_timeout_ms = 20000\n"
                            "[registry]\nfile = \"" +
                            m_dir.filePath(u"registry.reg"_s).toUtf8() + "\"\n";
    m_config = Config::fromText(toml, u"test.toml"_s, &errors);
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
    // With both web schemes taken over, an accepted address ends up in m_browser and no real
    // browser starts.
    QDesktopServices::setUrlHandler(u"http"_s, &m_browser, "open");
    QDesktopServices::setUrlHandler(u"https"_s, &m_browser, "open");
}

void TestServices::cleanupTestCase()
{
    // The registrations are process-wide and point to a member of this object, so they are taken
    // back before it goes.
    QDesktopServices::unsetUrlHandler(u"http"_s);
    QDesktopServices::unsetUrlHandler(u"https"_s);
}

void TestServices::httpReadAgainstLocalServer()
{
    TestServer server;
    server.server().Get("/missing", [](const httplib::Request &, httplib::Response &r) {
        r.status = 404;
        r.set_content("gone", "text/plain");
    });
    server.server().Get(
        "/moved", [](const httplib::Request &, httplib::Response &r) { r.set_redirect("/missing", 302); });
    server.start();
    QtServices services(m_config);
    // Two things at once: the 302 to /missing is followed, and the body of the 404 there is
    // returned, not dropped because of the status.
    QCOMPARE(services.httpRead(QString::fromStdString(server.url("/moved"))), QByteArray("gone"));
    server.stop();
    // With the server stopped, the same address gives an empty result.
    QCOMPARE(services.httpRead(QString::fromStdString(server.url("/moved"))), QByteArray());
}

void TestServices::httpReadKeepsPaintingButHoldsInput()
{
    // The server answers only when the test lets it, from inside the wait.
    std::mutex mutex;
    // The handler waits for release, which the fifth timer tick sets, and ticks come only if
    // httpRead() runs an event loop while it waits. A read that blocked the GUI thread could end
    // only through its timeout.
    std::condition_variable changed;
    bool release = false;
    TestServer server;
    server.server().Get("/slow", [&](const httplib::Request &, httplib::Response &r) {
        std::unique_lock lock(mutex);
        // The predicate covers a release set before the wait begins as well as spurious wake-ups.
        changed.wait(lock, [&] { return release; });
        r.set_content("slow picture", "image/png");
    });
    server.start();

    Probe probe;
    probe.resize(200, 100);
    probe.show();
    // A window not yet exposed gets no paint events, so this comes before the baseline count,
    // which leaves out the first painting.
    QVERIFY(QTest::qWaitForWindowExposed(&probe));
    const int paintsBefore = probe.paints;

    int ticks = 0;
    int paintsDuring = 0;
    QTimer timer;
    timer.setInterval(10);
    connect(&timer, &QTimer::timeout, &probe, [&] {
        ++ticks;
        // The first tick queues the click and asks for a repaint; the fifth, about 40 ms later,
        // takes stock. The ticks between give the loop time to paint, and to deliver the click if
        // it wrongly would.
        if (ticks == 1) {
            queueClick(&probe);
            probe.update();
        } else if (ticks == 5) {
            // Counted before the server is released, so only painting during the wait is included.
            paintsDuring = probe.paints;
            std::lock_guard lock(mutex);
            release = true;
            changed.notify_all();
        }
    });
    timer.start();

    QtServices services(m_config);
    const QByteArray body = services.httpRead(QString::fromStdString(server.url("/slow")));
    // Copied before the event loop runs again: the QTRY_COMPARE below processes events and lets
    // the held click through.
    const int pressesAtReturn = probe.presses;
    timer.stop();

    QCOMPARE(body, QByteArray("slow picture"));
    QVERIFY(ticks >= 5);                  // timers ran during the wait
    QVERIFY(paintsDuring > paintsBefore); // and painting went on
    QCOMPARE(pressesAtReturn, 0);         // but the click was held back
    QTRY_COMPARE(probe.presses, 1);       // and is delivered afterwards
}

void TestServices::httpReadFromWorkerThread()
{
    TestServer server;
    server.server().Get(
        "/x", [](const httplib::Request &, httplib::Response &r) { r.set_content("x", "text/plain"); });
    server.start();
    QtServices services(m_config);
    QByteArray body;
    // The GUI thread sits in join() and runs no event loop meanwhile, so the read must finish
    // without its help. The worker alone writes body, and it is read only after the join.
    std::thread worker([&] { body = services.httpRead(QString::fromStdString(server.url("/x"))); });
    worker.join();
    QCOMPARE(body, QByteArray("x"));
}

void TestServices::openAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("opened");
    QTest::addColumn<QString>("seen");

    QTest::newRow("https") << u"https://www.qt.io/download"_s << true << u"https://www.qt.io/download"_s;
    // The scheme comes out in lower case, while the rest of the address is kept.
    QTest::newRow("http, upper-case scheme")
        << u"HTTP://example.com/a?b=1"_s << true << u"http://example.com/a?b=1"_s;
    // Each Chinese character becomes its three UTF-8 bytes, 原 giving %E5%8E%9F, and the blank
    // becomes %20.
    QTest::newRow("blank and Chinese encoded")
        << u"https://example.com/search?q=原神 图片"_s << true
        << u"https://example.com/search?q=%E5%8E%9F%E7%A5%9E%20%E5%9B%BE%E7%89%87"_s;
    QTest::newRow("file refused") << u"file:///etc/passwd"_s << false << QString();
    QTest::newRow("javascript refused") << u"javascript:alert(1)"_s << false << QString();
    QTest::newRow("ftp refused") << u"ftp://example.com/x"_s << false << QString();
    // By URL syntax the drive letter reads as a scheme named "c", which is not a web scheme.
    QTest::newRow("program refused") << u"C:\\Windows\\notepad.exe"_s << false << QString();
    // The scheme alone would pass; the address is turned down for lack of a host.
    QTest::newRow("no host refused") << u"https:///path"_s << false << QString();
    QTest::newRow("empty refused") << QString() << false << QString();
}

void TestServices::openAddress()
{
    QFETCH(QString, address);
    QFETCH(bool, opened);
    QFETCH(QString, seen);
    // The rows share one receiver, so addresses from an earlier row are dropped first.
    m_browser.opened.clear();
    QtServices services(m_config);
    // Expected only in the refused rows, since an announced message that does not come fails the
    // test.
    if (!opened)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^open address refused"_s));
    QCOMPARE(services.openAddress(address), opened);
    if (opened) {
        QCOMPARE(m_browser.opened.size(), 1);
        // The encoded form is compared because a decoded one would hide whether blanks and Chinese
        // characters were escaped.
        QCOMPARE(QString::fromLatin1(m_browser.opened.first().toEncoded()), seen);
    } else {
        QVERIFY(m_browser.opened.isEmpty());
    }
}

void TestServices::files()
{
    QtServices services(m_config);
    const QString path = m_dir.filePath(u"壁纸 1.jpg"_s);
    QVERIFY(!services.fileExists(path));
    QVERIFY(services.writeFile(path, QByteArray("long first content")));
    QVERIFY(services.fileExists(path));
    // Five bytes over eighteen: without truncation the file would read "shortfirst content".
    QVERIFY(services.writeFile(path, QByteArray("short")));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("short"));
    file.close();
    // No hidden or system attribute here: nothing changes, nothing fails.
    QVERIFY(services.setFileAttributes(path, 6));
    QVERIFY(services.fileExists(path));
    QVERIFY(services.deleteFile(path));
    QVERIFY(!services.fileExists(path));
    // Deleting a file that is already gone reports failure.
    QVERIFY(!services.deleteFile(path));
    QVERIFY(!services.fileExists(QString()));
    // Parent folders are not created for the caller, so the write fails.
    QVERIFY(!services.writeFile(m_dir.filePath(u"no/dir/x"_s), QByteArray("x")));
}

void TestServices::iniAndRegistry()
{
    QtServices services(m_config);
    const QString ini = m_dir.filePath(u"Music configuration.ini"_s);
    QVERIFY(services.writeIni(ini, u"Music configuration"_s, u"configuration"_s, u"1"_s));
    // Read back with other capitals than written: section and key names ignore case.
    QCOMPARE(services.readIni(ini, u"music configuration"_s, u"Configuration"_s), u"1"_s);

    const QString key = u"Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\"_s;
    // The text after the last backslash is the value name and the rest is the key: here "launcher"
    // under FEATURE_BROWSER_EMULATION, as the lookups below show.
    QVERIFY(services.writeRegistryDword(RegistryRoot::CurrentUser,
                                        key + u"FEATURE_BROWSER_EMULATION\\launcher"_s, 11001));
    QVERIFY(services.writeRegistryString(RegistryRoot::CurrentUser, key + u"Text\\name"_s, u"value"_s));
    // Without a backslash there is no key to split off, and the write is refused.
    QVERIFY(!services.writeRegistryDword(RegistryRoot::CurrentUser, u"no-backslash"_s, 1));
    QCOMPARE(services.registry().filePath(), m_dir.filePath(u"registry.reg"_s));
    // A second store on the same file shows that the values reached the disk. The lookup of "text"
    // and "NAME" also shows that key and value names ignore case.
    RegistryStore store(m_dir.filePath(u"registry.reg"_s));
    QCOMPARE(store.value(key + u"FEATURE_BROWSER_EMULATION"_s, u"launcher"_s)->toUInt(), 11001u);
    QCOMPARE(store.value(key + u"text"_s, u"NAME"_s)->toString(), u"value"_s);
}

void TestServices::clipboard()
{
    QtServices services(m_config);
    services.setClipboardText(u"QQ号 10001"_s);
    QCOMPARE(QGuiApplication::clipboard()->text(), u"QQ号 10001"_s);
}

void TestServices::desktopFolder()
{
    const QByteArray home = qgetenv("HOME");
    const QByteArray configHome = qgetenv("XDG_CONFIG_HOME");
    const QString fakeHome = m_dir.filePath(u"home"_s);
    QVERIFY(QDir().mkpath(fakeHome));
    qputenv("HOME", QFile::encodeName(fakeHome));
    // Qt on Linux looks for user-dirs.dirs under this folder, and the real one could name another
    // desktop. The made-up home has no such file, so the desktop is its Desktop folder.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(fakeHome + u"/.config"_s));
    QtServices services(m_config);
    const QString withoutDesktop = services.desktopFolder();
    QVERIFY(QDir().mkpath(fakeHome + u"/Desktop"_s));
    const QString withDesktop = services.desktopFolder();
    // Restored before the comparisons, because a failing one leaves the function at once and later
    // tests would run with the wrong home.
    qputenv("HOME", home);
    // A null value means the variable was not set at all, which differs from being set to an empty
    // string.
    if (configHome.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", configHome);
    QCOMPARE(withoutDesktop, QString());
    // The path ends with a slash, so a file name can be appended directly; a desktop that does not
    // exist gives an empty string.
    QCOMPARE(withDesktop, fakeHome + u"/Desktop/"_s);
}

void TestServices::random()
{
    QtServices services(m_config);
    // With 2000 even draws from five numbers, the chance of missing one is negligible, so the set
    // must reach size 5.
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        const int n = services.randomNumber(3, 7);
        QVERIFY(n >= 3 && n <= 7);
        seen.insert(n);
    }
    QCOMPARE(seen.size(), size_t(5)); // both ends of the closed range come out
    QCOMPARE(services.randomNumber(4, 4), 4);
    // Bounds in the wrong order are accepted and still limit the result.
    const int swapped = services.randomNumber(9, 8);
    QVERIFY(swapped == 8 || swapped == 9);
    // From INT_MIN to INT_MAX there are 2^32 values, one more than a 32-bit unsigned number can
    // hold.
    QVERIFY(services.randomNumber(INT_MIN, INT_MAX) >= INT_MIN); // the full range does not overflow

    // Seeds taken in quick succession differ (the counter), so do their sequences.
    auto draw = [&] {
        // Each draw seeds anew. With four numbers from a billion and one values, equal lists by
        // chance are practically ruled out.
        services.seedRandom();
        QList<int> numbers;
        for (int i = 0; i < 4; ++i)
            numbers.append(services.randomNumber(0, 1000000000));
        return numbers;
    };
    const QList<int> first = draw();
    const QList<int> second = draw();
    QVERIFY(first != second);
}

void TestServices::programPlaces()
{
    QtServices services(m_config);
    QCOMPARE(services.programFileName(), u"test_services"_s);
    const QString dir = services.runDirectory();
    // Unlike the desktop folder, this path has no slash at its end, so one is added when joining a
    // file name.
    QVERIFY(!dir.endsWith(u'/'));
    QVERIFY(QFileInfo(dir + u'/' + services.programFileName()).isExecutable());
    const QString before = services.currentDirectory();
    QVERIFY(QDir::setCurrent(m_dir.path()));
    // Canonical paths are compared because the temporary folder may be reached through a symbolic
    // link.
    QCOMPARE(QFileInfo(services.currentDirectory()).canonicalFilePath(),
             QFileInfo(m_dir.path()).canonicalFilePath());
    // The working directory belongs to the whole process, so it is set back for the tests that
    // follow.
    QVERIFY(QDir::setCurrent(before));
    QCOMPARE(services.currentProcessId(), QCoreApplication::applicationPid());
}

void TestServices::delayProcessesEvents()
{
    QtServices services(m_config);
    bool fired = false;
    // A zero timer fires only when events are processed, so the flag shows that delay() runs the
    // event loop and does not just sleep.
    QTimer::singleShot(0, this, [&] { fired = true; });
    services.delay(100);
    QVERIFY(fired);
    bool posted = false;
    // The queued call stays in this thread's event queue until processEvents() takes it out.
    QMetaObject::invokeMethod(
        this, [&] { posted = true; }, Qt::QueuedConnection);
    services.processEvents();
    QVERIFY(posted);
}

void TestServices::runProgram()
{
    QtServices services(m_config);
    const QString marker = m_dir.filePath(u"ran"_s);
    // The shell gives the argument after the script the name $0, so the marker path arrives as one
    // separate argument and needs no escaping inside the script.
    QVERIFY(services.runProgram(u"/bin/sh"_s, {u"-c"_s, u"echo started > \"$0\""_s, marker}));
    // The program runs on its own, so the result is polled. The size is checked, not mere
    // existence, because the shell creates the file before echo writes to it.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(marker).size() > 0, 20000);
    QVERIFY(!services.runProgram(m_dir.filePath(u"no-such-program"_s), {}));
}

void TestServices::playSound()
{
    // A tenth of a second of silence, 8 kHz mono 8-bit.
    QByteArray wav("RIFF");
    const quint32 samples = 800;
    auto put32 = [&wav](quint32 v) {
        // WAV numbers are little-endian: the lowest byte goes first.
        for (int i = 0; i < 4; ++i)
            wav += char((v >> (8 * i)) & 0xFF);
    };
    auto put16 = [&wav](quint16 v) {
        wav += char(v & 0xFF);
        wav += char(v >> 8);
    };
    // The RIFF size counts everything after its own field: 36 bytes of remaining header plus 800
    // samples make 836.
    put32(36 + samples);
    wav += "WAVEfmt ";
    put32(16);
    put16(1);
    put16(1);
    // The sample rate is followed by the bytes per second, the same 8000 here because one mono
    // 8-bit sample is one byte.
    put32(8000);
    put32(8000);
    put16(1);
    put16(8);
    wav += "data";
    put32(samples);
    // Samples of 8 bits are unsigned in WAV, so silence is the middle value 0x80, not zero.
    wav += QByteArray(int(samples), char(0x80));

    const QByteArray oldTemp = qgetenv("TMPDIR");
    const QString temp = m_dir.filePath(u"tmp"_s);
    QVERIFY(QDir().mkpath(temp));
    // Set before the sound is played, so that the temporary sound file lands in a folder of its
    // own where it can be listed and counted.
    qputenv("TMPDIR", QFile::encodeName(temp));
    QStringList during;
    {
        // The inner block ends the life of the services before the last check, which expects the
        // sound file to be gone with them.
        QtServices services(m_config);
        services.playSound(QByteArray()); // nothing to play: nothing happens
        // The multimedia library is loaded with the first real sound, not before.
        QVERIFY(!soundModuleLoaded());
        services.playSound(wav);
        QVERIFY(soundModuleLoaded());
        services.delay(50);
        // Listed while the services still exist, since the file does not outlive them.
        during = QDir(temp).entryList(QDir::Files);
        // The sound file holds exactly the bytes given, whether or not there is a device.
        QCOMPARE(during.size(), 1);
        QFile file(temp + u'/' + during.first());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), wav);
    }
    if (oldTemp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", oldTemp);
    // Nothing is left behind once the services are gone.
    QCOMPARE(QDir(temp).entryList(QDir::Files), QStringList());
}

void TestServices::messageBox_data()
{
    // The enum values are carried as int and cast back in the test.
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("press");
    QTest::addColumn<int>("answer");

    QTest::newRow("yes") << int(MessageButtons::YesNo) << int(QMessageBox::Yes) << int(AnswerYes);
    QTest::newRow("no") << int(MessageButtons::YesNo) << int(QMessageBox::No) << int(AnswerNo);
    QTest::newRow("ok") << int(MessageButtons::Ok) << int(QMessageBox::Ok) << int(AnswerOk);
}

void TestServices::messageBox()
{
    QFETCH(int, buttons);
    QFETCH(int, press);
    QFETCH(int, answer);
    QtServices services(m_config);
    QWidget owner;
    owner.show();
    QWidget *seenOwner = nullptr;
    // Set up first, because messageBox() returns only once a button has been pressed.
    answerBox(QMessageBox::StandardButton(press), &seenOwner);
    QCOMPARE(services.messageBox(u"确定要退出吗？"_s, MessageButtons(buttons), u"提示"_s, &owner), answer);
    QCOMPARE(seenOwner, &owner);
}

void TestServices::timedMessageBox()
{
    QtServices services(m_config);
    QWidget owner;
    owner.show();
    // A window handle here is the address of the widget, carried as an integer.
    const auto handle = reinterpret_cast<WindowHandle>(&owner);

    // Nobody answers: the box closes itself.
    QCOMPARE(services.timedMessageBox(handle, u"已复制"_s, u"友情提醒"_s, 0, 50), QtServices::TimedOut);

    QWidget *seenOwner = nullptr;
    answerBox(QMessageBox::Ok, &seenOwner);
    // The limit of ten minutes is far beyond the 10 ms polling, so this answer comes from the
    // click and not from the timeout.
    QCOMPARE(services.timedMessageBox(handle, u"已复制"_s, u"友情提醒"_s, 0, 600000), int(AnswerOk));
    QCOMPARE(seenOwner, &owner);

    answerBox(QMessageBox::No);
    // With these flags the box must offer No, otherwise the helper would find no button to press.
    QCOMPARE(services.timedMessageBox(0, u"?"_s, u"t"_s, 4 | 0x20, 600000), int(AnswerNo));

    // A handle that is no window (any more) gives a box without owner.
    seenOwner = &owner;
    // seenOwner was first set to a real widget, so the null seen afterwards was written by the
    // helper. The handle, one byte past the widget's address, matches no window, so it has to be
    // looked up and not simply used as a pointer.
    answerBox(QMessageBox::Ok, &seenOwner);
    QCOMPARE(services.timedMessageBox(handle + 1, u"x"_s, u"t"_s, 0, 600000), int(AnswerOk));
    QCOMPARE(seenOwner, nullptr);
}

void TestServices::findProcessWindow_data()
{
    // An absent optional means that this property is not compared.
    QTest::addColumn<std::optional<QString>>("title");
    QTest::addColumn<std::optional<QString>>("className");
    QTest::addColumn<bool>("visibleOnly");
    QTest::addColumn<int>("limit");
    QTest::addColumn<bool>("otherProcess");
    QTest::addColumn<QString>("expected"); // objectName, or empty for none

    const std::optional<QString> none;
    QTest::newRow("title fragment") << std::optional(u"设置"_s) << none << true << 1000 << false
                                    << u"settings"_s;
    QTest::newRow("class fragment") << none << std::optional(u"MainWin"_s) << true << 1000 << false
                                    << u"main"_s;
    // The fragment 置窗 comes from the middle of 设置窗口, so a match may begin anywhere in the text.
    QTest::newRow("both match") << std::optional(u"置窗"_s) << std::optional(u"Dialog"_s) << true << 1000
                                << false << u"settings"_s;
    // The main window has the title and the settings dialog has the class; one window must satisfy
    // both, so nothing is found.
    QTest::newRow("both given, one differs")
        << std::optional(u"主窗口"_s) << std::optional(u"QDialog"_s) << true << 1000 << false << QString();
    QTest::newRow("case-sensitive") << none << std::optional(u"qdialog"_s) << true << 1000 << false
                                    << QString();
    QTest::newRow("hidden skipped") << std::optional(u"隐藏"_s) << none << true << 1000 << false << QString();
    QTest::newRow("hidden found when asked")
        << std::optional(u"隐藏"_s) << none << false << 1000 << false << u"hidden"_s;
    QTest::newRow("owned window skipped")
        << std::optional(u"子窗口"_s) << none << true << 1000 << false << QString();
    // No title matches, so the call must return when the windows run out and not wait for the
    // limit.
    QTest::newRow("negative limit: a year, ends with the list")
        << std::optional(u"没有这个"_s) << none << true << -1 << false << QString();
    QTest::newRow("negative limit still finds")
        << std::optional(u"设置"_s) << none << true << -5 << false << u"settings"_s;
    QTest::newRow("zero limit finds nothing")
        << std::optional(u"设置"_s) << none << true << 0 << false << QString();
    QTest::newRow("other process") << std::optional(u"设置"_s) << none << true << -1 << true << QString();
}

void TestServices::findProcessWindow()
{
    QFETCH(std::optional<QString>, title);
    QFETCH(std::optional<QString>, className);
    QFETCH(bool, visibleOnly);
    QFETCH(int, limit);
    QFETCH(bool, otherProcess);
    QFETCH(QString, expected);

    QMainWindow main;
    main.setObjectName(u"main"_s);
    main.setWindowTitle(u"主窗口"_s);
    main.show();
    QDialog settings;
    settings.setObjectName(u"settings"_s);
    settings.setWindowTitle(u"设置窗口"_s);
    settings.show();
    // Never shown, so it can be found only when visibleOnly is false.
    QFrame hidden;
    hidden.setObjectName(u"hidden"_s);
    hidden.setWindowTitle(u"隐藏的菜单"_s);
    // Visible and a window of its own, so only its parent can be the reason for skipping it. It is
    // declared after main and thus destroyed first; otherwise main would try to delete an object
    // on the stack.
    QDialog owned(&main);
    owned.setObjectName(u"owned"_s);
    owned.setWindowTitle(u"子窗口"_s);
    owned.show();
    QVERIFY(owned.isWindow() && owned.isVisible());

    QtServices services(m_config);
    WindowSearch search;
    // One more than the own process number, so no window made here belongs to the process searched
    // for.
    search.processId = services.currentProcessId() + (otherProcess ? 1 : 0);
    search.titleFragment = title;
    search.classFragment = className;
    search.visibleOnly = visibleOnly;
    search.timeLimitMs = limit;
    const WindowHandle found = services.findProcessWindow(search);
    if (expected.isEmpty()) {
        QCOMPARE(found, WindowHandle(0));
    } else {
        QVERIFY(found != 0);
        // Identified by object name, which is not part of the search, so the check does not depend
        // on the text being matched.
        QCOMPARE(reinterpret_cast<QWidget *>(found)->objectName(), expected);
    }
}

void TestServices::endProgramOnGuiThread()
{
    QtServices services(m_config);
    QThread *ranOn = nullptr;
    registerExitRoutine([&] { ranOn = QThread::currentThread(); });
    // Called from a timer so that exec() is already running; an exit requested before the loop
    // starts has no effect on it.
    QTimer::singleShot(0, this, [&] { services.endProgram(7); });
    // A guard so a fault ends this loop rather than the test run.
    QTimer::singleShot(60000, this, [] { QCoreApplication::exit(-1); });
    QCOMPARE(QCoreApplication::exec(), 7);
    QCOMPARE(ranOn, QThread::currentThread());
}

void TestServices::endProgramFromWorker()
{
    QtServices services(m_config);
    QThread *gui = QThread::currentThread();
    QThread *ranOn = nullptr;
    // Atomic because the worker writes it while the GUI thread may be reading it in the exit
    // routine.
    std::atomic<bool> workerReturned{false};
    bool returnedBeforeRoutine = false;
    registerExitRoutine([&] {
        ranOn = QThread::currentThread();
        // Takes the worker's state at the moment the routine runs: false means that endProgram(42)
        // has not returned yet.
        returnedBeforeRoutine = workerReturned;
    });
    std::thread worker([&] {
        services.endProgram(42);
        workerReturned = true;
    });
    QTimer::singleShot(60000, this, [] { QCoreApplication::exit(-1); });
    // The loop must run before the join: endProgram() in the worker waits for this thread, so
    // joining first would leave both waiting for each other.
    const int code = QCoreApplication::exec();
    // Needed before workerReturned is checked, as the worker may set it only after exec() has
    // returned.
    worker.join();
    QCOMPARE(code, 42);
    QCOMPARE(ranOn, gui);
    QVERIFY(!returnedBeforeRoutine); // the worker waited for the GUI thread
    QVERIFY(workerReturned);
}

// Creates a full QApplication, which the windows, message boxes and clipboard used here require.
QTEST_MAIN(TestServices)
#include "test_services.moc"
