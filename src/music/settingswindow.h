#pragma once

#include "toolkit/form.h"

#include <QPointer>

#include <array>

namespace launcher {

class App;
class MusicPlayer;

// The settings window's controls. Every button of the two rows and the two bottom
// buttons sits on a frame label named "框" + the button's name.
namespace settingsIds {
inline constexpr ControlId<Label> background{u"背景"};
inline constexpr ControlId<Label> title{u"标签"};
inline constexpr ControlId<SuperBtn> close{u"关闭"}; // × at the top right
inline constexpr ControlId<Label> soundHeading{u"标签a"};
inline constexpr ControlId<Label> musicOffFrame{u"框关闭音乐"};
inline constexpr ControlId<SuperBtn> musicOff{u"关闭音乐"};
inline constexpr ControlId<Label> musicOnFrame{u"框开启音乐"};
inline constexpr ControlId<SuperBtn> musicOn{u"开启音乐"};
inline constexpr ControlId<Label> changeSongFrame{u"框更换音乐"};
inline constexpr ControlId<SuperBtn> changeSong{u"更换音乐"};
inline constexpr ControlId<Label> copySongFrame{u"框复制音乐"};
inline constexpr ControlId<SuperBtn> copySong{u"复制音乐"};
inline constexpr ControlId<Label> systemHeading{u"标签a1"};
inline constexpr ControlId<Label> repairToolFrame{u"框修复工具"};
inline constexpr ControlId<SuperBtn> repairTool{u"修复工具"}; // no action
inline constexpr ControlId<Label> updateFrame{u"框更新"};
inline constexpr ControlId<SuperBtn> update{u"更新"};
inline constexpr ControlId<Label> desktopIconFrame{u"框图标创建"};
inline constexpr ControlId<SuperBtn> desktopIcon{u"图标创建"}; // no action
inline constexpr ControlId<Label> status{u"标签a2"};
inline constexpr ControlId<SlideButtonEx> slide{u"滑动按钮EX1"}; // no action
inline constexpr ControlId<Label> separator{u"分隔线"};
inline constexpr ControlId<Label> restoreDefaultsFrame{u"框恢复默认"};
inline constexpr ControlId<SuperBtn> restoreDefaults{u"恢复默认"};
inline constexpr ControlId<Label> confirmFrame{u"框确定"};
inline constexpr ControlId<SuperBtn> confirm{u"确定"};
} // namespace settingsIds

struct SettingsControls
{
    explicit SettingsControls(const Form &form);
    Label *background;
    Label *title;
    Label *separator;
    std::array<Label *, 9> frames; // behind the buttons, in the table's order
    SuperBtn *musicOff;
    SuperBtn *musicOn;
    SuperBtn *changeSong;
    SuperBtn *copySong;
    Label *status;
    SuperBtn *update;
    SuperBtn *restoreDefaults;
    SuperBtn *confirm;
    SuperBtn *close;
};

// The settings window: music on/off, change and copy the song, restore the default
// music state, check for updates.
FormDesign settingsWindowDesign();

// The settings window as the menu opens it: not modal, no owner. The main window is
// enabled again whenever the window goes.
class SettingsWindow final : public Form
{
    Q_OBJECT
public:
    SettingsWindow(App &app, MusicPlayer &player);

    const SettingsControls &controls() const { return m_controls; }

private:
    // When the window takes its size: the buttons as the switch file says.
    void showMusicState();
    void showNoSongs();
    // The four music buttons while music plays (true) or not.
    void showPlaying(bool playing);

    void turnMusicOn();
    void turnMusicOff();
    void changeSong();
    void copySongAddress();
    void restoreDefaults();
    void checkForUpdates();
    void enableMainWindow();

    void playClick();
    void pickSong();
    void stopMusic();

    // The handlers wait with events running, so the program (in principle) may be
    // gone when they carry on.
    const QPointer<App> m_app;
    const QPointer<MusicPlayer> m_player;
    const SettingsControls m_controls;
};

} // namespace launcher
