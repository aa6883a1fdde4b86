#pragma once

#include <QString>
#include <QStringView>

namespace launcher {

class Services;

// The music switch lives in one INI file beside the program: "1" plays a song at
// start, anything else does not.
inline constexpr char16_t MusicFileName[] = u"Music configuration.ini";
inline constexpr char16_t MusicSection[] = u"Music configuration";
inline constexpr char16_t MusicKey[] = u"configuration";
// File attribute "hidden alone", set after every write.
inline constexpr int MusicFileAttributes = 2;

// The switch text as a number, read the way the file has always been read: leading
// blanks skipped, an optional sign, then decimal digits up to the first other
// character; no digits give 0. Values beyond int saturate, so a long number can
// never wrap round to 1.
int musicSwitchValue(QStringView text);

// The program's data directory (the run directory where it can be written, else the
// user's data folder) + "/Music configuration.ini".
QString musicConfigPath(Services &services);
// The switch as a number; a missing file, section or key reads as 0.
int readMusicSwitch(Services &services);
// Writes value ("1" or "0") and hides the file again.
void saveMusicSwitch(Services &services, const QString &value);

} // namespace launcher
