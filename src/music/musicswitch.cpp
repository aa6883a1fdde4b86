/*
 * Keeps the music switch as text in an INI file and reads it back as a number. Reading and writing
 * both take the path from musicConfigPath, so they meet at the same file, and all file access goes
 * through Services.
 */
#include "music/musicswitch.h"

#include "core/services.h"

#include <limits>

namespace launcher {

int musicSwitchValue(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto isBlank = [](QChar c) {
        return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f';
    };
    while (i < n && isBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    // Accumulate as a negative number so INT_MIN fits, then saturate.
    constexpr qint64 limit = qint64(std::numeric_limits<int>::max()) + 1;
    qint64 value = 0;
    while (i < n && text[i] >= u'0' && text[i] <= u'9') {
        // Once the limit of 2147483648 is reached, further digits are skipped but not added, so
        // value never passes 21474836479 and qint64 cannot overflow.
        if (value < limit)
            value = value * 10 + (text[i].unicode() - u'0');
        ++i;
    }
    // " -12abc" gives -12; "-2147483648" reaches the limit and gives INT_MIN, which is its exact
    // value.
    if (negative)
        return value >= limit ? std::numeric_limits<int>::min() : int(-value);
    return value >= limit ? std::numeric_limits<int>::max() : int(value);
}

QString musicConfigPath(Services &services)
{
    return services.dataDirectory() + u'/' + QString::fromUtf16(MusicFileName);
}

int readMusicSwitch(Services &services)
{
    return musicSwitchValue(services.readIni(musicConfigPath(services), QString::fromUtf16(MusicSection),
                                             QString::fromUtf16(MusicKey)));
}

void saveMusicSwitch(Services &services, const QString &value)
{
    const QString path = musicConfigPath(services);
    // A failed write leaves the file as it was; nothing is reported.
    services.writeIni(path, QString::fromUtf16(MusicSection), QString::fromUtf16(MusicKey), value);
    // The write may be what creates the file, so the attributes come after it.
    services.setFileAttributes(path, MusicFileAttributes);
}

} // namespace launcher
