#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

namespace launcher {

class App;
class Form;
class HtmlViewer;

// Background music: an invisible browser in the main window pointed at a song page
// of a music site; the page plays the song by itself. Keeps the current song for the
// life of the program.
class MusicPlayer : public QObject
{
    Q_OBJECT
public:
    static constexpr int SongCount = 14;

    // Lives as a child of app, the only one of its type: MusicPlayer::of(app) finds it.
    // Plays through the main window's hidden music browser once that window is built.
    explicit MusicPlayer(App &app);
    static MusicPlayer *of(const App &app);

    // Draws a song from 1 to 14 (the one playing may come again) and plays it.
    // Without songs it does nothing.
    void pickSong();
    // Leaves the song page for the stop address, where nothing loads. Without
    // songs there is no song page to leave, and nothing happens.
    void stop();
    // The start-up rule: a song starts when the switch reads 1 (and songs are
    // configured; without them the switch is not even read).
    void startIfSwitchedOn();

    // False when the configuration names no song page at all: then the music
    // browser is never pointed anywhere, so no web engine starts for it.
    bool hasSongs() const { return m_hasSongs; }
    // What the settings window says when there are no songs.
    static QString noSongsText();

    // 0 and empty until the first pick.
    int currentSongNumber() const { return m_number; }
    QString currentSongAddress() const { return m_address; }
    // The configured table, always 14 entries (missing ones empty).
    const QStringList &songs() const { return m_songs; }
    QString stopAddress() const { return m_stopAddress; }

private:
    void useMainWindow(const Form &main);

    App &m_app;
    QPointer<HtmlViewer> m_browser;
    QStringList m_songs;
    QString m_stopAddress;
    bool m_hasSongs = false;
    int m_number = 0;
    QString m_address;
};

} // namespace launcher
