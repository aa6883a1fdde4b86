#include "frame/app.h"
#include "frame/modules.h"
#include "music/musicplayer.h"
#include "music/settingswindow.h"

namespace launcher {

void installMusic(App &app)
{
    auto *player = new MusicPlayer(app);
    // Every size change of the main window, its first sizing included, starts a
    // new song when the switch is on.
    app.onMainSizeChanged([player] { player->startIfSwitchedOn(); });
    app.setMenuAction(MenuEntry::Settings,
                      [player](App &app) { (new SettingsWindow(app, *player))->load(false); });
}

} // namespace launcher
