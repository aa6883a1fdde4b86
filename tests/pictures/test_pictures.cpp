/*
 * Opens the picture windows against a local HTTPS server and compares geometry, the exact request
 * line, the bytes kept in the picture box and the files saved from it. One server lives for the
 * whole run, while the temporary directory and the request log start fresh for every data row. A
 * test sets the server's answers, builds an Env whose TOML points at that server, creates a window
 * through track(), calls load(false) and clicks buttons. The server's log is read straight after a
 * load or click, so the tests count on both returning only once the fetch is over.
 */
#include "core/config.h"
#include "core/registrystore.h"
#include "frame/app.h"
#include "frame/modules.h"
#include "frame/toolids.h"
#include "pictures/cards.h"
#include "pictures/memes.h"
#include "pictures/picturefetch.h"
#include "pictures/videopage.h"
#include "pictures/viewers.h"
#include "platform/qtservices.h"
#include "toolkit/form.h"
#include "toolkit/widgets.h"
#include "videoparse/videoparsewindow.h"

#include "pictureserver.h"
#include "recordingservices.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <memory>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace launcher;
using namespace Qt::StringLiterals;

// A style button's id as a column of a test's data table.
Q_DECLARE_METATYPE(launcher::ControlId<launcher::ButtonEx>)

namespace {

// The macro has to expand to a string literal, because it is joined to "/tls" by the preprocessor.
// Both ends use this folder: the server takes its certificate from it, and baseToml() names its
// ca.pem for the client.
const QString certDir = QStringLiteral(LAUNCHER_TEST_FIXTURES "/tls");

// The real services; only what would leave the machine or end the process is
// replaced, plus the desktop and program name, which the tests point elsewhere.
using TestServices = launcher::test::RecordingServices;

// Configuration, services and program, living as long as one test needs them.
struct Env
{
    // The initialisers follow the declaration order of the members below, which is the order C++
    // uses whatever is written here. The services and the program are both built from the finished
    // configuration.
    Env(const QByteArray &toml) : config(makeConfig(toml)), services(config), app(services, config) {}

    // Static because it runs while the first member is still being initialised, when no other part
    // of Env exists yet.
    static Config makeConfig(const QByteArray &toml)
    {
        QStringList errors;
        // Parse errors are printed but do not end the test. It goes on with whatever configuration
        // was returned, so a mistake in a test's TOML shows up as a warning followed by a failing
        // comparison.
        Config config = Config::fromText(toml, u"test"_s, &errors);
        if (!errors.isEmpty())
            qWarning() << errors;
        return config;
    }

    // Keep this first: moving it below the other two would hand them an unconstructed
    // configuration. Destruction runs the other way, so the program goes before the services and
    // the configuration goes last.
    Config config;
    TestServices services;
    App app;
};

// Makes a quoted TOML string: a"b\c becomes "a\"b\\c". Needed for paths and hosts that go into the
// configuration text. Characters are encoded one UTF-16 unit at a time and control characters are
// not escaped, so pass only text without surrogate pairs or line breaks.
QByteArray tomlString(const QString &text)
{
    QByteArray out = "\"";
    for (QChar c : text) {
        if (c == u'"' || c == u'\\')
            out += '\\';
        out += QString(c).toUtf8();
    }
    return out + '"';
}

// Encodes a square of one colour in memory, with format being the name of a Qt image writer such
// as "PNG". Tests use different colours to get different bytes, so that they can tell which answer
// a box holds. The result of save() is not looked at; a format Qt cannot write gives an empty
// array.
QByteArray picture(const char *format, QColor colour, int size = 8)
{
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// The smallest GIF: one transparent pixel.
const QByteArray gifBytes =
    QByteArray::fromHex("47494638396101000100800000000000ffffff21f90401000000002c00000000"
                        "010001000002024401003b");

// Gives the form in which typed text is expected in a request: UTF-8 with everything
// percent-encoded except letters, digits and "-._~". For example 小 is the bytes E5 B0 8F and
// becomes %E5%B0%8F.
QByteArray enc(const QString &text)
{
    return text.toUtf8().toPercentEncoding();
}

// Frees windows that were closed (their deletion is deferred).
void flushDeletes()
{
    // The event type has to be named: an ordinary processEvents() call leaves deferred deletions
    // for the return to the event loop, and a test function does not return there between its
    // checks. The null receiver covers all objects of this thread.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A local port that was free a moment ago and that nobody listens on.
int freePort()
{
    // Lets the kernel choose the port, reads it back and closes the socket again. Nothing reserves
    // the number afterwards, so it should be used at once. Returns -1 when a step fails.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    // The braces zero the structure, which leaves sin_port at 0, and binding to port 0 is the
    // request for any free port.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = -1;
    // bind() does not write the chosen port into the structure it was given, so getsockname() has
    // to fetch it. The port comes in network byte order, hence ntohs().
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

// The control's rectangle in the coordinates of window, which must be one of its ancestors.
// geometry() would be relative to the direct parent: the card window's name box sits on a picture
// box at (0, 29), so its top is 545 there but 574 in the window.
QRect inWindow(QWidget *control, QWidget *window)
{
    return QRect(control->mapTo(window, QPoint(0, 0)), control->size());
}

} // namespace

// Qt Test runs the private slots in the order they are declared and calls a slot once for each row
// of its matching _data slot. init() and cleanup() surround each such call, so a row can rely on
// an empty log and an empty directory, whatever the row before it did.
class TestPictures : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void viewer_data();
    void viewer();
    void toolsAreRegisteredAndOpenAfresh();
    void refreshAsksAgainAndReplacesBytes();
    void answersAreKeptAndSavedByteForByte_data();
    void answersAreKeptAndSavedByteForByte();
    void unreachableServiceLeavesBoxEmpty();
    void closedWhileWaitingForAnswer();
    void saveNamesAndPlaces();
    void saveOverwritesAndTruncates();
    void cardLayout();
    void cardOpeningUsesConfiguredDefaults();
    void cardStyles_data();
    void cardStyles();
    void typedTextOnTheWire_data();
    void typedTextOnTheWire();
    void memeWindow();
    void emulationSelector_data();
    void emulationSelector();
    void videoPageWritesFeaturesUnderEachProgramName();
    void videoPageButtons();
    void missingHostShowsHintAndAsksNothing();
    void toolWindowsHoldTheirControls_data();
    void toolWindowsHoldTheirControls();
    void inputLabelsAreReadable_data();
    void inputLabelsAreReadable();
    void controlNames_data();
    void controlNames();

private:
    // Valid only between init() and cleanup(), because it reads both the running server and the
    // current temporary directory.
    QByteArray baseToml() const;
    // Created in initTestCase() and shared by all tests. Its answers are not cleared between rows;
    // setAnswers() replaces the list for one path and starts its turn from the beginning.
    std::unique_ptr<PictureServer> m_server;
    // Replaced for each row, so saved pictures and the registry file of one row cannot be counted
    // in the next.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Guarded pointers, because many windows are closed and freed by the test itself. Such an
    // entry has turned null by the time cleanup() reaches it, and deleting null does nothing; a
    // plain pointer would be deleted twice.
    QList<QPointer<Form>> m_forms;
    // Registers a window for cleanup() and hands the same pointer back, so a constructor call can
    // be wrapped in it. A failing QVERIFY or QCOMPARE returns from the test function at once, and
    // this list is then what still frees the window.
    Form *track(Form *form)
    {
        m_forms << form;
        return form;
    }
};

void TestPictures::initTestCase()
{
    // The server starts only if its certificate and key could be used. When the check below fails,
    // Qt Test skips the test functions, so none of them runs into a missing server.
    m_server = std::make_unique<PictureServer>(certDir);
    QVERIFY2(m_server->isListening(), "the local HTTPS server did not start");
}

// Runs before each data row. Clearing the log makes the request counts in the tests start from
// zero, and checking the directory here keeps a row from running without a place to save to.
void TestPictures::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_server->clearLog();
}

// Runs after failed rows too. Windows still open are deleted first, then deletions that closed
// windows had only scheduled are carried out, and the directory is removed last.
void TestPictures::cleanup()
{
    for (const QPointer<Form> &form : std::as_const(m_forms))
        delete form.data();
    m_forms.clear();
    flushDeletes();
    m_dir.reset();
}

QByteArray TestPictures::baseToml() const
{
    return "[api]\nhost_a = " + tomlString(m_server->hostA()) +
           "\nhost_b = " + tomlString(m_server->hostB()) +
           "\n[http]\nca_file = " + tomlString(certDir + u"/ca.pem"_s) +
           "\nconnect_timeout_ms = 20000\ntotal_timeout_ms = 60000\n[registry]\nfile = " +
           tomlString(m_dir->filePath(u"registry.reg"_s)) + "\n";
}

void TestPictures::viewer_data()
{
    // The client size follows from the other columns. In row 0 the designed window is 601×626, but
    // the close button ends at 498 + 106 = 604 and the buttons end at 600 + 27 = 627, so the
    // client area is 604×627. When a rectangle is changed, the client column has to be worked out
    // again.
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("frame");
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QSize>("client");
    QTest::addColumn<QRect>("picture");
    QTest::addColumn<QRect>("refresh");
    QTest::addColumn<QRect>("save");
    QTest::addColumn<QRect>("close");
    QTest::addColumn<QChar>("host");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("hides");
    QTest::addColumn<QString>("title");

    // window: the designed size; client: the area the window shows, grown to hold
    // the controls that reach past the designed size.
    const auto row = [](int i, const QString &frame, QSize window, QSize client, QRect pic, QRect r, QRect s,
                        QRect c, QChar host, const QString &path, bool hides,
                        const QString &title = u"图片"_s) {
        // The values must be streamed in the order of the addColumn() calls above. The index is
        // part of the row name because some viewers share a frame name.
        QTest::addRow("%d %s", i, qPrintable(path))
            << i << frame << window << client << pic << r << s << c << host << path << hides << title;
    };
    // clang-format off
    row(0, u"澜茉汀图片"_s, {601, 626}, {604, 627}, {0, 0, 600, 600}, {0, 600, 250, 27}, {248, 600, 250, 27}, {498, 600, 106, 27}, u'A', u"/api/mao.php"_s, false);
    // The picture starts 8 pixels above the window, so its expected place is (1, 0) with a height
    // of 592. The close button starts 2 pixels lower than the others and sets the client height:
    // 594 + 30 = 624. This is the one row with an empty title.
    row(1, u"原神图片"_s, {801, 621}, {801, 624}, {1, -8, 800, 600}, {0, 592, 350, 30}, {349, 592, 350, 30}, {698, 594, 102, 30}, u'A', u"/api/ys.php"_s, false, QString());
    // Rows 2, 3 and 4 share the frame name JK. The index and the path tell them apart.
    row(2, u"JK"_s, {600, 800}, {603, 803}, {0, 32, 600, 744}, {0, 776, 250, 27}, {248, 776, 250, 27}, {497, 776, 106, 27}, u'A', u"/api/jk.php"_s, false);
    // The refresh button is designed at x = -3 with a width of 250, so the part inside the window
    // is expected at x = 0 with a width of 247. toolsAreRegisteredAndOpenAfresh() relies on this
    // row being one that hides its window on closing.
    row(3, u"JK"_s, {600, 800}, {600, 801}, {0, 31, 600, 744}, {-3, 774, 250, 27}, {245, 774, 250, 27}, {470, 774, 106, 27}, u'A', u"/api/hs.php"_s, true);
    row(4, u"JK"_s, {900, 800}, {900, 801}, {0, 31, 900, 744}, {1, 774, 400, 27}, {400, 774, 400, 27}, {799, 774, 100, 27}, u'A', u"/api/comic.php"_s, true);
    row(5, u"自适应二次元"_s, {900, 800}, {900, 802}, {0, 32, 900, 744}, {1, 775, 400, 27}, {400, 775, 400, 27}, {799, 775, 100, 27}, u'A', u"/api/comic3.php"_s, false);
    row(6, u"PE二次元图"_s, {900, 800}, {900, 802}, {0, 32, 900, 744}, {1, 775, 400, 27}, {400, 775, 400, 27}, {799, 775, 100, 27}, u'A', u"/api/comic2.php"_s, false);
    row(7, u"买家秀"_s, {600, 800}, {602, 800}, {0, 28, 600, 744}, {0, 772, 250, 27}, {248, 772, 250, 27}, {496, 772, 106, 27}, u'A', u"/api/tbmjx.php"_s, true);
    row(8, u"随机小姐姐"_s, {600, 800}, {603, 803}, {0, 32, 600, 744}, {0, 776, 250, 27}, {248, 776, 250, 27}, {497, 776, 106, 27}, u'A', u"/api/ksxjj.php"_s, true);
    row(9, u"mc酱动漫"_s, {600, 655}, {603, 657}, {0, 31, 600, 600}, {0, 630, 250, 27}, {248, 630, 250, 27}, {497, 630, 106, 27}, u'A', u"/api/mcapi.php"_s, true);
    row(10, u"随机头像"_s, {600, 655}, {604, 655}, {1, 29, 600, 600}, {1, 628, 250, 27}, {249, 628, 250, 27}, {498, 628, 106, 27}, u'A', u"/api/sjtx.php"_s, false);
    // Overhangs on both sides: the picture at x = -1 is expected to be cut to 899 wide, while the
    // close button reaches 797 + 106 = 903 and widens the client area to that.
    row(11, u"美女图片1"_s, {900, 655}, {903, 657}, {-1, 31, 900, 600}, {-1, 630, 400, 27}, {398, 630, 400, 27}, {797, 630, 106, 27}, u'A', u"/api/pcmv.php"_s, false);
    row(12, u"美女图片2"_s, {500, 655}, {500, 655}, {0, 29, 500, 600}, {0, 628, 200, 27}, {200, 628, 200, 27}, {400, 628, 100, 27}, u'A', u"/api/sjmv.php"_s, false);
    row(13, u"美女图片2"_s, {900, 655}, {900, 655}, {0, 29, 900, 600}, {0, 628, 400, 27}, {400, 628, 400, 27}, {800, 628, 100, 27}, u'A', u"/api/meinv.php"_s, false);
    row(14, u"随机妹子"_s, {600, 800}, {600, 800}, {0, 29, 600, 744}, {0, 773, 250, 27}, {250, 773, 250, 27}, {500, 773, 100, 27}, u'A', u"/api/meizi.php"_s, false);
    // The one row on host B. missingHostShowsHintAndAsksNothing() uses this index to cover that
    // setting.
    row(15, u"早安晚安图片生成"_s, {600, 800}, {600, 801}, {0, 30, 600, 744}, {0, 774, 250, 27}, {250, 774, 250, 27}, {500, 774, 100, 27}, u'B', u"/API/image-zw/api.php"_s, false);
    // clang-format on
}

// Layout, first load and close step of each member, against the table above.
void TestPictures::viewer()
{
    QFETCH(int, index);
    QFETCH(QString, frame);
    QFETCH(QSize, window);
    QFETCH(QSize, client);
    QFETCH(QRect, picture);
    QFETCH(QRect, refresh);
    QFETCH(QRect, save);
    QFETCH(QRect, close);
    QFETCH(QChar, host);
    QFETCH(QString, path);
    QFETCH(bool, hides);
    QFETCH(QString, title);

    Env env(baseToml());
    // The hue runs from 0 for index 0 to 300 for index 15, below the limit of 359, so each viewer
    // gets a picture of its own colour. The leading :: is needed because the QRect fetched above
    // is also called picture and hides the function.
    const QByteArray served = ::picture("PNG", QColor::fromHsv(index * 20, 200, 200));
    m_server->setAnswers(path.toUtf8(), {served});

    auto *viewer = new ViewerWindow(env.app, index, nullptr);
    QPointer<Form> form = track(viewer);
    // The members used here are pointers to the window's controls, so they must not be touched
    // once the window has been freed near the end of the test.
    const ViewerControls c = viewer->controls();
    QCOMPARE(form->objectName(), frame);
    // Grown by a few pixels at most (four), never shrunk.
    QCOMPARE(form->size(), client);
    QVERIFY(client.width() >= window.width() && client.width() - window.width() <= 4);
    QVERIFY(client.height() >= window.height() && client.height() - window.height() <= 4);
    // Controls keep their designed places; one that starts before the window's left
    // or top edge starts at it.
    const QRect clientRect(QPoint(0, 0), client);
    auto *frameControl = c.frame;
    QCOMPARE(frameControl->objectName(), frame);
    QCOMPARE(frameControl->title(), title);
    QCOMPARE(form->windowTitle(), title);
    QVERIFY(frameControl->flag());
    QVERIFY(!(form->windowFlags() & Qt::FramelessWindowHint));

    auto *box = c.picture;
    // Table rectangles are the designed ones, so they are cut to the client area before comparing.
    // Row 1 turns (1, -8, 800, 600) into (1, 0, 800, 592).
    QCOMPARE(box->geometry(), picture.intersected(clientRect));
    const QList<std::tuple<ButtonEx *, QRect, QString>> buttons = {
        {c.refresh, refresh, u"刷新图片"_s},
        {c.save, save, u"下载图片"_s},
        {c.close, close, u"关闭"_s},
    };
    for (const auto &[button, rect, caption] : buttons) {
        QCOMPARE(button->parentWidget(), form.data());
        QCOMPARE(button->geometry(), rect.intersected(clientRect));
        QCOMPARE(button->text(), caption);
    }
    // Building the window must not ask the service. The first request belongs to load().
    QVERIFY(m_server->requests().isEmpty());

    form->load(false);
    const QList<LoggedRequest> log = m_server->requests();
    QCOMPARE(log.size(), 1);
    QCOMPARE(QString::fromUtf8(log[0].target), path);
    QCOMPARE(log[0].host, (host == u'A' ? m_server->hostA() : m_server->hostB()).toUtf8());
    QCOMPARE(box->picture(), served);
    QVERIFY(box->hasImage());
    QCOMPARE(box->displayMode(), 1);
    QVERIFY(form->isVisible());

    // Both start as true so that a signal that never comes fails the test in either kind of row: a
    // hiding viewer is expected to end invisible, and the others are expected to end with the flag
    // cleared. The values are taken inside the signal because the controls are gone after the
    // flush.
    bool flagAtEnd = true;
    bool visibleAtEnd = true;
    connect(form.data(), &Form::willBeDestroyed, this, [&] {
        flagAtEnd = frameControl->flag();
        visibleAtEnd = form->isVisible();
    });
    c.close->click();
    // The click marks the window and schedules its deletion. The object is still there at this
    // point, which is why form can be asked.
    QVERIFY(form->isDestroying());
    QCOMPARE(flagAtEnd, hides);     // frame switch clears the flag
    QCOMPARE(visibleAtEnd, !hides); // hide window hides first
    flushDeletes();
    QVERIFY2(form.isNull(), "the closed viewer must be gone, not merely hidden");
    // Still the one request from load(): closing does not fetch again.
    QCOMPARE(m_server->requests().size(), 1);
}

void TestPictures::toolsAreRegisteredAndOpenAfresh()
{
    Env env(baseToml());
    installPictures(env.app);
    for (const char16_t *id : toolIds::viewers)
        QVERIFY2(env.app.hasTool(QString::fromUtf16(id)), qPrintable(QString::fromUtf16(id)));
    for (const char16_t *id : {toolIds::cards, toolIds::memes, toolIds::videoPage})
        QVERIFY2(env.app.hasTool(QString::fromUtf16(id)), qPrintable(QString::fromUtf16(id)));

    // The "hide window" member, opened twice through the catalogue's way: modally.
    const QList<QByteArray> answers = {::picture("PNG", Qt::red), ::picture("PNG", Qt::blue)};
    // The server hands these out in turn. Seeing red and then blue proves that the second opening
    // fetched for itself and did not show the first window's picture again.
    m_server->setAnswers("/api/hs.php", answers);
    QList<QByteArray> shown;
    QTimer closer;
    closer.setInterval(5);
    // openTool() returns only after the modal window has closed, so a timer has to do the closing
    // from within the window's own event loop. Ticks that find no viewer, or one already on its
    // way out, do nothing; without the second condition a window could be recorded twice.
    connect(&closer, &QTimer::timeout, this, [&] {
        auto *viewer = qobject_cast<ViewerWindow *>(QApplication::activeModalWidget());
        if (!viewer || viewer->isDestroying())
            return;
        shown << viewer->controls().picture->picture();
        viewer->controls().close->click();
    });
    closer.start();
    // Index 3 is the /api/hs.php row of the viewer table, the same path the answers above are set
    // for. The two must change together.
    const QString hiding = QString::fromUtf16(toolIds::viewers[3]);
    QVERIFY(env.app.openTool(hiding));
    QVERIFY(env.app.openTool(hiding));
    closer.stop();
    flushDeletes();
    QCOMPARE(shown, answers);
    QCOMPARE(m_server->requests().size(), 2);
    // After the flush no Form may be left among the top-level windows. A viewer that was only
    // hidden would still be listed here.
    const QWidgetList windows = QApplication::topLevelWidgets();
    QVERIFY(
        std::none_of(windows.cbegin(), windows.cend(), [](QWidget *w) { return qobject_cast<Form *>(w); }));
}

void TestPictures::refreshAsksAgainAndReplacesBytes()
{
    Env env(baseToml());
    // Three different bodies for three fetches: load() takes the first and the two clicks take the
    // second and third, so a box that kept its old bytes is noticed at each step.
    const QList<QByteArray> answers = {::picture("PNG", Qt::red), ::picture("JPG", Qt::green), gifBytes};
    m_server->setAnswers("/api/mao.php", answers);
    Form *form = track(new ViewerWindow(env.app, 0, nullptr));
    auto *box = form->get(viewerIds::picture);
    form->load(false);
    QCOMPARE(box->picture(), answers[0]);

    auto *refresh = form->get(viewerIds::refresh);
    for (int i = 1; i <= 2; ++i) {
        // Set to something other than 1 beforehand, so the 1 read below must come from the refresh
        // and cannot be left over from load().
        box->setDisplayMode(0);
        refresh->click();
        QCOMPARE(m_server->requests().size(), i + 1);
        QCOMPARE(box->picture(), answers[i]);
        QVERIFY(box->hasImage());
        QCOMPARE(box->displayMode(), 1);
    }
    const QList<LoggedRequest> log = m_server->requests();
    for (const LoggedRequest &r : log) {
        // The same address each time: nothing is added to break caches.
        QCOMPARE(r.target, QByteArray("/api/mao.php"));
        // And over the connection the first fetch opened.
        QCOMPARE(r.remotePort, log[0].remotePort);
    }
}

void TestPictures::answersAreKeptAndSavedByteForByte_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("isPicture");
    QTest::newRow("png") << ::picture("PNG", Qt::darkCyan) << true;
    QTest::newRow("jpeg") << ::picture("JPG", Qt::yellow, 32) << true;
    QTest::newRow("gif") << gifBytes << true;
    // An error page with a zero byte and a control byte in it.
    static const char errorPage[] = "<html><body>502 Bad Gateway</body></html>\r\n\0\x01";
    // sizeof counts the terminating zero of the literal, hence the -1. The length has to be
    // passed: built from the pointer alone, the array would end at the zero byte inside the text
    // and the row would no longer test it.
    QTest::newRow("error page") << QByteArray(errorPage, sizeof errorPage - 1) << false;
    QTest::newRow("empty") << QByteArray() << false;
}

// The box keeps whatever body arrived, picture or not, and only hasImage() tells whether it could
// be decoded. Saving writes those kept bytes, so the file must match the body even for an error
// page or an empty answer.
void TestPictures::answersAreKeptAndSavedByteForByte()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, isPicture);
    Env env(baseToml());
    env.services.setDesktopFolder(m_dir->path() + u'/');
    m_server->setAnswers("/api/meizi.php", {body});
    // Index 14 is the viewer that asks /api/meizi.php, the path set above.
    Form *form = track(new ViewerWindow(env.app, 14, nullptr));
    auto *box = form->get(viewerIds::picture);
    form->load(false);
    QCOMPARE(box->picture(), body);
    QCOMPARE(box->hasImage(), isPicture);
    QCOMPARE(box->displayMode(), 1);
    QVERIFY(box->hint().isEmpty());

    form->get(viewerIds::save)->click();
    // The number at the front of the name is drawn at saving time, so the file is found by its
    // fixed ending.
    const QStringList files = QDir(m_dir->path()).entryList({u"*设计师图片.jpg"_s}, QDir::Files);
    QCOMPARE(files.size(), 1);
    QFile saved(m_dir->filePath(files[0]));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), body); // never converted, whatever the name says
    // Saving uses the bytes already in the box and does not ask the service again.
    QCOMPARE(m_server->requests().size(), 1);
}

void TestPictures::unreachableServiceLeavesBoxEmpty()
{
    // A port that nobody listens on.
    const int closedPort = freePort();
    QVERIFY(closedPort > 0);
    QByteArray toml = baseToml();
    // Only host A is redirected, since host B is written as localhost and does not match. Viewer 0
    // uses host A. The rest of the configuration stays as in the other tests, so the unreachable
    // port is the only difference.
    toml.replace(m_server->hostA().toUtf8(), QByteArray("127.0.0.1:" + QByteArray::number(closedPort)));
    Env env(toml);
    Form *form = track(new ViewerWindow(env.app, 0, nullptr));
    auto *box = form->get(viewerIds::picture);
    // Gives the box something to lose. Without it, an empty box after load() would not show that a
    // failed fetch clears the old bytes.
    box->setPicture("stale");
    form->load(false);
    QVERIFY(box->picture().isEmpty());
    QCOMPARE(box->displayMode(), 1);
    QVERIFY(box->hint().isEmpty()); // configured, only unreachable: nothing is said
    form->get(viewerIds::refresh)->click();
    QVERIFY(box->picture().isEmpty());
    // The working server got nothing, so the window did not turn to another address after the
    // failure.
    QVERIFY(m_server->requests().isEmpty());
}

// The window paints and takes system events while the answer is on its way; closed
// through its frame meanwhile, it goes, and the late answer lands nowhere.
void TestPictures::closedWhileWaitingForAnswer()
{
    Env env(baseToml());
    m_server->setAnswers("/api/pcmv.php", {::picture("PNG", Qt::gray)});
    QPointer<Form> form = track(new ViewerWindow(env.app, 11, nullptr));
    // The first load runs without a hold and puts one request in the log. The one that will be
    // interrupted is therefore the second.
    form->load(false);
    QCOMPARE(m_server->requests().size(), 1);

    m_server->hold("/api/pcmv.php");
    bool closed = false;
    QTimer closer;
    closer.setInterval(5);
    connect(&closer, &QTimer::timeout, this, [&] {
        // The server logs a request before it starts to wait, so a count of 2 means the refresh is
        // under way and its answer is still held back. Closing earlier would not test the wait.
        // The closed flag keeps later ticks from using form after it has gone.
        if (closed || m_server->requests().size() < 2)
            return;
        closed = true;
        form->close(); // the frame's close button
        // Delivers the deletion before the answer is let go, so the reply comes back after the
        // window has been closed.
        flushDeletes();
        m_server->release();
    });
    closer.start();
    form->get(viewerIds::refresh)->click();
    closer.stop();
    // Repeated in case the timer never got to release the path; otherwise the server's thread
    // would stay in its wait for up to a minute. A second release does no harm.
    m_server->release();
    QVERIFY(closed);
    flushDeletes();
    QVERIFY(form.isNull());
}

void TestPictures::saveNamesAndPlaces()
{
    Env env(baseToml());
    const QByteArray png = ::picture("PNG", Qt::magenta);
    m_server->setAnswers("/api/sjtx.php", {png});
    Form *form = track(new ViewerWindow(env.app, 10, nullptr));
    auto *box = form->get(viewerIds::picture);
    auto *save = form->get(viewerIds::save);
    form->load(false);
    // Accepts 1 to 1000 without leading zeros: 7 and 1000 match, while 0, 007 and 1001 do not. The
    // ending is .jpg even though the bytes saved here are PNG.
    const QRegularExpression name(u"^([1-9][0-9]{0,2}|1000)设计师图片\\.jpg$"_s);

    // On the desktop.
    QDir desktop(m_dir->filePath(u"desktop"_s));
    QVERIFY(desktop.mkpath(u"."_s));
    env.services.setDesktopFolder(desktop.path() + u'/');
    save->click();
    QStringList files = desktop.entryList(QDir::Files);
    QCOMPARE(files.size(), 1);
    QVERIFY2(name.match(files[0]).hasMatch(), qPrintable(files[0]));

    // Without a desktop folder: the bare name in the current directory.
    QDir current(m_dir->filePath(u"current"_s));
    QVERIFY(current.mkpath(u"."_s));
    const QString previous = QDir::currentPath();
    // The current directory belongs to the whole process. It is put back right after the click,
    // before the checks that could leave the function early and let later tests run in a directory
    // that has been removed.
    QVERIFY(QDir::setCurrent(current.path()));
    env.services.setDesktopFolder(QString());
    save->click();
    QVERIFY(QDir::setCurrent(previous));
    files = current.entryList(QDir::Files);
    QCOMPARE(files.size(), 1);
    QVERIFY2(name.match(files[0]).hasMatch(), qPrintable(files[0]));
    QFile saved(current.filePath(files[0]));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), png);

    // An empty box gives an empty file, not no file.
    QDir empty(m_dir->filePath(u"empty"_s));
    QVERIFY(empty.mkpath(u"."_s));
    env.services.setDesktopFolder(empty.path() + u'/');
    // Emptied by hand, so this part tests the save button alone, without a fetch. A folder of its
    // own keeps the file count at 1.
    box->setPicture(QByteArray());
    save->click();
    const QFileInfoList infos = empty.entryInfoList(QDir::Files);
    QCOMPARE(infos.size(), 1);
    QVERIFY(name.match(infos[0].fileName()).hasMatch());
    QCOMPARE(infos[0].size(), 0);
}

void TestPictures::saveOverwritesAndTruncates()
{
    // Every possible name already taken by a longer file: a save must replace one
    // of them entirely, whatever number it draws.
    Env env(baseToml());
    // The old content must be longer than the 43 bytes of the GIF. If the file were overwritten
    // without being cut, the remaining x bytes would make the comparison below fail.
    const QByteArray old(4096, 'x');
    for (int n = 1; n <= 1000; ++n) {
        QFile f(m_dir->filePath(QString::number(n) + u"设计师图片.jpg"_s));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(old);
    }
    env.services.setDesktopFolder(m_dir->path() + u'/');
    m_server->setAnswers("/api/sjmv.php", {gifBytes});
    Form *form = track(new ViewerWindow(env.app, 12, nullptr));
    form->load(false);
    form->get(viewerIds::save)->click();
    int replaced = 0;
    const QFileInfoList infos = QDir(m_dir->path()).entryInfoList({u"*.jpg"_s}, QDir::Files);
    // Still 1000 files, so the save drew a number from 1 to 1000 and added no new name.
    QCOMPARE(infos.size(), 1000);
    for (const QFileInfo &info : infos) {
        QFile f(info.filePath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray content = f.readAll();
        if (content != old) {
            QCOMPARE(content, gifBytes);
            ++replaced;
        }
    }
    // Exactly one file was replaced. Zero would mean that nothing was saved.
    QCOMPARE(replaced, 1);
}

void TestPictures::cardLayout()
{
    // Works by appending a new table after baseToml(), so both defaults can be seen in the edit
    // boxes checked below.
    Env env(baseToml() + "[cards]\ndefault_qq = \"20002\"\ndefault_name = \"小明\"\n");
    Form *form = track(new CardWindow(env.app, nullptr));
    QCOMPARE(form->size(), QSize(600, 656));
    QCOMPARE(form->get(cardIds::frame)->title(), u"图片"_s);
    auto *box = form->get(cardIds::picture);
    QCOMPARE(box->geometry(), QRect(0, 29, 600, 600));
    auto *label = form->get(cardIds::hint);
    QCOMPARE(label->parentWidget(), box);
    // Given in window coordinates although the label sits on the picture box. Within the box,
    // which starts at y = 29, its top is 487.
    QCOMPARE(inWindow(label, form), QRect(500, 516, 88, 32));
    QCOMPARE(label->text(), u"  下面请输入\r\n ↓点击载入↓"_s);

    // One expected edit box. The rectangle is in window coordinates for all of them, and onPicture
    // says whether the parent is the picture box or the window, so place and parent are checked
    // separately.
    struct Edit
    {
        ControlId<EditBox> id;
        QRect rect;
        bool onPicture;
        QString text;
    };
    const QList<Edit> edits = {
        {cardIds::qq, {496, 550, 104, 24}, false, u"20002"_s},
        {cardIds::name, {496, 574, 104, 24}, true, u"小明"_s},
        {cardIds::firstLine, {496, 597, 104, 24}, true, u"愿此时平谈，"_s},
        {cardIds::secondLine, {496, 620, 104, 24}, false, u"若彼时灿烂！"_s},
    };
    for (const Edit &e : edits) {
        auto *edit = form->get(e.id);
        QCOMPARE(edit->parentWidget(), e.onPicture ? static_cast<QWidget *>(box) : form);
        QCOMPARE(inWindow(edit, form), e.rect);
        QCOMPARE(edit->text(), e.text);
    }
    const QList<std::tuple<ControlId<ButtonEx>, int, QString>> buttons = {
        {cardIds::save, 0, u"下载图片"_s},        {cardIds::loadStyle1, 50, u"载入①号"_s},
        {cardIds::loadStyle2, 100, u"载入②号"_s}, {cardIds::loadStyle3, 150, u"载入③号"_s},
        {cardIds::loadStyle4, 199, u"载入④号"_s}, {cardIds::loadStyle5, 248, u"载入⑤号"_s},
        {cardIds::loadStyle6, 297, u"载入⑥号"_s}, {cardIds::loadStyle7, 346, u"载入⑦号"_s},
        {cardIds::loadStyle8, 395, u"载入⑧号"_s}, {cardIds::loadStyle9, 444, u"载入⑨号"_s},
    };
    // The buttons are 50 wide. The first four start 50 apart and the rest 49 apart, so from the
    // fifth on each overlaps its left neighbour by one pixel. The last ends at 444 + 50 = 494,
    // just left of the edit boxes at 496.
    for (const auto &[id, x, caption] : buttons) {
        auto *button = form->get(id);
        QCOMPARE(button->geometry(), QRect(x, 629, 50, 27));
        QCOMPARE(button->text(), caption);
    }
}

void TestPictures::cardOpeningUsesConfiguredDefaults()
{
    Env env(baseToml() + "[cards]\ndefault_qq = \"20002\"\ndefault_name = \"小明\"\n");
    env.services.setDesktopFolder(m_dir->path() + u'/');
    const QByteArray card = ::picture("PNG", Qt::cyan);
    m_server->setAnswers("/api/qqcard.php", {card});
    Form *form = track(new CardWindow(env.app, nullptr));
    form->load(false);
    const QList<LoggedRequest> log = m_server->requests();
    QCOMPARE(log.size(), 1);
    QCOMPARE(log[0].host, m_server->hostA().toUtf8());
    // The whole address is compared, so the order of the parameters counts as well. The number and
    // name come from the configuration, and the two lines are the texts the window starts with, as
    // checked in cardLayout().
    QCOMPARE(log[0].target, "/api/qqcard.php?uin=20002&qid=odcjyhde&name=" + enc(u"小明"_s) +
                                "&wa=" + enc(u"愿此时平谈，"_s) + "&was=" + enc(u"若彼时灿烂！"_s));
    auto *box = form->get(cardIds::picture);
    QCOMPARE(box->picture(), card);
    QCOMPARE(box->displayMode(), 1);

    // Saving right after opening saves that card.
    form->get(cardIds::save)->click();
    const QStringList files = QDir(m_dir->path()).entryList({u"*设计师图片.jpg"_s}, QDir::Files);
    QCOMPARE(files.size(), 1);
    QFile saved(m_dir->filePath(files[0]));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), card);
}

void TestPictures::cardStyles_data()
{
    QTest::addColumn<ControlId<ButtonEx>>("button");
    QTest::addColumn<QByteArray>("target");
    // The boxes hold "E1" ... "E4".
    QTest::newRow("①") << cardIds::loadStyle1
                       << QByteArray("/api/qqcard.php?uin=E1&qid=odcjyhde&name=E2&wa=E3&was=E4");
    QTest::newRow("②") << cardIds::loadStyle2 << QByteArray("/api/qqcard_1.php?uin=E1&qid=odcjyhde&name=E2");
    // The same box goes out under different names depending on the style. Here the third box is
    // sent as name and the second as nick; in style ④ the second becomes qid.
    QTest::newRow("③") << cardIds::loadStyle3 << QByteArray("/api/qqcard_2.php?qq=E1&nick=E2&name=E3&msg=E4");
    QTest::newRow("④") << cardIds::loadStyle4 << QByteArray("/api/qqcard_3.php?qq=E1&qid=E2&name=E3&msg=E4");
    QTest::newRow("⑤") << cardIds::loadStyle5 << QByteArray("/api/qqcard_4.php?qq=E1&qid=odcjyhde&name=E2");
    // Styles ②, ⑤ and ⑥ use just the first two boxes. The markers E3 and E4 are absent from their
    // targets, and cardStyles() uses that absence to find the boxes a style ignores.
    QTest::newRow("⑥") << cardIds::loadStyle6 << QByteArray("/api/qqcard_5.php?qq=E1&qid=odcjyhde&name=E2");
    QTest::newRow("⑦") << cardIds::loadStyle7 << QByteArray("/api/qqcard_6.php?qq=E1&msg=E2&name=E3");
    QTest::newRow("⑧") << cardIds::loadStyle8 << QByteArray("/api/qqcard_7.php?qq=E1&msg=E2&name=E3&qid=E4");
    QTest::newRow("⑨") << cardIds::loadStyle9 << QByteArray("/api/qqcard_8.php?qq=E1&qid=E2&name=E3");
}

void TestPictures::cardStyles()
{
    QFETCH(ControlId<ButtonEx>, button);
    QFETCH(QByteArray, target);
    Env env(baseToml());
    const QByteArray path = target.left(target.indexOf('?'));
    // The colour is taken from the path, so the picture follows the style. The mask keeps the hash
    // within the 24 bits of a red, green and blue value.
    const QByteArray card = ::picture("PNG", QColor(qHash(path) & 0xffffff));
    m_server->setAnswers(path, {card});
    Form *form = track(new CardWindow(env.app, nullptr));
    form->load(false);
    auto *box = form->get(cardIds::picture);
    // Puts E1 to E4 into boxes 1 to 4, so each value in the request shows which box it came from.
    // The list of ids counts from 0, hence i - 1.
    for (int i = 1; i <= CardFieldCount; ++i)
        form->get(cardIds::fields.at(std::size_t(i - 1)))->setText(u"E"_s + QString::number(i));
    // Drops the request made by load(), which went out with the opening values. The count after
    // the click is then exactly 1.
    m_server->clearLog();
    box->setDisplayMode(0);

    form->get(button)->click();
    QList<LoggedRequest> log = m_server->requests();
    QCOMPARE(log.size(), 1);
    QCOMPARE(log[0].target, target);
    QCOMPARE(log[0].host, m_server->hostA().toUtf8());
    QCOMPARE(box->picture(), card);
    QCOMPARE(box->displayMode(), 1);

    // Boxes the style does not name change nothing; the others are read anew.
    form->get(cardIds::qq)->setText(u"N1"_s);
    for (int i = 2; i <= CardFieldCount; ++i) {
        // For style ② this alters boxes 3 and 4 and leaves box 2 alone. The second request must
        // then differ from the first in nothing but the number, which proves that the ignored
        // boxes stay out of it.
        if (!target.contains(QByteArray("E" + QByteArray::number(i))))
            form->get(cardIds::fields.at(std::size_t(i - 1)))->setText(u"changed"_s);
    }
    form->get(button)->click();
    log = m_server->requests();
    QCOMPARE(log.size(), 2);
    QByteArray expected = target;
    // Each style sends the first box as a value, so replacing "=E1" with the equals sign included
    // changes that value and nothing else in the address.
    expected.replace("=E1", "=N1");
    QCOMPARE(log[1].target, expected);
}

void TestPictures::typedTextOnTheWire_data()
{
    // Each row gives one text in three states: as typed, as it must appear in the request line,
    // and as the first parameter reads after decoding. The last two differ whenever something was
    // escaped on the way.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("onWire");
    QTest::addColumn<QByteArray>("serverReads"); // the value of "uin" after percent-decoding

    QTest::newRow("digits") << u"123456"_s << QByteArray("123456") << QByteArray("123456");
    QTest::newRow("chinese") << u"小明"_s << enc(u"小明"_s) << u"小明"_s.toUtf8();
    QTest::newRow("blanks") << u" a b "_s << QByteArray("%20a%20b%20") << QByteArray(" a b ");
    QTest::newRow("tab") << u"a\tb"_s << QByteArray("a%09b") << QByteArray("a\tb");
    QTest::newRow("hash") << u"a#b"_s << QByteArray("a%23b") << QByteArray("a#b");
    // The address is built by plain concatenation: a typed '&' or '=' keeps its
    // meaning in the query, as it always has; the server sees another key.
    QTest::newRow("ampersand") << u"1&x=2"_s << QByteArray("1&x=2") << QByteArray("1");
    QTest::newRow("equals") << u"a=b"_s << QByteArray("a=b") << QByteArray("a=b");
    // '+' goes raw (a form-decoding server reads a blank); an escape typed by
    // hand reaches the server as the escape it is.
    QTest::newRow("plus") << u"a+b"_s << QByteArray("a+b") << QByteArray("a+b");
    // A percent sign followed by two hex digits is sent as it stands, so the server decodes it to
    // A. The next row has no digits after the sign, and there the sign itself is escaped to %25.
    QTest::newRow("percent escape") << u"%41"_s << QByteArray("%41") << QByteArray("A");
    QTest::newRow("bare percent") << u"100%"_s << QByteArray("100%25") << QByteArray("100%");
    QTest::newRow("empty") << QString() << QByteArray() << QByteArray();
}

void TestPictures::typedTextOnTheWire()
{
    QFETCH(QString, typed);
    QFETCH(QByteArray, onWire);
    QFETCH(QByteArray, serverReads);
    Env env(baseToml());
    Form *form = track(new CardWindow(env.app, nullptr));
    form->load(false);
    // Set after load(), because this test is about typed text and not about the configured
    // default. The second box gets a plain N, so the end of the request is known.
    form->get(cardIds::qq)->setText(typed);
    form->get(cardIds::name)->setText(u"N"_s);
    m_server->clearLog();
    form->get(cardIds::loadStyle2)->click(); // style ②: uin and name
    const QList<LoggedRequest> log = m_server->requests();
    QCOMPARE(log.size(), 1);
    QCOMPARE(log[0].target, "/api/qqcard_1.php?uin=" + onWire + "&qid=odcjyhde&name=N");
    QVERIFY(!log[0].params.isEmpty());
    // Only the first and last parameters are checked, because the number between them varies.
    // Typing 1&x=2 makes the query split into uin=1, x=2, qid and name, while the other rows give
    // three parameters.
    QCOMPARE(log[0].params[0].first, QByteArray("uin"));
    QCOMPARE(log[0].params[0].second, serverReads);
    QCOMPARE(log[0].params.last(), std::make_pair(QByteArray("name"), QByteArray("N")));
}

void TestPictures::memeWindow()
{
    Env env(baseToml() + "[cards]\ndefault_qq = \"30003\"\n");
    const QByteArray one = ::picture("PNG", Qt::darkRed);
    const QByteArray two = ::picture("JPG", Qt::darkBlue);
    m_server->setAnswers("/api/ju_1.php", {one});
    m_server->setAnswers("/api/ju.php", {two});
    auto *form = new MemeWindow(env.app, nullptr);
    track(form);

    QCOMPARE(form->size(), QSize(600, 656));
    QCOMPARE(form->get(memeIds::frame)->title(), u"图片"_s);
    const MemeControls &c = form->controls();
    auto *box = c.picture;
    QCOMPARE(box->geometry(), QRect(0, 29, 600, 600));
    auto *label = c.hint;
    QCOMPARE(label->parentWidget(), box);
    // The label reaches down to 596 + 32 = 628, but the number box starts at 623 and covers its
    // last 5 rows. inputLabelsAreReadable() checks that the text ends above that.
    QCOMPARE(inWindow(label, form), QRect(500, 596, 88, 32));
    QCOMPARE(label->text(), u"  下面请输入\r\n↓QQ点击载入↓"_s);
    auto *edit = c.qq;
    QCOMPARE(edit->parentWidget(), form);
    QCOMPARE(edit->geometry(), QRect(496, 623, 104, 24));
    const QList<std::tuple<ButtonEx *, QRect, QString>> buttons = {
        // Designed at -5,629 250×27: the part inside the window.
        {c.download, {0, 629, 245, 27}, u"下载图片"_s},
        {c.loadFirst, {245, 629, 125, 27}, u"载入①号"_s},
        {c.loadSecond, {370, 629, 125, 27}, u"载入②号"_s},
    };
    for (const auto &[button, rect, caption] : buttons) {
        QCOMPARE(button->geometry(), rect);
        QCOMPARE(button->text(), caption);
    }

    // Opening: the default number, although the box is empty.
    form->load(false);
    // The default number goes straight into the opening request and is not written into the box.
    // That is why the first click below, made before anything is typed, sends an empty number.
    QVERIFY(edit->text().isEmpty());
    QList<LoggedRequest> log = m_server->requests();
    QCOMPARE(log.size(), 1);
    QCOMPARE(log[0].target, QByteArray("/api/ju_1.php?qq=30003"));
    QCOMPARE(box->picture(), one);
    QCOMPARE(box->displayMode(), 1);

    // A style with the box still empty sends nothing after "qq=".
    c.loadSecond->click();
    edit->setText(u"778899"_s);
    c.loadFirst->click();
    c.loadSecond->click();
    log = m_server->requests();
    // One request from opening and three from the clicks, in the order ②, ①, ②. The second style
    // answers last, so the box must end with its picture.
    QCOMPARE(log.size(), 4);
    QCOMPARE(log[1].target, QByteArray("/api/ju.php?qq="));
    QCOMPARE(log[2].target, QByteArray("/api/ju_1.php?qq=778899"));
    QCOMPARE(log[3].target, QByteArray("/api/ju.php?qq=778899"));
    QCOMPARE(box->picture(), two);
    QVERIFY(box->hasImage());

    env.services.setDesktopFolder(m_dir->path() + u'/');
    c.download->click();
    const QStringList files = QDir(m_dir->path()).entryList({u"*设计师图片.jpg"_s}, QDir::Files);
    QCOMPARE(files.size(), 1);
    QFile saved(m_dir->filePath(files[0]));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), two);
}

void TestPictures::emulationSelector_data()
{
    QTest::addColumn<int>("selector");
    QTest::addColumn<quint32>("value");
    QTest::newRow("1") << 1 << 7000u;
    QTest::newRow("2") << 2 << 8000u;
    QTest::newRow("3") << 3 << 9000u;
    QTest::newRow("4") << 4 << 10000u;
    QTest::newRow("5") << 5 << 11001u;
    // Selectors outside 1 to 5 give 0. The rows on both sides of the range, and a negative one,
    // check that no other value is returned.
    QTest::newRow("0") << 0 << 0u;
    QTest::newRow("6") << 6 << 0u;
    QTest::newRow("-1") << -1 << 0u;
}

void TestPictures::emulationSelector()
{
    QFETCH(int, selector);
    QFETCH(quint32, value);
    QCOMPARE(browserEmulationValue(selector), value);
}

void TestPictures::videoPageWritesFeaturesUnderEachProgramName()
{
    Env env(baseToml());
    const QString emulationKey =
        u"Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\FEATURE_BROWSER_EMULATION"_s;
    const QString gpuKey =
        u"Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\FEATURE_GPU_RENDERING"_s;
    const QString registryFile = m_dir->filePath(u"registry.reg"_s);
    // The directory is new, so any value found later was written by the windows opened here.
    QVERIFY(!QFile::exists(registryFile));

    for (const QString &program : {u"launcher.exe"_s, u"设计师工具箱.exe"_s}) {
        env.services.setProgramFileName(program);
        // The second opening finds the values already stored and must leave the same result as the
        // first.
        for (int opening = 0; opening < 2; ++opening) {
            QPointer<Form> form = track(new VideoPageWindow(env.app, nullptr));
            form->load(false);
            auto *page = form->get(videoPageIds::page);
            QCOMPARE(page->url(), u"https://"_s + m_server->hostB() + u"/API/xjj/xjj.php"_s);
            // Opened again on each pass, so the check reads what has reached the file. A missing
            // value turns into an empty QVariant and fails the comparison in the ordinary way. The
            // expected 11001 is what emulationSelector() lists for selector 5.
            const RegistryStore store(registryFile);
            QCOMPARE(store.value(emulationKey, program).value_or(QVariant()), QVariant(quint32(11001)));
            QCOMPARE(store.value(gpuKey, program).value_or(QVariant()), QVariant(quint32(1)));
            form->get(videoPageIds::close)->click();
            flushDeletes();
            QVERIFY(form.isNull());
        }
    }
    // The first name's values stay when the program runs under another name.
    const RegistryStore store(registryFile);
    // Checked once more after both names have run: writing under the second name must not remove
    // or change the entries of the first.
    for (const QString &program : {u"launcher.exe"_s, u"设计师工具箱.exe"_s}) {
        QCOMPARE(store.value(emulationKey, program).value_or(QVariant()), QVariant(quint32(11001)));
        QCOMPARE(store.value(gpuKey, program).value_or(QVariant()), QVariant(quint32(1)));
    }
    // The browser loads the page itself; the picture service is not asked.
    QVERIFY(m_server->requests().isEmpty());
}

void TestPictures::videoPageButtons()
{
    Env env(baseToml());
    env.services.setProgramFileName(u"launcher.exe"_s);
    QPointer<Form> form = track(new VideoPageWindow(env.app, nullptr));
    // 400×800 as designed, grown to hold the button row under the page.
    QCOMPARE(form->size(), QSize(400, 802));
    auto *frame = form->get(videoPageIds::frame);
    QCOMPARE(frame->title(), u"图片"_s);
    auto *page = form->get(videoPageIds::page);
    QCOMPARE(page->geometry(), QRect(0, 32, 400, 744));
    form->load(false);
    const QString url = page->url();
    QVERIFY(!url.isEmpty());
    // With the host configured no hint covers the page.
    for (QLabel *label : page->findChildren<QLabel *>())
        QVERIFY(!label->isVisible() || label->text() != missingVideoServiceHint());

    auto *refresh = form->get(videoPageIds::refresh);
    auto *download = form->get(videoPageIds::download);
    auto *close = form->get(videoPageIds::close);
    QCOMPARE(refresh->text(), u"刷新图片"_s);
    QCOMPARE(download->text(), u"下载视频"_s);
    QCOMPARE(close->text(), u"关闭"_s);
    // All three in one row, inside the window, none covering another.
    QCOMPARE(close->size(), QSize(100, 27));
    for (ButtonEx *b : {refresh, download, close}) {
        QVERIFY(b->isVisible());
        QCOMPARE(b->y(), 775);
        // right() is the last column inside the rectangle, x + width - 1, so it has to be smaller
        // than the window's width.
        QVERIFY2(b->x() >= 0 && b->geometry().right() < form->width(), qPrintable(b->objectName()));
    }
    QVERIFY(!refresh->geometry().intersects(download->geometry()));
    QVERIFY(!download->geometry().intersects(close->geometry()));
    QVERIFY(!refresh->geometry().intersects(close->geometry()));

    const QByteArray registryBefore = [&] {
        QFile f(m_dir->filePath(u"registry.reg"_s));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // The file must exist by now, because load() has written the browser settings.
    QVERIFY(!registryBefore.isEmpty());
    // Real mouse events are used here instead of click(). Both buttons are expected to leave
    // everything as it was: the same address, no request to the service, nothing opened outside
    // and no picture saved.
    QTest::mouseClick(refresh, Qt::LeftButton);
    QTest::mouseClick(download, Qt::LeftButton);
    QCOMPARE(page->url(), url);
    QVERIFY(!form->isDestroying());
    QVERIFY(m_server->requests().isEmpty());
    QVERIFY(env.services.opened().isEmpty());
    QDir desktop(m_dir->path());
    QVERIFY(desktop.entryList({u"*.jpg"_s}, QDir::Files).isEmpty());

    // Nothing covers the close button where it is drawn, and a click there closes
    // with the frame switch.
    QCOMPARE(form->childAt(close->geometry().center()), close);
    // Starts as true, so the test also fails if the signal never arrives.
    bool flagAtEnd = true;
    connect(form.data(), &Form::willBeDestroyed, this, [&] { flagAtEnd = frame->flag(); });
    QTest::mouseClick(close, Qt::LeftButton);
    QVERIFY(form->isDestroying());
    QVERIFY(!flagAtEnd);
    flushDeletes();
    QVERIFY(form.isNull());
}

void TestPictures::missingHostShowsHintAndAsksNothing()
{
    // Does not build on baseToml(), which would fill in both hosts. The registry file is still
    // named, because the last part of the test reads it.
    Env env("[api]\nhost_a = \"\"\nhost_b = \"\"\n[registry]\nfile = " +
            tomlString(m_dir->filePath(u"registry.reg"_s)) + "\n");
    env.services.setProgramFileName(u"launcher.exe"_s);
    Form *viewer = track(new ViewerWindow(env.app, 0, nullptr));
    Form *lastViewer = track(new ViewerWindow(env.app, 15, nullptr));
    Form *cards = track(new CardWindow(env.app, nullptr));
    Form *memes = track(new MemeWindow(env.app, nullptr));
    // Viewer 0 depends on host A and viewer 15 on host B, so both empty settings are covered, next
    // to the card and meme windows.
    const QList<std::pair<Form *, PicBox *>> boxes = {
        {viewer, viewer->get(viewerIds::picture)},
        {lastViewer, lastViewer->get(viewerIds::picture)},
        {cards, cards->get(cardIds::picture)},
        {memes, memes->get(memeIds::picture)},
    };
    for (const auto &[form, box] : boxes) {
        form->load(false);
        QVERIFY(box->picture().isEmpty());
        QVERIFY(!box->hasImage());
        QCOMPARE(box->hint(), missingServiceHint());
        QVERIFY(!box->hint().isEmpty());
    }
    // The buttons must behave like the first load. The empty log at the end of the test covers
    // these three clicks as well.
    viewer->get(viewerIds::refresh)->click();
    cards->get(cardIds::loadStyle3)->click();
    memes->get(memeIds::loadSecond)->click();
    QCOMPARE(viewer->get(viewerIds::picture)->hint(), missingServiceHint());

    // The video page says so in place of the page, as the picture boxes do.
    Form *video = track(new VideoPageWindow(env.app, nullptr));
    video->load(false);
    auto *page = video->get(videoPageIds::page);
    QVERIFY(page->url().isEmpty());
    QVERIFY(!page->hasEngine());
    const QList<QLabel *> hints = page->findChildren<QLabel *>();
    // A label counts only if it is visible and has the right text, since the page may hold other
    // labels. The checks below then want it inside the page and over its centre.
    const auto shown = std::find_if(hints.cbegin(), hints.cend(), [](QLabel *label) {
        return label->isVisible() && label->text() == missingVideoServiceHint();
    });
    QVERIFY2(shown != hints.cend(), "no hint shown in place of the page");
    QVERIFY(page->rect().contains((*shown)->geometry()));
    QVERIFY((*shown)->geometry().contains(page->rect().center()));
    QVERIFY(!missingVideoServiceHint().isEmpty());
    const RegistryStore store(m_dir->filePath(u"registry.reg"_s));
    // The browser setting is written even when there is no page to show.
    QVERIFY(store.value(browserEmulationKey(), u"launcher.exe"_s).has_value());
    QVERIFY(m_server->requests().isEmpty());
}

void TestPictures::toolWindowsHoldTheirControls_data()
{
    QTest::addColumn<QString>("tool");
    // Adds one row for each viewer. The path goes into the row name, so a failure can be traced to
    // its window without counting.
    for (int i = 0; i < ViewerCount; ++i)
        QTest::addRow("viewer %d %s", i,
                      qPrintable(QString::fromUtf16(viewerTable().at(std::size_t(i)).path)))
            << QString::fromUtf16(toolIds::viewers.at(std::size_t(i)));
    for (const char16_t *tool : {toolIds::cards, toolIds::memes, toolIds::videoPage, toolIds::videoParse})
        QTest::newRow(qPrintable(QString::fromUtf16(tool))) << QString::fromUtf16(tool);
}

// Shown on screen, every control of a tool window lies wholly inside the window's
// client area (and inside the control it sits on): nothing is cut off by the
// window's edge, as the bottom button rows used to be.
void TestPictures::toolWindowsHoldTheirControls()
{
    QFETCH(QString, tool);
    Env env(baseToml());
    env.services.setProgramFileName(u"launcher.exe"_s);
    Form *form = nullptr;
    QString saveButton; // the save (or download) button, where the window has one
    // The position in the id list is also the index the viewer's constructor expects, so the
    // window is found without a second table.
    const auto viewer = std::find(toolIds::viewers.cbegin(), toolIds::viewers.cend(), tool);
    if (viewer != toolIds::viewers.cend()) {
        form = new ViewerWindow(env.app, int(viewer - toolIds::viewers.cbegin()), nullptr);
        saveButton = viewerIds::save.str();
    } else if (tool == toolIds::cards) {
        form = new CardWindow(env.app, nullptr);
        saveButton = cardIds::save.str();
    } else if (tool == toolIds::memes) {
        form = new MemeWindow(env.app, nullptr);
        saveButton = memeIds::download.str();
    } else if (tool == toolIds::videoPage) {
        form = new VideoPageWindow(env.app, nullptr);
        saveButton = videoPageIds::download.str();
    } else if (tool == toolIds::videoParse) {
        form = new VideoParseWindow(env.app, nullptr);
    }
    QVERIFY(form);
    track(form);
    form->load(false);
    QVERIFY(form->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(form));

    const QRect client = form->rect();
    QStringList checked;
    // The search goes through all levels, so controls placed on a picture box are included, not
    // just the window's direct children.
    for (QWidget *control : form->findChildren<QWidget *>()) {
        const QString name = control->objectName();
        // Qt's own parts of a control (viewports, scroll bars) have names of their own.
        if (name.isEmpty() || name.startsWith(u"qt_") || !control->isVisibleTo(form))
            continue;
        // Two checks are needed. A control may lie inside the window and still be cut off by the
        // control it sits on, and the parent check alone would not notice a parent that itself
        // sticks out.
        const QRect inForm = inWindow(control, form);
        QVERIFY2(client.contains(inForm), qPrintable(u"%1 at %2,%3 %4x%5 outside the %6x%7 window"_s.arg(name)
                                                         .arg(inForm.x())
                                                         .arg(inForm.y())
                                                         .arg(inForm.width())
                                                         .arg(inForm.height())
                                                         .arg(client.width())
                                                         .arg(client.height())));
        QVERIFY2(control->parentWidget()->rect().contains(control->geometry()), qPrintable(name));
        checked << name;
    }
    // The buttons the user closes or saves with are among the controls looked at.
    QVERIFY2(checked.size() >= 4, qPrintable(checked.join(u' ')));
    if (tool != toolIds::videoParse)
        QVERIFY2(checked.contains(saveButton), qPrintable(saveButton));
}

void TestPictures::inputLabelsAreReadable_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QRect>("label");
    QTest::addColumn<int>("editTop");
    // Both labels stand right above the number box 编辑框1.
    QTest::newRow("cards") << QString::fromUtf16(toolIds::cards) << QRect(500, 516, 88, 32) << 550;
    // This label spans 596 to 627 and the number box starts at 623, so they overlap. In the card
    // window the label ends at 547, above the box at 550.
    QTest::newRow("memes") << QString::fromUtf16(toolIds::memes) << QRect(500, 596, 88, 32) << 623;
}

// The two lines of 透明标签1 lie inside the label and above the number box, which is
// drawn over the label's lower part in the meme window.
void TestPictures::inputLabelsAreReadable()
{
    QFETCH(QString, tool);
    QFETCH(QRect, label);
    QFETCH(int, editTop);
    Env env(baseToml());
    const bool cards = tool == toolIds::cards;
    // The cast gives both branches the common type Form *. Two different window classes have no
    // common pointer type of their own, and the expression would not compile.
    Form *form = track(cards ? static_cast<Form *>(new CardWindow(env.app, nullptr))
                             : new MemeWindow(env.app, nullptr));
    form->load(false);
    QVERIFY(QTest::qWaitForWindowExposed(form));
    auto *text = form->get(cards ? cardIds::hint : memeIds::hint);
    auto *edit = form->get(cards ? cardIds::qq : memeIds::qq);
    // The designed places stay.
    QCOMPARE(inWindow(text, form), label);
    QCOMPARE(inWindow(edit, form).top(), editTop);
    QVERIFY(text->text().contains(u"\r\n"_s));

    // Where QLabel draws its plain text: the label's alignment in its contents rect.
    int flags = int(text->alignment());
    if (text->wordWrap())
        flags |= Qt::TextWordWrap;
    const QRect drawn = QFontMetrics(text->font()).boundingRect(text->contentsRect(), flags, text->text());
    // The measurement is in the label's coordinates, while the table values are in the window's,
    // so it is moved by the label's position before comparing.
    const QRect drawnInForm = drawn.translated(text->mapTo(form, QPoint(0, 0)));
    const QString where = u"text at %1,%2 %3x%4"_s.arg(drawnInForm.x())
                              .arg(drawnInForm.y())
                              .arg(drawnInForm.width())
                              .arg(drawnInForm.height());
    QVERIFY2(label.contains(drawnInForm), qPrintable(where));
    QVERIFY2(drawnInForm.bottom() < editTop, qPrintable(where));
    // Two lines, each tall enough to read.
    QVERIFY2(drawn.height() >= 2 * QFontMetrics(text->font()).height(), qPrintable(where));
    QVERIFY2(QFontInfo(text->font()).pixelSize() >= 8, qPrintable(where));
    // What covers the label's lower part is the number box, and the text stops above it.
    QWidget *below = form->childAt(QPoint(label.center().x(), editTop + 4));
    // The point lies 4 rows below the top of the number box. childAt() may return an inner part of
    // the edit box instead of the box itself, so a descendant is accepted too.
    QVERIFY(below == edit || edit->isAncestorOf(below));
}

void TestPictures::controlNames_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("name");
    const auto row = [](const char *window, QStringView id, const QString &name) {
        // The id is passed as a view, while the column holds QString values, so it is converted
        // before it goes into the row.
        QTest::addRow("%s %s", window, qPrintable(name)) << id.toString() << name;
    };
    row("viewer", viewerIds::picture.name, u"图片框1"_s);
    row("viewer", viewerIds::refresh.name, u"按钮EX1"_s);
    row("viewer", viewerIds::save.name, u"按钮EX2"_s);
    row("viewer", viewerIds::close.name, u"按钮EX3"_s);
    row("cards", cardIds::frame.name, u"举表情包"_s);
    row("cards", cardIds::picture.name, u"图片框1"_s);
    row("cards", cardIds::hint.name, u"透明标签1"_s);
    row("cards", cardIds::qq.name, u"编辑框1"_s);
    row("cards", cardIds::name.name, u"编辑框2"_s);
    row("cards", cardIds::firstLine.name, u"编辑框3"_s);
    row("cards", cardIds::secondLine.name, u"编辑框4"_s);
    row("cards", cardIds::save.name, u"按钮EX2"_s);
    const QStringList styleButtons = {u"按钮EX1"_s, u"按钮EX3"_s, u"按钮EX4"_s, u"按钮EX5"_s, u"按钮EX6"_s,
                                      u"按钮EX7"_s, u"按钮EX8"_s, u"按钮EX9"_s, u"按钮EX10"_s};
    // The names follow the order of the style table, so reordering that table breaks these rows.
    // 按钮EX2 is missing from the list because it is the save button. A tenth style would need a
    // tenth name above.
    for (int i = 0; i < CardStyleCount; ++i)
        row("cards style", launcher::cardStyles().at(std::size_t(i)).button.name, styleButtons.at(i));
    row("memes", memeIds::frame.name, u"举表情包"_s);
    row("memes", memeIds::picture.name, u"图片框1"_s);
    row("memes", memeIds::hint.name, u"透明标签1"_s);
    row("memes", memeIds::qq.name, u"编辑框1"_s);
    row("memes", memeIds::download.name, u"按钮EX2"_s);
    row("memes", memeIds::loadFirst.name, u"按钮EX1"_s);
    row("memes", memeIds::loadSecond.name, u"按钮EX3"_s);
    row("videopage", videoPageIds::frame.name, u"高质量小姐姐视频"_s);
    row("videopage", videoPageIds::page.name, u"超文本浏览框1"_s);
    row("videopage", videoPageIds::refresh.name, u"按钮EX1"_s);
    row("videopage", videoPageIds::download.name, u"按钮EX2"_s);
    row("videopage", videoPageIds::close.name, u"按钮EX3"_s);
}

// The controls keep the names of the window designs, whatever the code calls them.
void TestPictures::controlNames()
{
    QFETCH(QString, id);
    QFETCH(QString, name);
    QCOMPARE(id, name);
}

int main(int argc, char **argv)
{
    // Set before the application and the first window exist, so the video page tests look at the
    // stored address without starting a web engine.
    qputenv("LAUNCHER_NO_WEB", "1");
    QApplication app(argc, argv);
    TestPictures test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_pictures.moc"
