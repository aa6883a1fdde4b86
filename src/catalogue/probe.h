#pragma once

#include "core/netmodule.h"

#include <QByteArray>
#include <QString>

namespace launcher {

// Blocking; call it off the GUI thread. Servers that refuse HEAD simply give no
// header: the download itself then decides.
AddressProbe probeAddress(const QString &address, const HttpClient::Options &options);

} // namespace launcher
