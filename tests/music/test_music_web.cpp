#include "core/config.h"
#include "frame/app.h"
#include "frame/layouts.h"
#include "frame/modules.h"
#include "music/musicplayer.h"
#include "music/musicswitch.h"
#include "music/settingswindow.h"
#include "platform/qtservices.h"
#include "recordingservices.h"
#include "toolkit/form.h"
#include "toolkit/webengine.h"
#include "toolkit/widgets.h"

#include "testserver.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <thread>

using namespace launcher;
using namespace Qt::StringLiterals;

namespace {

using TestServices = launcher::test::RecordingServices;

// A local music site: every song page is a small page that says it was asked for.
class SongServer
{
public:
    SongServer()
    {
        m_server.server().Get(R"(/song/(\d+))", [this](const httplib::Request &, httplib::Response &res) {
            ++requests;
            res.set_content("<html><body>song</body></html>", "text/html");
        });
        m_server.start();
        port = m_server.port();
    }
    int port = 0;
    std::atomic<int> requests{0};

private:
    TestServer m_server;
};

} // namespace

// Runs with the web module available. The order of the two cases matters: once the
// module is loaded it stays loaded for the rest of the process.
class TestMusicWeb : public QObject
{
    Q_OBJECT
private slots:
    void musicOffStartsNoWebEngine_data();
    void musicOffStartsNoWebEngine();
    void noSongsStartsNoWebEngine_data();
    void noSongsStartsNoWebEngine();
    void musicOnStartsTheSongPage();

private:
    SongServer m_server;
    QByteArray songsToml() const
    {
        QByteArray toml = "[music]\nsongs = [";
        for (int n = 1; n <= 14; ++n)
            toml += "\"http://127.0.0.1:" + QByteArray::number(m_server.port) + "/song/" +
                    QByteArray::number(n) + "\",";
        return toml + "]\n";
    }
};

void TestMusicWeb::musicOffStartsNoWebEngine_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("no file") << QByteArray();
    QTest::newRow("switch 0") << QByteArray("[Music configuration]\r\nconfiguration=0\r\n");
    QTest::newRow("switch 2") << QByteArray("[Music configuration]\r\nconfiguration=2\r\n");
}

void TestMusicWeb::musicOffStartsNoWebEngine()
{
    QFETCH(QByteArray, file);
    QTemporaryDir dir;
    if (!file.isEmpty()) {
        QFile f(dir.path() + u"/Music configuration.ini"_s);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(file);
    }
    const Config config = Config::fromText(songsToml(), u"test"_s, nullptr);
    TestServices services(config);
    services.setRunDirectory(dir.path());
    App app(services, config);
    installMusic(app);
    app.start();
    // Minimising and restoring runs the music check again.
    app.mainWindow()->setPositionState(2);
    app.mainWindow()->setPositionState(0);
    QCoreApplication::processEvents();
    auto *browser = app.mainWindow()->get(mainWindowIds::music);
    QCOMPARE(browser->url(), QString());
    QVERIFY(!browser->hasEngine());
    QVERIFY(!webEngineLoaded());
    QCOMPARE(m_server.requests.load(), 0);
}

void TestMusicWeb::noSongsStartsNoWebEngine_data()
{
    QTest::addColumn<QByteArray>("toml");
    QTest::newRow("built-in configuration") << QByteArray();
    QTest::newRow("empty list") << QByteArray("[music]\nsongs = []\n");
}

// The switch on, but no song to play: neither the start-up check, nor a minimise and
// restore, nor the settings window (opened with the switch on, and again after its
// defaults were restored) starts a web engine.
void TestMusicWeb::noSongsStartsNoWebEngine()
{
    QFETCH(QByteArray, toml);
    QTemporaryDir dir;
    {
        QFile f(dir.path() + u"/Music configuration.ini"_s);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[Music configuration]\r\nconfiguration=1\r\n");
    }
    const Config config = Config::fromText(toml, u"test"_s, nullptr);
    TestServices services(config);
    services.setRunDirectory(dir.path());
    App app(services, config);
    installMusic(app);
    app.start();
    QCOMPARE(readMusicSwitch(services), 1);
    app.mainWindow()->setPositionState(2);
    app.mainWindow()->setPositionState(0);
    for (int opening = 0; opening < 2; ++opening) {
        app.runMenuEntry(MenuEntry::Settings);
        SettingsWindow *settings = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *form = qobject_cast<SettingsWindow *>(w);
            if (form && form->objectName() == u"设置窗口" && !form->isDestroying())
                settings = form;
        }
        QVERIFY(settings);
        const SettingsControls &c = settings->controls();
        QVERIFY(!c.musicOn->isEnabled());
        c.restoreDefaults->click();
        c.confirm->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QCoreApplication::processEvents();
    auto *browser = app.mainWindow()->get(mainWindowIds::music);
    QCOMPARE(browser->url(), QString());
    QVERIFY(!browser->hasEngine());
    QVERIFY(!webEngineLoaded());
}

void TestMusicWeb::musicOnStartsTheSongPage()
{
    QTemporaryDir dir;
    {
        QFile f(dir.path() + u"/Music configuration.ini"_s);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[Music configuration]\r\nconfiguration=1\r\n");
    }
    const Config config = Config::fromText(songsToml(), u"test"_s, nullptr);
    TestServices services(config);
    services.setRunDirectory(dir.path());
    App app(services, config);
    installMusic(app);
    app.start();
    auto *browser = app.mainWindow()->get(mainWindowIds::music);
    if (!browser->hasEngine())
        QSKIP("the web module could not be loaded here");
    QVERIFY(webEngineLoaded());
    QVERIFY(browser->isHidden());
    QCOMPARE(browser->url(), MusicPlayer::of(app)->currentSongAddress());
    // The hidden browser really fetches the song page.
    QTRY_VERIFY_WITH_TIMEOUT(m_server.requests.load() >= 1, 90000);
}

int main(int argc, char **argv)
{
    // The web module may be loaded after the application object exists only when
    // contexts are shared from the start.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    qunsetenv("LAUNCHER_NO_WEB");
    QApplication app(argc, argv);
    TestMusicWeb test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_music_web.moc"
