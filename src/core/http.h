#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace launcher {

class Config;

// The URL as it goes on the wire: UTF-8, with every byte HTTP cannot carry raw
// (non-ASCII, blanks, control characters, '#' inside the query) written as %XX.
// Existing %XX escapes and the reserved characters are left as they are, so an
// address built by plain concatenation reaches the server as its author meant.
QByteArray wireUrl(const QString &url);

// Why a GET brought no complete answer.
enum class HttpFailure {
    None,             // a complete answer came (whatever its status)
    NoModule,         // the network module could not be loaded
    HostNotFound,     // the name does not resolve
    Refused,          // nobody accepts connections there
    TimedOut,         // connecting or the whole answer took too long
    Tls,              // no trusted secure connection (certificate, TLS)
    InsecureRedirect, // a redirect left HTTPS, or to another protocol: refused
    Broken,           // the connection broke off during the answer
    Other,
};

struct HttpResult
{
    QByteArray body; // the answer's body whatever the status; empty on failure
    long status = 0; // of the last answer; 0 when none came
    HttpFailure failure = HttpFailure::None;
    QString detail; // libcurl's own words, for logs
};

// The failure in words for the program's windows ("连接超时"); empty for None.
QString httpFailureText(HttpFailure failure);

// A GET of a whole resource over libcurl (in the network module, loaded with the first
// request). One connection is kept between calls (same host: no new TCP or TLS
// handshake). Thread-safe: calls are serialised. What a request may do (protocols and
// redirects, proxy, CA file, user agent) is the program's network policy, which downloads
// follow as well: platform/netpolicy.h.
class HttpClient
{
public:
    struct Options
    {
        int connectTimeoutMs = 10000;
        int totalTimeoutMs = 30000;
        qint64 maxBytes = qint64(64) * 1024 * 1024;
        QString caFile; // empty: SSL_CERT_FILE, else the system's certificate store
        QString proxy;  // for every request; empty: none (not the environment's)
    };

    HttpClient();
    explicit HttpClient(const Options &options);
    ~HttpClient();
    HttpClient(const HttpClient &) = delete;
    HttpClient &operator=(const HttpClient &) = delete;

    const Options &options() const;

    // The body whatever the status, redirects followed. Empty when no complete response
    // comes (refused, time-out, TLS failure, broken transfer) and for an address that is
    // not http:// or https://. A body longer than maxBytes is cut there and the transfer
    // stopped.
    QByteArray get(const QString &url);
    // The same, with the status and, when no complete answer came, the reason.
    HttpResult fetch(const QString &url);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// Options from the [http] section of the configuration (missing keys: the defaults).
HttpClient::Options httpOptionsFromConfig(const Config &config);

} // namespace launcher
