#pragma once

#include <QByteArray>
#include <QString>

namespace launcher {

// Removes half-width blanks (U+0020) and full-width blanks (U+3000, "　" in GBK)
// at both ends; nothing else counts as blank here, tabs and line ends stay.
QString trimBlanks(const QString &text);

// GBK (code page 936) bytes of the text; characters GBK cannot hold become '?'.
QByteArray toGbk(const QString &text);
QString fromGbk(const QByteArray &bytes);

} // namespace launcher
