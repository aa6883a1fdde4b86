/*
 * Draws a song address from the configured table and plays it by pointing the main window's
 * browser at that page. The constructor reads the table and the stop address once; the browser
 * comes through useMainWindow, at once or when the window is built. Until then a pick only records
 * the song's number and address.
 */
#include "music/musicplayer.h"

#include "core/config.h"
#include "core/services.h"
#include "core/settings.h"
#include "frame/app.h"
#include "frame/layouts.h"
#include "music/musicswitch.h"
#include "toolkit/form.h"
#include "toolkit/widgets.h"

#include <algorithm>

namespace launcher {

MusicPlayer::MusicPlayer(App &app) : QObject(&app), m_app(app)
{
    m_songs = settings::musicSongs.in(app.config());
    // Exactly 14 entries from here on: a shorter list gains empty ones, a longer one loses its
    // tail.
    m_songs.resize(SongCount);
    m_hasSongs = std::any_of(m_songs.cbegin(), m_songs.cend(), [](const QString &s) { return !s.isEmpty(); });
    m_stopAddress = settings::musicStopUrl.in(app.config());
    if (const Form *main = app.mainWindow()) {
        useMainWindow(*main);
    } else {
        // The player may be gone before the window is built, hence the QPointer.
        app.onMainWindowBuilt([player = QPointer<MusicPlayer>(this)](Form *built) {
            if (player)
                player->useMainWindow(*built);
        });
    }
}

MusicPlayer *MusicPlayer::of(const App &app)
{
    return app.findChild<MusicPlayer *>(QString(), Qt::FindDirectChildrenOnly);
}

void MusicPlayer::useMainWindow(const Form &main)
{
    m_browser = main.get(mainWindowIds::music);
}

QString MusicPlayer::noSongsText()
{
    return QStringLiteral("未配置音乐");
}

void MusicPlayer::pickSong()
{
    // A page that plays nothing would still start the whole web engine.
    if (!m_hasSongs)
        return;
    Services &services = m_app.services();
    services.seedRandom();
    // Songs count from 1, the list from 0: song 14 is entry 13.
    m_number = services.randomNumber(1, SongCount);
    m_address = m_songs.value(m_number - 1);
    // The browser's web engine starts with this first navigation, so while music
    // stays off no engine runs at all.
    if (m_browser)
        m_browser->setUrl(m_address);
}

void MusicPlayer::stop()
{
    if (!m_hasSongs)
        return;
    if (m_browser)
        m_browser->setUrl(m_stopAddress);
}

void MusicPlayer::startIfSwitchedOn()
{
    if (m_hasSongs && readMusicSwitch(m_app.services()) == 1)
        pickSong();
}

} // namespace launcher
