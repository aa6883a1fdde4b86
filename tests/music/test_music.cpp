#include "core/config.h"
#include "frame/app.h"
#include "frame/layouts.h"
#include "frame/modules.h"
#include "music/clicksound.h"
#include "music/musicplayer.h"
#include "music/musicswitch.h"
#include "music/settingswindow.h"
#include "platform/qtservices.h"
#include "recordingservices.h"
#include "toolkit/form.h"
#include "toolkit/webengine.h"
#include "toolkit/widgets.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>
#include <QtTest>

#include <climits>
#include <memory>

using namespace launcher;
using namespace Qt::StringLiterals;

namespace {

// The real services with the run directory in a temporary folder. Sound, INI writes,
// attributes and the clipboard still do their real work; they are only noted in the
// log as well, so a test can check what a handler did and in which order.
using TestServices = launcher::test::RecordingServices;

const QString settingsName = u"设置窗口"_s;

// Fourteen song pages in the music site's form (entry 6 without album). The host is
// one that never resolves: these tests run without the web module and load nothing.
QStringList testSongs()
{
    QStringList songs;
    for (int n = 1; n <= 14; ++n) {
        songs << u"https://songs.invalid/song/#hash="_s +
                     QString::number(0xABC00 + n, 16).toUpper().rightJustified(32, u'0') +
                     (n == 6 ? QString() : u"&album_id="_s + QString::number(1000 + n));
    }
    return songs;
}

QByteArray songsToml(const QStringList &songs)
{
    QByteArray toml = "[music]\nsongs = [";
    for (const QString &song : songs)
        toml += "\"" + song.toUtf8() + "\", ";
    return toml + "]\n";
}

const ControlId<SuperBtn> musicButtons[] = {settingsIds::musicOff, settingsIds::musicOn,
                                            settingsIds::changeSong, settingsIds::copySong};

// A started program with its music area installed, its run directory a fresh
// temporary folder.
struct Env
{
    explicit Env(const QByteArray &switchFile = {}, bool writeFile = false,
                 const QByteArray &toml = songsToml(testSongs()))
        : config(Config::fromText(toml, u"test"_s, nullptr)), services(config), app(services, config)
    {
        services.setRunDirectory(dir.path());
        services.setRunProgramResult(false);
        if (writeFile)
            writeSwitchFile(switchFile);
        installMusic(app);
        player = MusicPlayer::of(app);
        // Connected before the main window loads, so the pick of its first sizing is seen.
        app.onMainWindowBuilt([this](Form *main) {
            browser = main->get(mainWindowIds::music);
            QObject::connect(browser, &HtmlViewer::navigated, browser, [this](const QString &url) {
                if (url == player->stopAddress())
                    services.note(u"stop"_s);
                else if (player->songs().contains(url))
                    services.note(u"song"_s);
                else
                    services.note(u"navigate:"_s + url);
            });
        });
        app.start();
    }
    ~Env()
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->objectName() == settingsName)
                delete w;
        }
    }

    QString switchPath() const { return dir.path() + u"/Music configuration.ini"_s; }
    void writeSwitchFile(const QByteArray &bytes)
    {
        QFile file(switchPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QString savedSwitch()
    {
        return services.readIni(switchPath(), u"Music configuration"_s, u"configuration"_s);
    }

    Form *openSettings()
    {
        app.runMenuEntry(MenuEntry::Settings);
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *form = qobject_cast<Form *>(w);
            if (form && form->objectName() == settingsName && !form->isDestroying())
                return form;
        }
        return nullptr;
    }

    QTemporaryDir dir;
    Config config;
    TestServices services;
    App app;
    MusicPlayer *player = nullptr;
    HtmlViewer *browser = nullptr;
};

QString buttonStates(Form *form)
{
    QStringList states;
    for (const ControlId<SuperBtn> id : musicButtons)
        states << id.str() + (form->get(id)->isEnabled() ? u"+" : u"-");
    return states.join(u' ');
}

void checkCurrentSong(const Env &env)
{
    const int n = env.player->currentSongNumber();
    QVERIFY2(n >= 1 && n <= 14, qPrintable(QString::number(n)));
    QCOMPARE(env.player->currentSongAddress(), env.player->songs().at(n - 1));
    QCOMPARE(env.browser->url(), env.player->currentSongAddress());
}

quint32 u32(const QByteArray &b, int at)
{
    return qFromLittleEndian<quint32>(b.constData() + at);
}
quint16 u16(const QByteArray &b, int at)
{
    return qFromLittleEndian<quint16>(b.constData() + at);
}

} // namespace

class TestMusic : public QObject
{
    Q_OBJECT
private slots:
    void switchValue_data();
    void switchValue();
    void switchFileAtStart_data();
    void switchFileAtStart();
    void songTableFromConfiguration();
    void noSongs_data();
    void noSongs();
    void withoutWebModule();
    void minimiseAndRestoreDrawTwice();
    void settingsOpening_data();
    void settingsOpening();
    void musicButtons_data();
    void musicButtons();
    void copyAddress_data();
    void copyAddress();
    void restoreDefaults();
    void windowClosedDuringWait_data();
    void windowClosedDuringWait();
    void closingEnablesMainWindow_data();
    void closingEnablesMainWindow();
    void settingsLayout();
    void clickSoundFormat();
};

void TestMusic::switchValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::newRow("empty") << u""_s << 0;
    QTest::newRow("0") << u"0"_s << 0;
    QTest::newRow("1") << u"1"_s << 1;
    QTest::newRow("2") << u"2"_s << 2;
    QTest::newRow("leading blank") << u" 1"_s << 1;
    QTest::newRow("leading tab and blanks") << u"\t  1"_s << 1;
    QTest::newRow("plus sign") << u"+1"_s << 1;
    QTest::newRow("minus sign") << u"-1"_s << -1;
    QTest::newRow("digits then letter") << u"1x"_s << 1;
    QTest::newRow("digits then blank") << u"1 2"_s << 1;
    QTest::newRow("leading zeros") << u"001"_s << 1;
    QTest::newRow("letter") << u"x"_s << 0;
    QTest::newRow("sign alone") << u"+"_s << 0;
    QTest::newRow("blank between sign and digit") << u"- 1"_s << 0;
    QTest::newRow("full-width digit is no digit") << u"１"_s << 0;
    // 2^32 + 1 must not wrap round to 1 (on).
    QTest::newRow("beyond 32 bits") << u"4294967297"_s << INT_MAX;
    QTest::newRow("far below") << u"-99999999999"_s << INT_MIN;
    QTest::newRow("int max") << u"2147483647"_s << INT_MAX;
    QTest::newRow("int min") << u"-2147483648"_s << INT_MIN;
}

void TestMusic::switchValue()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    QCOMPARE(musicSwitchValue(text), value);
}

void TestMusic::switchFileAtStart_data()
{
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("value");
    const QByteArray section = "[Music configuration]\r\n";
    QTest::newRow("missing file") << false << QByteArray() << 0;
    QTest::newRow("missing key") << true << section + "other=1\r\n" << 0;
    QTest::newRow("missing section") << true << QByteArray("[Other]\r\nconfiguration=1\r\n") << 0;
    QTest::newRow("empty value") << true << section + "configuration=\r\n" << 0;
    QTest::newRow("0") << true << section + "configuration=0\r\n" << 0;
    QTest::newRow("1") << true << section + "configuration=1\r\n" << 1;
    QTest::newRow("2") << true << section + "configuration=2\r\n" << 2;
    QTest::newRow("blank before 1") << true << section + "configuration= 1\r\n" << 1;
    QTest::newRow("+1") << true << section + "configuration=+1\r\n" << 1;
    QTest::newRow("-1") << true << section + "configuration=-1\r\n" << -1;
    QTest::newRow("1x") << true << section + "configuration=1x\r\n" << 1;
    QTest::newRow("x") << true << section + "configuration=x\r\n" << 0;
    QTest::newRow("LF line ends") << true << QByteArray("[Music configuration]\nconfiguration=1\n") << 1;
}

// The file read through the real INI reader, and the start-up rule on top of it:
// only 1 plays; otherwise the music browser never navigates, so it never needs a
// web engine.
void TestMusic::switchFileAtStart()
{
    QFETCH(bool, fileExists);
    QFETCH(QByteArray, content);
    QFETCH(int, value);
    Env env(content, fileExists);
    QCOMPARE(readMusicSwitch(env.services), value);
    if (value == 1) {
        QCOMPARE(env.services.log(), QStringList{u"song"_s});
        checkCurrentSong(env);
    } else {
        QVERIFY(env.services.log().isEmpty());
        QCOMPARE(env.browser->url(), QString());
        QCOMPARE(env.player->currentSongNumber(), 0);
        QCOMPARE(env.player->currentSongAddress(), QString());
    }
    // Reading never writes: the file is as it was.
    QCOMPARE(QFile::exists(env.switchPath()), fileExists);
}

void TestMusic::songTableFromConfiguration()
{
    Env env;
    const QStringList songs = env.player->songs();
    QCOMPARE(songs, testSongs());
    QVERIFY(env.player->hasSongs());
    const QRegularExpression withAlbum(u"^https://[^#]+#hash=[0-9A-F]{32}&album_id=[0-9]+$"_s);
    const QRegularExpression withoutAlbum(u"^https://[^#]+#hash=[0-9A-F]{32}$"_s);
    for (int n = 1; n <= 14; ++n) {
        const QRegularExpression &form = n == 6 ? withoutAlbum : withAlbum;
        QVERIFY2(form.match(songs.at(n - 1)).hasMatch(), qPrintable(songs.at(n - 1)));
    }
    QVERIFY(!env.player->stopAddress().isEmpty());
    QVERIFY(!songs.contains(env.player->stopAddress()));

    // Every draw lands on a table entry; over many draws every entry comes up.
    QSet<int> drawn;
    for (int i = 0; i < 600 && drawn.size() < 14; ++i) {
        env.player->pickSong();
        checkCurrentSong(env);
        drawn.insert(env.player->currentSongNumber());
    }
    QCOMPARE(drawn.size(), 14);

    env.player->stop();
    QCOMPARE(env.browser->url(), env.player->stopAddress());
}

void TestMusic::noSongs_data()
{
    QTest::addColumn<QByteArray>("toml");
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<QByteArray>("value");
    const QByteArray empty = "[music]\nsongs = []\n";
    // The built-in configuration ships no songs.
    QTest::newRow("defaults, switch 1") << QByteArray() << true << QByteArray("1");
    QTest::newRow("no file") << empty << false << QByteArray();
    QTest::newRow("switch 0") << empty << true << QByteArray("0");
    QTest::newRow("switch 1") << empty << true << QByteArray("1");
    QTest::newRow("switch 7") << empty << true << QByteArray("7");
    QTest::newRow("only empty entries")
        << QByteArray("[music]\nsongs = [\"\", \"\"]\n") << true << QByteArray("1");
}

// With no song configured nothing ever points the music browser anywhere (so no web
// engine starts for it), whatever the switch says, and the settings window says
// why its music buttons do nothing.
void TestMusic::noSongs()
{
    QFETCH(QByteArray, toml);
    QFETCH(bool, fileExists);
    QFETCH(QByteArray, value);
    Env env("[Music configuration]\r\nconfiguration=" + value + "\r\n", fileExists, toml);
    QVERIFY(!env.player->hasSongs());
    QVERIFY(env.browser);

    // Start-up and every later size change of the main window.
    env.app.mainWindow()->setPositionState(2);
    env.app.mainWindow()->setPositionState(0);
    env.player->pickSong();
    env.player->stop();
    QCOMPARE(env.services.log(), QStringList());
    QCOMPARE(env.player->currentSongNumber(), 0);
    QCOMPARE(env.player->currentSongAddress(), QString());

    Form *settings = env.openSettings();
    QVERIFY(settings);
    QCOMPARE(buttonStates(settings), u"关闭音乐- 开启音乐- 更换音乐- 复制音乐-"_s);
    for (const ControlId<SuperBtn> id : ::musicButtons)
        QCOMPARE(settings->get(id)->toolTip(), u"未配置音乐"_s);
    QCOMPARE(settings->get(settingsIds::status)->text(), u"未配置音乐"_s);
    QCOMPARE(MusicPlayer::noSongsText(), u"未配置音乐"_s);
    // The rest of the window works as always.
    for (const ControlId<SuperBtn> id :
         {settingsIds::update, settingsIds::restoreDefaults, settingsIds::confirm, settingsIds::close})
        QVERIFY(settings->get(id)->isEnabled());
    QCOMPARE(QFile::exists(env.switchPath()), fileExists);
    settings->get(settingsIds::restoreDefaults)->click();
    QVERIFY(!QFile::exists(env.switchPath()));
    QCOMPARE(buttonStates(settings), u"关闭音乐- 开启音乐- 更换音乐- 复制音乐-"_s);

    // Nothing navigated at any point: no song, no stop, no other address.
    QCOMPARE(env.services.log(), QStringList());
    QCOMPARE(env.browser->url(), QString());
}

// A build without a web module (Windows with MinGW-w64) cannot play the song pages: the
// settings window's status line says so and the music browser shows the notice with the
// song's address, while the switch and its buttons work as always. A build with the module
// keeps the status line's own text.
void TestMusic::withoutWebModule()
{
    Env env("[Music configuration]\r\nconfiguration=1\r\n", true);
    QVERIFY(env.player->hasSongs());
    QVERIFY(env.browser);
    Form *settings = env.openSettings();
    QVERIFY(settings);
    const QString status = settings->get(settingsIds::status)->text();
    if (webEngineBuilt()) {
        QCOMPARE(status, u"更多设置待添加。"_s);
        return;
    }
    QCOMPARE(status, u"网页组件不可用"_s);
    QCOMPARE(webEngineUnavailableText(), u"网页组件不可用"_s);
    const QList<QLabel *> notices = env.browser->findChildren<QLabel *>();
    QCOMPARE(notices.size(), 1);
    QCOMPARE(notices.first()->text(), u"网页组件不可用："_s + env.player->currentSongAddress());
    QVERIFY(settings->get(settingsIds::changeSong)->isEnabled());
}

void TestMusic::minimiseAndRestoreDrawTwice()
{
    Env env("[Music configuration]\r\nconfiguration=1\r\n", true);
    QCOMPARE(env.services.log(), QStringList{u"song"_s});
    env.app.mainWindow()->setPositionState(2);
    QVERIFY(env.app.mainWindow()->isMinimized());
    env.app.mainWindow()->setPositionState(0);
    QVERIFY(!env.app.mainWindow()->isMinimized());
    QCOMPARE(env.services.log(), (QStringList{u"song"_s, u"song"_s, u"song"_s}));
    checkCurrentSong(env);
}

void TestMusic::settingsOpening_data()
{
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("states");
    QTest::addColumn<QStringList>("log");
    QTest::newRow("no file") << false << QByteArray() << u"关闭音乐- 开启音乐- 更换音乐+ 复制音乐+"_s
                             << QStringList{u"song"_s};
    QTest::newRow("switch 0") << true << QByteArray("0") << u"关闭音乐- 开启音乐+ 更换音乐+ 复制音乐+"_s
                              << QStringList{};
    // The song playing since start is replaced by a new draw.
    QTest::newRow("switch 1") << true << QByteArray("1") << u"关闭音乐+ 开启音乐- 更换音乐+ 复制音乐+"_s
                              << QStringList{u"song"_s, u"song"_s};
    QTest::newRow("switch 7") << true << QByteArray("7") << u"关闭音乐+ 开启音乐+ 更换音乐+ 复制音乐+"_s
                              << QStringList{};
}

void TestMusic::settingsOpening()
{
    QFETCH(bool, fileExists);
    QFETCH(QByteArray, value);
    QFETCH(QString, states);
    QFETCH(QStringList, log);
    Env env("[Music configuration]\r\nconfiguration=" + value + "\r\n", fileExists);
    Form *settings = env.openSettings();
    QVERIFY(settings);
    QVERIFY(settings->isVisible());
    QVERIFY(!settings->isModal());
    QVERIFY(!settings->parentWidget());
    QVERIFY(!env.app.mainWindow()->isEnabled());
    QVERIFY(env.app.mainWindow()->isVisible());
    QCOMPARE(buttonStates(settings), states);
    QCOMPARE(env.services.log(), log);
    if (!log.isEmpty())
        checkCurrentSong(env);
    // Opening only reads.
    QCOMPARE(QFile::exists(env.switchPath()), fileExists);
    // The other buttons are all enabled.
    for (const ControlId<SuperBtn> id :
         {settingsIds::repairTool, settingsIds::update, settingsIds::desktopIcon,
          settingsIds::restoreDefaults, settingsIds::confirm, settingsIds::close})
        QVERIFY(settings->get(id)->isEnabled());
    // With songs configured nothing speaks of missing music (a build without a web module
    // says that it cannot play them).
    QCOMPARE(settings->get(settingsIds::status)->text(),
             webEngineBuilt() ? u"更多设置待添加。"_s : webEngineUnavailableText());
    for (const ControlId<SuperBtn> id : ::musicButtons)
        QCOMPARE(settings->get(id)->toolTip(), QString());
}

void TestMusic::musicButtons_data()
{
    QTest::addColumn<QByteArray>("opening");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("states");
    QTest::addColumn<QStringList>("log");
    const QStringList saveOn{u"save:1"_s, u"attributes:2"_s};
    const QStringList saveOff{u"save:0"_s, u"attributes:2"_s};
    QTest::newRow("开启音乐 when off")
        << QByteArray("0") << settingsIds::musicOn.str() << u"关闭音乐+ 开启音乐- 更换音乐+ 复制音乐+"_s
        << QStringList{u"sound"_s, u"song"_s} + saveOn;
    QTest::newRow("关闭音乐 when on")
        << QByteArray("1") << settingsIds::musicOff.str() << u"关闭音乐- 开启音乐+ 更换音乐- 复制音乐-"_s
        << QStringList{u"sound"_s, u"stop"_s} + saveOff;
    QTest::newRow("更换音乐 when off")
        << QByteArray("0") << settingsIds::changeSong.str() << u"关闭音乐+ 开启音乐- 更换音乐+ 复制音乐+"_s
        << QStringList{u"sound"_s, u"stop"_s, u"song"_s} + saveOn;
    QTest::newRow("更换音乐 when on")
        << QByteArray("1") << settingsIds::changeSong.str() << u"关闭音乐+ 开启音乐- 更换音乐+ 复制音乐+"_s
        << QStringList{u"sound"_s, u"stop"_s, u"song"_s} + saveOn;
    // Copying saves "1" but leaves the buttons as they were.
    QTest::newRow("复制音乐 when off")
        << QByteArray("0") << settingsIds::copySong.str() << u"关闭音乐- 开启音乐+ 更换音乐+ 复制音乐+"_s
        << QStringList{u"sound"_s, u"clipboard:音乐地址："_s} + saveOn;
}

void TestMusic::musicButtons()
{
    QFETCH(QByteArray, opening);
    QFETCH(QString, button);
    QFETCH(QString, states);
    QFETCH(QStringList, log);
    Env env("[Music configuration]\r\nconfiguration=" + opening + "\r\n", true);
    Form *settings = env.openSettings();
    QVERIFY(settings);
    env.services.clear();
    settings->get(ControlId<SuperBtn>{button})->click();
    QCOMPARE(env.services.log(), log);
    QCOMPARE(buttonStates(settings), states);
    QCOMPARE(env.savedSwitch(), log.contains(u"save:1"_s) ? u"1"_s : u"0"_s);
    QCOMPARE(env.services.sounds().size(), 1);
    QCOMPARE(env.services.sounds().first(), clickSoundWav());
    if (log.contains(u"song"_s))
        checkCurrentSong(env);
    if (log.contains(u"stop"_s) && !log.contains(u"song"_s))
        QCOMPARE(env.browser->url(), env.player->stopAddress());
}

void TestMusic::copyAddress_data()
{
    QTest::addColumn<QByteArray>("opening");
    QTest::addColumn<bool>("picked");
    // Switch 0: nothing was picked in this run, so the address is empty.
    QTest::newRow("before any pick") << QByteArray("0") << false;
    QTest::newRow("after a pick") << QByteArray("1") << true;
}

void TestMusic::copyAddress()
{
    QFETCH(QByteArray, opening);
    QFETCH(bool, picked);
    Env env("[Music configuration]\r\nconfiguration=" + opening + "\r\n", true);
    Form *settings = env.openSettings();
    QVERIFY(settings);
    QCOMPARE(env.player->currentSongNumber() != 0, picked);
    auto *copy = settings->get(settingsIds::copySong);

    // What the button shows while the handler waits.
    QString captionDuringWait;
    bool enabledDuringWait = true;
    QTimer::singleShot(0, copy, [&] {
        captionDuringWait = copy->caption();
        enabledDuringWait = copy->isEnabled();
    });
    copy->click();

    const QString expected = u"音乐地址："_s + (picked ? env.player->currentSongAddress() : QString());
    QCOMPARE(QGuiApplication::clipboard()->text(), expected);
    QCOMPARE(captionDuringWait, u"复制完成"_s);
    QVERIFY(!enabledDuringWait);
    QCOMPARE(copy->caption(), u"复制音乐"_s);
    QVERIFY(copy->isEnabled());
    // Even with music off now, music starts with the next program start.
    QCOMPARE(env.savedSwitch(), u"1"_s);
}

void TestMusic::restoreDefaults()
{
    Env env("[Music configuration]\r\nconfiguration=0\r\n", true);
    Form *settings = env.openSettings();
    QVERIFY(settings);
    QCOMPARE(buttonStates(settings), u"关闭音乐- 开启音乐+ 更换音乐+ 复制音乐+"_s);
    env.services.clear();
    settings->get(settingsIds::restoreDefaults)->click();
    QVERIFY(!QFile::exists(env.switchPath()));
    QCOMPARE(env.services.log(), QStringList{u"song"_s});
    checkCurrentSong(env);
    QCOMPARE(buttonStates(settings), u"关闭音乐- 开启音乐- 更换音乐+ 复制音乐+"_s);

    // The next opening finds no file: a song starts and both switches end disabled.
    settings->get(settingsIds::confirm)->click();
    QVERIFY(env.app.mainWindow()->isEnabled());
    env.services.clear();
    settings = env.openSettings();
    QVERIFY(settings);
    QCOMPARE(env.services.log(), QStringList{u"song"_s});
    QCOMPARE(buttonStates(settings), u"关闭音乐- 开启音乐- 更换音乐+ 复制音乐+"_s);
}

void TestMusic::windowClosedDuringWait_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("log");
    QTest::newRow("更换音乐") << settingsIds::changeSong.str()
                              << QStringList{u"sound"_s, u"stop"_s, u"song"_s, u"save:1"_s,
                                             u"attributes:2"_s};
    QTest::newRow("复制音乐") << settingsIds::copySong.str()
                              << QStringList{u"sound"_s, u"clipboard:音乐地址："_s, u"save:1"_s,
                                             u"attributes:2"_s};
}

// The waits run events: the user may close the window meanwhile. The handler then
// skips the window's buttons but still picks the song and saves the switch.
void TestMusic::windowClosedDuringWait()
{
    QFETCH(QString, button);
    QFETCH(QStringList, log);
    Env env("[Music configuration]\r\nconfiguration=0\r\n", true);
    QPointer<Form> settings = env.openSettings();
    QVERIFY(settings);
    env.services.clear();
    bool closedDuringWait = false;
    QTimer::singleShot(0, settings, [&] {
        closedDuringWait = true;
        settings->get(settingsIds::close)->click();
    });
    settings->get(ControlId<SuperBtn>{button})->click();
    QVERIFY(closedDuringWait);
    QCOMPARE(env.services.log(), log);
    QCOMPARE(env.savedSwitch(), u"1"_s);
    if (log.contains(u"song"_s))
        checkCurrentSong(env);
    QTRY_VERIFY_WITH_TIMEOUT(settings.isNull(), 10000);
    QVERIFY(env.app.mainWindow()->isEnabled());
}

void TestMusic::closingEnablesMainWindow_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("updateOpened");
    QTest::newRow("确认") << settingsIds::confirm.str() << false;
    QTest::newRow("×") << settingsIds::close.str() << false;
    QTest::newRow("检测更新") << settingsIds::update.str() << true;
    QTest::newRow("system close") << QString() << false;
}

void TestMusic::closingEnablesMainWindow()
{
    QFETCH(QString, way);
    QFETCH(bool, updateOpened);
    Env env;
    int updateOpenings = 0;
    QPointer<Form> settings;
    env.app.setMenuAction(MenuEntry::Update, [&](App &) {
        ++updateOpenings;
        // The settings window still exists when the update window opens.
        QVERIFY(settings && !settings->isDestroying());
    });
    settings = env.openSettings();
    QVERIFY(settings);
    QVERIFY(!env.app.mainWindow()->isEnabled());
    if (way.isEmpty())
        QVERIFY(settings->close() || settings->isDestroying());
    else
        settings->get(ControlId<SuperBtn>{way})->click();
    QVERIFY(env.app.mainWindow()->isEnabled());
    QCOMPARE(updateOpenings, updateOpened ? 1 : 0);
    // The main window is only enabled, never hidden or shown by this window.
    QVERIFY(env.app.mainWindow()->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(settings.isNull(), 10000);
}

void TestMusic::settingsLayout()
{
    const FormDesign design = settingsWindowDesign();
    QCOMPARE(design.size, QSize(400, 400));
    Env env;
    auto form = std::make_unique<SettingsWindow>(env.app, *env.player);
    namespace ids = settingsIds;
    struct Row
    {
        QWidget *widget;
        const char16_t *name;
        const char16_t *caption;
        QRect rect;
        QWidget *frame; // the label behind a button of the rows and the bottom
    };
    const auto button = [&form](ControlId<SuperBtn> id) -> QWidget * { return form->get(id); };
    const auto label = [&form](ControlId<Label> id) -> QWidget * { return form->get(id); };
    const Row rows[] = {
        {label(ids::title), u"标签", u"设置", QRect(16, 5, 96, 24), nullptr},
        {button(ids::close), u"关闭", u"×", QRect(370, 0, 30, 30), nullptr},
        {label(ids::soundHeading), u"标签a", u"音效设置", QRect(16, 55, 80, 20), nullptr},
        {button(ids::musicOff), u"关闭音乐", u"关闭音乐", QRect(27, 95, 78, 28), label(ids::musicOffFrame)},
        {button(ids::musicOn), u"开启音乐", u"开启音乐", QRect(117, 95, 78, 28), label(ids::musicOnFrame)},
        {button(ids::changeSong), u"更换音乐", u"更换音乐", QRect(207, 95, 78, 28),
         label(ids::changeSongFrame)},
        {button(ids::copySong), u"复制音乐", u"复制音乐", QRect(297, 95, 78, 28), label(ids::copySongFrame)},
        {label(ids::systemHeading), u"标签a1", u"系统设置", QRect(16, 145, 80, 20), nullptr},
        {button(ids::repairTool), u"修复工具", u"启动修复工具", QRect(27, 186, 118, 28),
         label(ids::repairToolFrame)},
        {button(ids::update), u"更新", u"检测更新", QRect(157, 186, 78, 28), label(ids::updateFrame)},
        {button(ids::desktopIcon), u"图标创建", u"创建桌面图标", QRect(247, 186, 118, 28),
         label(ids::desktopIconFrame)},
        {label(ids::status), u"标签a2", u"更多设置待添加。", QRect(33, 278, 327, 20), nullptr},
        {button(ids::restoreDefaults), u"恢复默认", u"恢复默认设置", QRect(10, 363, 98, 28),
         label(ids::restoreDefaultsFrame)},
        {button(ids::confirm), u"确定", u"确认", QRect(330, 363, 58, 28), label(ids::confirmFrame)},
    };
    for (const Row &row : rows) {
        const QString name = QString::fromUtf16(row.name);
        QWidget *w = row.widget;
        QCOMPARE(w->objectName(), name);
        QCOMPARE(w->mapTo(form.get(), QPoint(0, 0)), row.rect.topLeft());
        QCOMPARE(w->size(), row.rect.size());
        if (auto *b = qobject_cast<SuperBtn *>(w)) {
            QCOMPARE(b->caption(), QString::fromUtf16(row.caption));
            QVERIFY(w->isEnabled());
        } else {
            QCOMPARE(qobject_cast<QLabel *>(w)->text(), QString::fromUtf16(row.caption));
        }
        // Buttons of the rows and the bottom sit on a frame two pixels larger.
        if (row.frame) {
            QCOMPARE(row.frame->objectName(), u"框"_s + name);
            QCOMPARE(row.frame->geometry(), row.rect.adjusted(-1, -1, 1, 1));
        }
    }
    QCOMPARE(form->get(ids::slide)->objectName(), u"滑动按钮EX1"_s);
    QCOMPARE(form->get(ids::slide)->geometry(), QRect(248, 304, 128, 40));
    QCOMPARE(form->get(ids::separator)->geometry(), QRect(0, 350, 400, 1));
}

void TestMusic::clickSoundFormat()
{
    const QByteArray wav = clickSoundWav();
    QCOMPARE(wav.size(), 44 + 16576 * 4);
    QCOMPARE(wav.left(4), QByteArray("RIFF"));
    QCOMPARE(u32(wav, 4), quint32(wav.size() - 8));
    QCOMPARE(wav.mid(8, 8), QByteArray("WAVEfmt "));
    QCOMPARE(u32(wav, 16), 16u);         // fmt chunk size
    QCOMPARE(u16(wav, 20), quint16(1));  // PCM
    QCOMPARE(u16(wav, 22), quint16(2));  // channels
    QCOMPARE(u32(wav, 24), 44100u);      // frames per second
    QCOMPARE(u32(wav, 28), 44100u * 4);  // bytes per second
    QCOMPARE(u16(wav, 32), quint16(4));  // block align
    QCOMPARE(u16(wav, 34), quint16(16)); // bits
    QCOMPARE(wav.mid(36, 4), QByteArray("data"));
    QCOMPARE(u32(wav, 40) / 4, 16576u); // frames

    // A click: loud at once, silent long before the end, the same on both channels.
    auto sample = [&](int frame, int channel) { return qint16(u16(wav, 44 + frame * 4 + channel * 2)); };
    int peak = 0;
    int peakFrame = 0;
    for (int f = 0; f < 16576; ++f) {
        QCOMPARE(sample(f, 0), sample(f, 1));
        if (std::abs(sample(f, 0)) > peak) {
            peak = std::abs(sample(f, 0));
            peakFrame = f;
        }
    }
    QVERIFY2(peak > 8000, qPrintable(QString::number(peak)));
    QVERIFY2(peakFrame < 441, qPrintable(QString::number(peakFrame))); // within 10 ms
    QCOMPARE(sample(0, 0), qint16(0));                                 // no pop at the start
    for (int f = 16576 - 4410; f < 16576; ++f)                         // the last 100 ms
        QVERIFY(std::abs(sample(f, 0)) <= 2);
    QCOMPARE(clickSoundWav(), wav);
}

int main(int argc, char **argv)
{
    // Without the web module the music browser records its address without an engine.
    qputenv("LAUNCHER_NO_WEB", "1");
    QApplication app(argc, argv);
    TestMusic test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_music.moc"
