/*
 * Declares the Qt plugin that carries the launcher's network code: HTTP transports, address
 * probes, conditional requests, downloads and signature checks. Q_INTERFACES lets qobject_cast
 * find NetModule on the plugin object, and LAUNCHER_NET_IID is the identifier the plugin's
 * metadata carries.
 */
#pragma once

#include "core/netmodule.h"

#include <QObject>

namespace launcher {

class NetPlugin : public QObject, public NetModule
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID LAUNCHER_NET_IID)
    Q_INTERFACES(launcher::NetModule)
public:
    HttpTransport *createHttpTransport() override;
    AddressProbe probeAddress(const QByteArray &wire, const HttpClient::Options &options) override;
    dl::Manager *createDownloadManager() override;
    bool verifySignature(const QByteArray &message, const QByteArray &signature,
                         const QByteArray &publicKey) override;
    HttpAnswer conditionalGet(const QByteArray &wire, const HttpClient::Options &options,
                              const QByteArray &etag, const QByteArray &lastModified) override;
    bool waitForStoppedDownloads(int timeoutMs) override;
};

} // namespace launcher
