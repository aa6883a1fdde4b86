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

QString s(const char16_t *text)
{
    return QString::fromUtf16(text);
}

// A button of the two rows or the bottom, over a frame two pixels wider and taller.
void framedButton(std::vector<ControlDesign> &c, ControlId<Label> frame, ControlId<SuperBtn> button,
                  const char16_t *caption, QRect rect)
{
    c.push_back(ControlDesign::of(frame, {}, rect.adjusted(-1, -1, 1, 1)));
    c.push_back(ControlDesign::of(button, {}, rect, s(caption), HandCursor));
}

const QByteArray &clickSound()
{
    static const QByteArray wav = clickSoundWav();
    return wav;
}

} // namespace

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

Form *createSettingsWindow(App &app)
{
    auto *form = new Form(settingsWindowDesign());
    const SettingsControls c(*form);
    c.background->setStyleSheet(QStringLiteral("background: #ffffff; border: 1px solid #26aa47;"));
    c.title->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: bold;"));
    c.separator->setStyleSheet(QStringLiteral("background: #e6ece8;"));
    for (Label *frame : c.frames)
        frame->setStyleSheet(QStringLiteral("background: #d8e6dc;"));

    // The handlers wait with events running, so the window (and in principle the
    // program) may be gone when they carry on: everything is reached through guards.
    // The controls live as long as the window.
    const QPointer<App> appGuard(&app);
    const QPointer<Form> window(form);
    auto setEnabled = [window](SuperBtn *button, bool enabled) {
        if (window)
            button->setEnabled(enabled);
    };
    auto player = [appGuard]() -> MusicPlayer * { return appGuard ? MusicPlayer::of(*appGuard) : nullptr; };
    auto pickSong = [player] {
        if (MusicPlayer *p = player())
            p->pickSong();
    };
    auto stopMusic = [player] {
        if (MusicPlayer *p = player())
            p->stop();
    };
    auto save = [appGuard](const char16_t *value) {
        if (appGuard)
            saveMusicSwitch(appGuard->services(), s(value));
    };
    auto click = [appGuard] {
        if (appGuard)
            appGuard->services().playSound(clickSound());
    };
    auto wait = [appGuard](int ms) {
        if (appGuard)
            appGuard->services().delay(ms);
    };

    // Without songs the music buttons could only start a browser that plays nothing:
    // they are greyed out and tell why when pointed at, and the status line says it.
    auto sayNoSongs = [window, c] {
        if (!window)
            return;
        for (SuperBtn *b : {c.musicOff, c.musicOn, c.changeSong, c.copySong}) {
            b->setEnabled(false);
            b->setToolTip(MusicPlayer::noSongsText());
        }
        c.status->setText(MusicPlayer::noSongsText());
    };

    QObject::connect(form, &Form::sizeChanged, form, [appGuard, c, player, sayNoSongs, setEnabled, pickSong] {
        if (!appGuard)
            return;
        if (const MusicPlayer *p = player(); p && !p->hasSongs()) {
            sayNoSongs();
            return;
        }
        // A build without a web module (Windows with MinGW-w64) keeps the switch working but
        // cannot play the song pages: the status line says so.
        if (!webEngineBuilt())
            c.status->setText(webEngineUnavailableText());
        Services &services = appGuard->services();
        if (!services.fileExists(musicConfigPath(services))) {
            pickSong();
            setEnabled(c.musicOn, false);
        }
        const int value = readMusicSwitch(services);
        if (value == 0) {
            setEnabled(c.musicOff, false);
        } else if (value == 1) {
            setEnabled(c.musicOn, false);
            pickSong();
        }
    });

    QObject::connect(c.musicOn, &QPushButton::clicked, form, [=] {
        click();
        pickSong();
        setEnabled(c.musicOff, true);
        setEnabled(c.copySong, true);
        setEnabled(c.changeSong, true);
        setEnabled(c.musicOn, false);
        save(u"1");
    });

    QObject::connect(c.musicOff, &QPushButton::clicked, form, [=] {
        click();
        stopMusic();
        setEnabled(c.musicOff, false);
        setEnabled(c.copySong, false);
        setEnabled(c.changeSong, false);
        setEnabled(c.musicOn, true);
        save(u"0");
    });

    QObject::connect(c.changeSong, &QPushButton::clicked, form, [=] {
        click();
        stopMusic();
        setEnabled(c.musicOff, true);
        setEnabled(c.copySong, true);
        setEnabled(c.changeSong, true);
        setEnabled(c.musicOn, false);
        // The page needs a moment to fall silent before the next one starts.
        wait(1000);
        pickSong();
        save(u"1");
    });

    QObject::connect(c.copySong, &QPushButton::clicked, form, [=] {
        click();
        if (appGuard) {
            const MusicPlayer *p = player();
            appGuard->services().setClipboardText(s(u"音乐地址：") +
                                                  (p ? p->currentSongAddress() : QString()));
        }
        if (window) {
            c.copySong->setCaption(s(u"复制完成"));
            c.copySong->setEnabled(false);
        }
        wait(1000);
        if (window) {
            c.copySong->setEnabled(true);
            c.copySong->setCaption(s(u"复制音乐"));
        }
        save(u"1");
    });

    QObject::connect(c.restoreDefaults, &QPushButton::clicked, form, [=] {
        if (!appGuard)
            return;
        appGuard->services().deleteFile(musicConfigPath(appGuard->services()));
        pickSong();
        setEnabled(c.musicOn, false);
    });

    QObject::connect(c.update, &QPushButton::clicked, form, [appGuard, window] {
        if (appGuard)
            appGuard->openWindow(MenuEntry::Update);
        if (window)
            window->destroyWindow();
    });

    QObject::connect(c.confirm, &QPushButton::clicked, form, &Form::destroyWindow);
    QObject::connect(c.close, &QPushButton::clicked, form, &Form::destroyWindow);

    // However the window goes (its buttons, or the system close, which destroys it
    // as no can-be-closed handler is set), the main window takes input again.
    QObject::connect(form, &Form::willBeDestroyed, form, [appGuard] {
        if (appGuard && appGuard->mainWindow())
            appGuard->mainWindow()->setEnabled(true);
    });
    return form;
}

} // namespace launcher
