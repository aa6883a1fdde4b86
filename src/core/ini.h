#pragma once

#include <QString>

namespace launcher {

// INI files in the Windows profile format, with the profile API's semantics:
// section and key names match without regard to case, a value is read with the
// blanks around it removed, and a missing file, section or key reads as empty.
QString readIniValue(const QString &path, const QString &section, const QString &key);

// Sets the key, creating the file and the section when missing. Everything else
// in the file (other sections and keys, comments, blank lines, their order) is
// kept. Lines are written with CR LF ends; files with LF ends are read as well.
// Returns false, writing nothing, when the section, key or value holds a line break
// (CR or LF) or a zero character, when the key would not read back as itself (it holds
// '=', starts with ';' or '[', or has a space or tab at either end), and when the file
// cannot be written. Any other section name reads back, ']' and blanks included.
bool writeIniValue(const QString &path, const QString &section, const QString &key, const QString &value);

} // namespace launcher
