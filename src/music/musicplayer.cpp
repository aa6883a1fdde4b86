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
    setObjectName(QStringLiteral("music"));
    m_songs = settings::musicSongs.in(app.config());
    m_songs.resize(SongCount);
    m_hasSongs = std::any_of(m_songs.cbegin(), m_songs.cend(), [](const QString &s) { return !s.isEmpty(); });
    m_stopAddress = settings::musicStopUrl.in(app.config());
}

MusicPlayer *MusicPlayer::of(const App &app)
{
    return app.findChild<MusicPlayer *>(QStringLiteral("music"), Qt::FindDirectChildrenOnly);
}

HtmlViewer *MusicPlayer::browser() const
{
    Form *main = m_app.mainWindow();
    return main ? main->get(mainWindowIds::music) : nullptr;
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
    m_number = services.randomNumber(1, SongCount);
    m_address = m_songs.value(m_number - 1);
    // The browser's web engine starts with this first navigation, so while music
    // stays off no engine runs at all.
    if (HtmlViewer *viewer = browser())
        viewer->setUrl(m_address);
}

void MusicPlayer::stop()
{
    if (!m_hasSongs)
        return;
    if (HtmlViewer *viewer = browser())
        viewer->setUrl(m_stopAddress);
}

void MusicPlayer::startIfSwitchedOn()
{
    if (m_hasSongs && readMusicSwitch(m_app.services()) == 1)
        pickSong();
}

} // namespace launcher
