#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

namespace launcher {

class App;
class HtmlViewer;

// Background music: an invisible browser in the main window pointed at a song page
// of a music site; the page plays the song by itself. Keeps the current song for the
// life of the program.
class MusicPlayer : public QObject
{
    Q_OBJECT
public:
    static constexpr int SongCount = 14;

    // Lives as a child of app; find it with MusicPlayer::of(app).
    explicit MusicPlayer(App &app);
    static MusicPlayer *of(const App &app);

    // Draws a song from 1 to 14 (the one playing may come again) and plays it.
    void pickSong();
    // Leaves the song page for the stop address, where nothing loads.
    void stop();
    // The start-up rule: a song starts when the switch reads 1.
    void startIfSwitchedOn();

    // 0 and empty until the first pick.
    int currentSongNumber() const { return m_number; }
    QString currentSongAddress() const { return m_address; }
    // The configured table, always 14 entries (missing ones empty).
    const QStringList &songs() const { return m_songs; }
    QString stopAddress() const { return m_stopAddress; }

private:
    HtmlViewer *browser() const;

    App &m_app;
    QStringList m_songs;
    QString m_stopAddress;
    int m_number = 0;
    QString m_address;
};

} // namespace launcher
