/*
 * Builds the settings window and carries out its buttons. settingsWindowDesign() lays the controls
 * out, SettingsControls finds them again by id, and the constructor styles and connects them. The
 * music handlers go through the click sound, the player and the buttons, and save the switch last.
 * Two of them wait a second with events running, during which the window can be destroyed, so
 * after the wait they rely on guarded pointers held in local variables.
 */
#include "music/settingswindow.h"

#include "core/services.h"
#include "frame/app.h"
#include "music/clicksound.h"
#include "music/musicplayer.h"
#include "music/musicswitch.h"
#include "toolkit/webengine.h"
#include "toolkit/widgets.h"

#include <QPointer>

namespace launcher {

namespace {

// The text must end in a null character: fromUtf16 gets no length and reads up to the terminator.
QString s(const char16_t *text)
{
    return QString::fromUtf16(text);
}

// A button of the two rows or the bottom, over a frame two pixels wider and taller.
void framedButton(std::vector<ControlDesign> &c, ControlId<Label> frame, ControlId<SuperBtn> button,
                  const char16_t *caption, QRect rect)
{
    // The rect grows by one pixel on each side: a button at (27, 95) of 78 x 28 gets a frame at
    // (26, 94) of 80 x 30.
    c.push_back(ControlDesign::of(frame, {}, rect.adjusted(-1, -1, 1, 1)));
    c.push_back(ControlDesign::of(button, {}, rect, s(caption), HandCursor));
}

const QByteArray &clickSound()
{
    // Computed on the first click and kept until the program ends, so later clicks reuse the same
    // 66,348 bytes (a 44-byte header and 16,576 frames of 4 bytes).
    static const QByteArray wav = clickSoundWav();
    return wav;
}

// A free function that takes the app, not a member: handlers call it after a wait, when the window
// and its m_app may no longer exist. A null app means nothing is saved.
void saveSwitch(App *app, const char16_t *value)
{
    if (app)
        saveMusicSwitch(app->services(), s(value));
}

// Runs the delay through Services; with a null app it returns at once, without waiting.
void waitFor(App *app, int ms)
{
    if (app)
        app->services().delay(ms);
}

} // namespace

// Looks the controls up once, so that the handlers can use plain pointers. Every id named here
// must also be in settingsWindowDesign(), because the pointers are used without a null check. They
// are good only as long as the form's controls exist.
SettingsControls::SettingsControls(const Form &form)
    : background(form.get(settingsIds::background)), title(form.get(settingsIds::title)),
      separator(form.get(settingsIds::separator)), frames{form.get(settingsIds::musicOffFrame),
                                                          form.get(settingsIds::musicOnFrame),
                                                          form.get(settingsIds::changeSongFrame),
                                                          form.get(settingsIds::copySongFrame),
                                                          form.get(settingsIds::repairToolFrame),
                                                          form.get(settingsIds::updateFrame),
                                                          form.get(settingsIds::desktopIconFrame),
                                                          form.get(settingsIds::restoreDefaultsFrame),
                                                          form.get(settingsIds::confirmFrame)},
      musicOff(form.get(settingsIds::musicOff)), musicOn(form.get(settingsIds::musicOn)),
      changeSong(form.get(settingsIds::changeSong)), copySong(form.get(settingsIds::copySong)),
      status(form.get(settingsIds::status)), update(form.get(settingsIds::update)),
      restoreDefaults(form.get(settingsIds::restoreDefaults)), confirm(form.get(settingsIds::confirm)),
      close(form.get(settingsIds::close))
{}

FormDesign settingsWindowDesign()
{
    using namespace settingsIds;
    FormDesign f;
    f.name = QStringLiteral("设置窗口");
    f.size = QSize(400, 400);
    f.flags = Borderless | DragAnywhere | Centered;
    f.title = s(u"设置");
    auto &c = f.controls;
    c.push_back(ControlDesign::of(background, {}, QRect(0, 0, 400, 400)));
    c.push_back(ControlDesign::of(title, {}, QRect(16, 5, 96, 24), s(u"设置")));
    c.push_back(ControlDesign::of(close, {}, QRect(370, 0, 30, 30), s(u"×"), HandCursor));
    c.push_back(ControlDesign::of(soundHeading, {}, QRect(16, 55, 80, 20), s(u"音效设置")));
    // The four buttons step by 90 pixels, 78 for the button and 12 for the gap: 27, 117, 207, 297.
    // With the frames' extra pixel on each side, 10 pixels stay free between neighbours.
    framedButton(c, musicOffFrame, musicOff, u"关闭音乐", QRect(27, 95, 78, 28));
    framedButton(c, musicOnFrame, musicOn, u"开启音乐", QRect(117, 95, 78, 28));
    framedButton(c, changeSongFrame, changeSong, u"更换音乐", QRect(207, 95, 78, 28));
    framedButton(c, copySongFrame, copySong, u"复制音乐", QRect(297, 95, 78, 28));
    c.push_back(ControlDesign::of(systemHeading, {}, QRect(16, 145, 80, 20), s(u"系统设置")));
    framedButton(c, repairToolFrame, repairTool, u"启动修复工具", QRect(27, 186, 118, 28));
    framedButton(c, updateFrame, update, u"检测更新", QRect(157, 186, 78, 28));
    framedButton(c, desktopIconFrame, desktopIcon, u"创建桌面图标", QRect(247, 186, 118, 28));
    c.push_back(ControlDesign::of(status, {}, QRect(33, 278, 327, 20), s(u"更多设置待添加。")));
    c.push_back(ControlDesign::of(slide, {}, QRect(248, 304, 128, 40)));
    c.push_back(ControlDesign::of(separator, {}, QRect(0, 350, 400, 1)));
    framedButton(c, restoreDefaultsFrame, restoreDefaults, u"恢复默认设置", QRect(10, 363, 98, 28));
    framedButton(c, confirmFrame, confirm, u"确认", QRect(330, 363, 58, 28));
    return f;
}

// The order matters: the Form base is constructed from the design first, and only then can
// m_controls look the controls up in it.
SettingsWindow::SettingsWindow(App &app, MusicPlayer &player)
    : Form(settingsWindowDesign()), m_app(&app), m_player(&player), m_controls(*this)
{
    const SettingsControls &c = m_controls;
    c.background->setStyleSheet(QStringLiteral("background: #ffffff; border: 1px solid #26aa47;"));
    c.title->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: bold;"));
    c.separator->setStyleSheet(QStringLiteral("background: #e6ece8;"));
    for (Label *frame : c.frames)
        frame->setStyleSheet(QStringLiteral("background: #d8e6dc;"));

    // Connected here, before installMusic calls load(), so no size change from loading is missed.
    // The slot runs on every sizeChanged, and each run with the switch at 1 draws a song anew.
    connect(this, &Form::sizeChanged, this, &SettingsWindow::showMusicState);
    connect(c.musicOn, &QPushButton::clicked, this, &SettingsWindow::turnMusicOn);
    connect(c.musicOff, &QPushButton::clicked, this, &SettingsWindow::turnMusicOff);
    connect(c.changeSong, &QPushButton::clicked, this, &SettingsWindow::changeSong);
    connect(c.copySong, &QPushButton::clicked, this, &SettingsWindow::copySongAddress);
    connect(c.restoreDefaults, &QPushButton::clicked, this, &SettingsWindow::restoreDefaults);
    connect(c.update, &QPushButton::clicked, this, &SettingsWindow::checkForUpdates);
    connect(c.confirm, &QPushButton::clicked, this, &Form::destroyWindow);
    connect(c.close, &QPushButton::clicked, this, &Form::destroyWindow);
    // However the window goes (its buttons, or the system close, which destroys it
    // as no can-be-closed handler is set), the main window takes input again.
    connect(this, &Form::willBeDestroyed, this, &SettingsWindow::enableMainWindow);
}

void SettingsWindow::showMusicState()
{
    if (!m_app)
        return;
    // Checked before the switch file, so without songs the file is neither looked for nor read,
    // and the buttons stay as showNoSongs() leaves them.
    if (m_player && !m_player->hasSongs()) {
        showNoSongs();
        return;
    }
    // A build without a web module (Windows with MinGW-w64) keeps the switch working but
    // cannot play the song pages: the status line says so.
    if (!webEngineBuilt())
        m_controls.status->setText(webEngineUnavailableText());
    Services &services = m_app->services();
    // No file has been written yet, or restoreDefaults() has deleted it: a song is drawn although
    // no switch asks for it.
    if (!services.fileExists(musicConfigPath(services))) {
        pickSong();
        m_controls.musicOn->setEnabled(false);
    }
    // Only 0 and 1 change a button; a file that holds 2, for example, leaves them as they are and
    // starts no song.
    const int value = readMusicSwitch(services);
    if (value == 0) {
        m_controls.musicOff->setEnabled(false);
    } else if (value == 1) {
        m_controls.musicOn->setEnabled(false);
        pickSong();
    }
}

// Without songs the music buttons could only start a browser that plays nothing:
// they are greyed out and tell why when pointed at, and the status line says it.
void SettingsWindow::showNoSongs()
{
    const SettingsControls &c = m_controls;
    for (SuperBtn *b : {c.musicOff, c.musicOn, c.changeSong, c.copySong}) {
        b->setEnabled(false);
        b->setToolTip(MusicPlayer::noSongsText());
    }
    c.status->setText(MusicPlayer::noSongsText());
}

// Sets the buttons only; the callers start or stop the player and save the switch themselves.
// "Music on" is the opposite of the other three, so it can be clicked just when they cannot.
void SettingsWindow::showPlaying(bool playing)
{
    m_controls.musicOff->setEnabled(playing);
    m_controls.copySong->setEnabled(playing);
    m_controls.changeSong->setEnabled(playing);
    m_controls.musicOn->setEnabled(!playing);
}

// The buttons change and the 1 is saved even when the player is gone, since pickSong() then simply
// does nothing. The saved 1 is what MusicPlayer::startIfSwitchedOn() looks for later.
void SettingsWindow::turnMusicOn()
{
    playClick();
    pickSong();
    showPlaying(true);
    saveSwitch(m_app, u"1");
}

// Sends the browser to the stop address and saves 0, so the next size change of the main window
// starts no song.
void SettingsWindow::turnMusicOff()
{
    playClick();
    stopMusic();
    showPlaying(false);
    saveSwitch(m_app, u"0");
}

void SettingsWindow::changeSong()
{
    playClick();
    stopMusic();
    showPlaying(true);
    // The page needs a moment to fall silent before the next one starts. The window
    // may be gone after the wait: from there on only what outlives it is used.
    const QPointer<App> app = m_app;
    const QPointer<MusicPlayer> player = m_player;
    waitFor(app, 1000);
    // Called on the player directly: the member pickSong() would read m_player from a window that
    // may be gone.
    if (player)
        player->pickSong();
    saveSwitch(app, u"1");
}

// Puts a label and the current address on the clipboard; before the first pick the address is
// empty and the label stands alone. The button itself reports success, with another caption for a
// second, and is disabled meanwhile so that it cannot be clicked again during the wait.
void SettingsWindow::copySongAddress()
{
    playClick();
    if (m_app)
        m_app->services().setClipboardText(s(u"音乐地址：") +
                                           (m_player ? m_player->currentSongAddress() : QString()));
    SuperBtn *copy = m_controls.copySong;
    copy->setCaption(s(u"复制完成"));
    copy->setEnabled(false);
    // The window may be gone after the wait; its button then with it.
    const QPointer<SettingsWindow> self(this);
    const QPointer<App> app = m_app;
    waitFor(app, 1000);
    if (self) {
        copy->setEnabled(true);
        copy->setCaption(s(u"复制音乐"));
    }
    saveSwitch(app, u"1");
}

// The default state is the absence of the file, not a stored value. A song is drawn at once, as
// showMusicState() does when it finds no file, while startIfSwitchedOn() reads the missing file as
// 0 and starts nothing.
void SettingsWindow::restoreDefaults()
{
    if (!m_app)
        return;
    Services &services = m_app->services();
    services.deleteFile(musicConfigPath(services));
    pickSong();
    m_controls.musicOn->setEnabled(false);
}

void SettingsWindow::checkForUpdates()
{
    const QPointer<SettingsWindow> self(this);
    if (m_app)
        m_app->openWindow(MenuEntry::Update);
    // This window may have gone while the other one opened; destroyWindow() may be called only if
    // it is still there.
    if (self)
        destroyWindow();
}

// Runs on willBeDestroyed, whichever way the window closes. The app or its main window may already
// be gone by then, so both are checked.
void SettingsWindow::enableMainWindow()
{
    if (m_app && m_app->mainWindow())
        m_app->mainWindow()->setEnabled(true);
}

void SettingsWindow::playClick()
{
    if (m_app)
        m_app->services().playSound(clickSound());
}

// m_player turns null by itself when the player is destroyed, so the handlers can call this and
// stopMusic() without a check of their own.
void SettingsWindow::pickSong()
{
    if (m_player)
        m_player->pickSong();
}

void SettingsWindow::stopMusic()
{
    if (m_player)
        m_player->stop();
}

} // namespace launcher
