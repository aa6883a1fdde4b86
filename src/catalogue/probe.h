#pragma once

#include "platform/http.h"

#include <QByteArray>
#include <QString>

namespace launcher {

// What a HEAD request (redirects followed) tells about a download before it starts.
struct AddressProbe
{
    long status = 0;               // of the last answer; 0 when none came
    QString finalAddress;          // the address that answered last
    QByteArray contentDisposition; // of the last answer
};

// Blocking; call it off the GUI thread. Servers that refuse HEAD simply give no
// header: the download itself then decides.
AddressProbe probeAddress(const QString &address, const HttpClient::Options &options);

} // namespace launcher
