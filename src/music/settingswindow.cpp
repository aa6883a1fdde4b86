#include "music/settingswindow.h"

#include "app/app.h"
#include "music/clicksound.h"
#include "music/musicplayer.h"
#include "music/musicswitch.h"
#include "platform/services.h"
#include "platform/widgets.h"

#include <QPointer>

namespace launcher {

namespace {

QString s(const char16_t *text)
{
    return QString::fromUtf16(text);
}

// A button of the two rows or the bottom, over a frame two pixels wider and taller.
void framedButton(std::vector<ControlDesign> &c, const char16_t *name, const char16_t *caption, QRect rect)
{
    c.push_back({s(u"框") + s(name), Kind::Label, {}, rect.adjusted(-1, -1, 1, 1), {}, 0, {}});
    c.push_back({s(name), Kind::SuperBtn, {}, rect, s(caption), HandCursor, {}});
}

const QByteArray &clickSound()
{
    static const QByteArray wav = clickSoundWav();
    return wav;
}

} // namespace

FormDesign settingsWindowDesign()
{
    FormDesign f;
    f.name = QStringLiteral("设置窗口");
    f.size = QSize(400, 400);
    f.flags = Borderless | DragAnywhere | Centered;
    f.title = s(u"设置");
    auto &c = f.controls;
    c.push_back({s(u"背景"), Kind::Label, {}, QRect(0, 0, 400, 400), {}, 0, {}});
    c.push_back({s(u"标签"), Kind::Label, {}, QRect(16, 5, 96, 24), s(u"设置"), 0, {}});
    c.push_back({s(u"关闭"), Kind::SuperBtn, {}, QRect(370, 0, 30, 30), s(u"×"), HandCursor, {}});
    c.push_back({s(u"标签a"), Kind::Label, {}, QRect(16, 55, 80, 20), s(u"音效设置"), 0, {}});
    framedButton(c, u"关闭音乐", u"关闭音乐", QRect(27, 95, 78, 28));
    framedButton(c, u"开启音乐", u"开启音乐", QRect(117, 95, 78, 28));
    framedButton(c, u"更换音乐", u"更换音乐", QRect(207, 95, 78, 28));
    framedButton(c, u"复制音乐", u"复制音乐", QRect(297, 95, 78, 28));
    c.push_back({s(u"标签a1"), Kind::Label, {}, QRect(16, 145, 80, 20), s(u"系统设置"), 0, {}});
    framedButton(c, u"修复工具", u"启动修复工具", QRect(27, 186, 118, 28));
    framedButton(c, u"更新", u"检测更新", QRect(157, 186, 78, 28));
    framedButton(c, u"图标创建", u"创建桌面图标", QRect(247, 186, 118, 28));
    c.push_back({s(u"标签a2"), Kind::Label, {}, QRect(33, 278, 327, 20), s(u"更多设置待添加。"), 0, {}});
    c.push_back({s(u"滑动按钮EX1"), Kind::SlideButtonEx, {}, QRect(248, 304, 128, 40), {}, 0, {}});
    c.push_back({s(u"分隔线"), Kind::Label, {}, QRect(0, 350, 400, 1), {}, 0, {}});
    framedButton(c, u"恢复默认", u"恢复默认设置", QRect(10, 363, 98, 28));
    framedButton(c, u"确定", u"确认", QRect(330, 363, 58, 28));
    return f;
}

Form *createSettingsWindow(App &app)
{
    auto *form = new Form(settingsWindowDesign());
    form->control<Label>(s(u"背景"))
        ->setStyleSheet(QStringLiteral("background: #ffffff; border: 1px solid #26aa47;"));
    form->control<Label>(s(u"标签"))->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: bold;"));
    form->control<Label>(s(u"分隔线"))->setStyleSheet(QStringLiteral("background: #e6ece8;"));
    for (Label *frame : form->findChildren<Label *>()) {
        if (frame->objectName().startsWith(u'框'))
            frame->setStyleSheet(QStringLiteral("background: #d8e6dc;"));
    }

    // The handlers wait with events running, so the window (and in principle the
    // program) may be gone when they carry on: everything is reached through guards.
    const QPointer<App> appGuard(&app);
    const QPointer<Form> window(form);
    auto button = [window](const char16_t *name) -> SuperBtn * {
        return window ? window->control<SuperBtn>(s(name)) : nullptr;
    };
    auto setEnabled = [button](const char16_t *name, bool enabled) {
        if (SuperBtn *b = button(name))
            b->setEnabled(enabled);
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
    auto sayNoSongs = [window, button] {
        for (const char16_t *name : {u"关闭音乐", u"开启音乐", u"更换音乐", u"复制音乐"}) {
            if (SuperBtn *b = button(name)) {
                b->setEnabled(false);
                b->setToolTip(MusicPlayer::noSongsText());
            }
        }
        if (Label *status = window ? window->control<Label>(s(u"标签a2")) : nullptr)
            status->setText(MusicPlayer::noSongsText());
    };

    QObject::connect(form, &Form::sizeChanged, form, [appGuard, player, sayNoSongs, setEnabled, pickSong] {
        if (!appGuard)
            return;
        if (const MusicPlayer *p = player(); p && !p->hasSongs()) {
            sayNoSongs();
            return;
        }
        Services &services = appGuard->services();
        if (!services.fileExists(musicConfigPath(services))) {
            pickSong();
            setEnabled(u"开启音乐", false);
        }
        const int value = readMusicSwitch(services);
        if (value == 0) {
            setEnabled(u"关闭音乐", false);
        } else if (value == 1) {
            setEnabled(u"开启音乐", false);
            pickSong();
        }
    });

    QObject::connect(button(u"开启音乐"), &QPushButton::clicked, form, [=] {
        click();
        pickSong();
        setEnabled(u"关闭音乐", true);
        setEnabled(u"复制音乐", true);
        setEnabled(u"更换音乐", true);
        setEnabled(u"开启音乐", false);
        save(u"1");
    });

    QObject::connect(button(u"关闭音乐"), &QPushButton::clicked, form, [=] {
        click();
        stopMusic();
        setEnabled(u"关闭音乐", false);
        setEnabled(u"复制音乐", false);
        setEnabled(u"更换音乐", false);
        setEnabled(u"开启音乐", true);
        save(u"0");
    });

    QObject::connect(button(u"更换音乐"), &QPushButton::clicked, form, [=] {
        click();
        stopMusic();
        setEnabled(u"关闭音乐", true);
        setEnabled(u"复制音乐", true);
        setEnabled(u"更换音乐", true);
        setEnabled(u"开启音乐", false);
        // The page needs a moment to fall silent before the next one starts.
        wait(1000);
        pickSong();
        save(u"1");
    });

    QObject::connect(button(u"复制音乐"), &QPushButton::clicked, form, [=] {
        click();
        if (appGuard) {
            const MusicPlayer *p = player();
            appGuard->services().setClipboardText(s(u"音乐地址：") +
                                                  (p ? p->currentSongAddress() : QString()));
        }
        if (SuperBtn *b = button(u"复制音乐")) {
            b->setCaption(s(u"复制完成"));
            b->setEnabled(false);
        }
        wait(1000);
        if (SuperBtn *b = button(u"复制音乐")) {
            b->setEnabled(true);
            b->setCaption(s(u"复制音乐"));
        }
        save(u"1");
    });

    QObject::connect(button(u"恢复默认"), &QPushButton::clicked, form, [=] {
        if (!appGuard)
            return;
        appGuard->services().deleteFile(musicConfigPath(appGuard->services()));
        pickSong();
        setEnabled(u"开启音乐", false);
    });

    QObject::connect(button(u"更新"), &QPushButton::clicked, form, [appGuard, window] {
        if (appGuard)
            appGuard->openWindow(MenuEntry::Update);
        if (window)
            window->destroyWindow();
    });

    QObject::connect(button(u"确定"), &QPushButton::clicked, form, &Form::destroyWindow);
    QObject::connect(button(u"关闭"), &QPushButton::clicked, form, &Form::destroyWindow);

    // However the window goes (its buttons, or the system close, which destroys it
    // as no can-be-closed handler is set), the main window takes input again.
    QObject::connect(form, &Form::willBeDestroyed, form, [appGuard] {
        if (appGuard && appGuard->mainWindow())
            appGuard->mainWindow()->setEnabled(true);
    });
    return form;
}

} // namespace launcher
