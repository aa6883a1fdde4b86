#pragma once

#include <QByteArray>
#include <QString>

namespace launcher {

// The file name a server gives in a Content-Disposition header: filename* (RFC 5987,
// UTF-8 or ISO-8859-1) before filename; empty when the header names none. Not yet
// made safe.
QString fileNameFromContentDisposition(const QByteArray &header);

// The file name an address implies: the "filename" query key when present (the
// signed-link host names its files so), else the last path segment, percent-decoded.
// Not yet made safe.
QString fileNameFromAddress(const QString &address);

// A name that is safe as one file in the download folder: no directory part, no
// "." or "..", no control characters or characters Windows forbids, no trailing
// dots or blanks, no reserved device name (CON, NUL, COM1, ...), at most 200
// characters. Empty when nothing usable is left.
QString safeFileName(const QString &name);

// The name a download is saved under: from the Content-Disposition header, else from
// the address the server finally answered at, else from the configured address,
// else "download".
QString downloadFileName(const QByteArray &contentDisposition, const QString &finalAddress,
                         const QString &address);

} // namespace launcher
