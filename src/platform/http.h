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

// A GET of a whole resource over libcurl (in the network module, loaded with the first
// request). One connection is kept between calls (same host: no new TCP or TLS
// handshake). Thread-safe: calls are serialised.
class HttpClient
{
public:
    struct Options
    {
        int connectTimeoutMs = 10000;
        int totalTimeoutMs = 30000;
        qint64 maxBytes = qint64(64) * 1024 * 1024;
        QString caFile; // empty: the system's certificate store
        QString proxy;  // empty: none beyond the environment's
    };

    HttpClient();
    explicit HttpClient(const Options &options);
    ~HttpClient();
    HttpClient(const HttpClient &) = delete;
    HttpClient &operator=(const HttpClient &) = delete;

    const Options &options() const;

    // The body whatever the status, redirects followed (at most 10). Empty when no
    // complete response comes (refused, time-out, TLS failure, broken transfer). A
    // body longer than maxBytes is cut there and the transfer stopped.
    QByteArray get(const QString &url);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// Options from the [http] section of the configuration (missing keys: the defaults).
HttpClient::Options httpOptionsFromConfig(const Config &config);

} // namespace launcher
