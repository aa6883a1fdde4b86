#pragma once

// The network module: everything that needs libcurl (HTTP, FTP, TLS) or libsodium lives
// in a plugin of its own, loaded the first time the program asks for the network or
// checks a signature. Those libraries and the TLS libraries behind them then cost
// nothing at start-up.

#include "core/http.h"
#include "download/download.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtPlugin>

namespace launcher {

// What a HEAD request (redirects followed) tells about a download before it starts.
struct AddressProbe
{
    long status = 0;               // of the last answer; 0 when none came
    QString finalAddress;          // the address that answered last
    QByteArray contentDisposition; // of the last answer
};

// One kept connection for whole-resource GETs; see HttpClient, which serialises calls.
class HttpTransport
{
public:
    virtual ~HttpTransport() = default;
    // `wire` is the address as it goes on the wire (wireUrl()).
    virtual HttpResult get(const QByteArray &wire, const HttpClient::Options &options) = 0;
};

// The answer of a conditional GET (ConditionalGet).
struct HttpAnswer
{
    long status = 0;         // of the last answer; 0 when no complete answer came
    QByteArray body;         // empty unless a complete answer came within maxBytes
    QByteArray etag;         // the last answer's ETag, as sent
    QByteArray lastModified; // the last answer's Last-Modified, as sent
};

inline constexpr int Ed25519PublicKeyBytes = 32;
inline constexpr int Ed25519SignatureBytes = 64;

// What a download manager of the module needs to check servers as the program's HTTP
// reads do: the CA file of the options ([http] ca_file; empty: the system's store).
// A manager keeps it for the tasks added after Manager::setTls().
inline dl::TlsSettings downloadTls(const HttpClient::Options &options)
{
    dl::TlsSettings tls;
    tls.caFile = QFile::encodeName(options.caFile).toStdString();
    return tls;
}

class NetModule
{
public:
    virtual ~NetModule() = default;
    virtual HttpTransport *createHttpTransport() = 0;
    // Blocking; `wire` as for HttpTransport::get.
    virtual AddressProbe probeAddress(const QByteArray &wire, const HttpClient::Options &options) = 0;
    // Its tasks trust the system's certificate store (or SSL_CERT_FILE).
    virtual dl::Manager *createDownloadManager() = 0;
    // The same, its tasks checking https servers as the program's HTTP reads with
    // `options` do (downloadTls).
    dl::Manager *createDownloadManager(const HttpClient::Options &options)
    {
        dl::Manager *manager = createDownloadManager();
        if (manager)
            manager->setTls(downloadTls(options));
        return manager;
    }
    // True only for a valid detached Ed25519 signature of `message` by `publicKey`.
    virtual bool verifySignature(const QByteArray &message, const QByteArray &signature,
                                 const QByteArray &publicKey) = 0;
    // Blocking GET (redirects followed as for HttpTransport) that sends If-None-Match
    // and If-Modified-Since where given, so an unchanged resource answers 304 without
    // a body. A body longer than maxBytes gives no answer (status 0).
    virtual HttpAnswer conditionalGet(const QByteArray &wire, const HttpClient::Options &options,
                                      const QByteArray &etag, const QByteArray &lastModified) = 0;
    // Waits until the downloads that were stopped but still ran when their manager let go of
    // them have ended (dl::waitForStoppedTasks); false when some still run after timeoutMs.
    virtual bool waitForStoppedDownloads(int timeoutMs) = 0;
};

// The module, loaded on the first call from any thread; nullptr when it is missing (a
// log line says why). LAUNCHER_NET_PLUGIN may name the module file.
NetModule *netModule();
// True once the module has been loaded into the process.
bool netModuleLoaded();
// For the program's end, after its downloads were stopped: waits at most timeoutMs for the
// stopped downloads still running to end, so that their last writes are done. Loads nothing.
void waitForStoppedDownloads(int timeoutMs);

} // namespace launcher

// The number goes up with every change of the interfaces the module hands out (its download
// managers included): a module file of another build is then refused, not called wrongly.
#define LAUNCHER_NET_IID "launcher.NetModule/3"
Q_DECLARE_INTERFACE(launcher::NetModule, LAUNCHER_NET_IID)
