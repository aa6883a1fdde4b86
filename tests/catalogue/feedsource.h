#pragma once

// A signed catalogue feed for the tests: an Ed25519 key pair made for the test run and
// an HTTPS server on 127.0.0.1 (the test CA of fixtures/tls) serving the feed, its
// signature and files, answering 304 to a request that names the feed's ETag.

#include "testserver.h"

#include <sodium.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <map>
#include <mutex>
#include <string>

struct FeedKey
{
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk[crypto_sign_SECRETKEYBYTES];

    FeedKey()
    {
        if (sodium_init() < 0)
            qFatal("libsodium cannot start");
        crypto_sign_keypair(pk, sk);
    }

    QByteArray publicBase64() const
    {
        return QByteArray(reinterpret_cast<const char *>(pk), sizeof pk).toBase64();
    }

    // The signature file's text: base64 of the detached signature, with a line end.
    QByteArray sign(const QByteArray &bytes) const
    {
        unsigned char sig[crypto_sign_BYTES];
        crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char *>(bytes.constData()),
                             static_cast<unsigned long long>(bytes.size()), sk);
        return QByteArray(reinterpret_cast<const char *>(sig), sizeof sig).toBase64() + '\n';
    }
};

inline QByteArray feedRecord(const QString &kind, const QString &url, const QByteArray &sha256Hex = {},
                             qint64 size = -1)
{
    QJsonObject o;
    o.insert(QStringLiteral("kind"), kind);
    o.insert(QStringLiteral("url"), url);
    if (!sha256Hex.isEmpty())
        o.insert(QStringLiteral("sha256"), QString::fromLatin1(sha256Hex));
    if (size >= 0)
        o.insert(QStringLiteral("size"), double(size));
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// A feed's text from its sequence and its records ("<key>": record JSON, ...).
inline QByteArray feedJson(qint64 sequence, const QByteArray &records, const QByteArray &extra = {})
{
    return "{\"sequence\": " + QByteArray::number(sequence) + extra + ", \"entries\": {" + records + "}}";
}

class FeedServer
{
public:
    FeedServer() : m_server(TestServer::Scheme::Https)
    {
        httplib::Server &server = m_server.server();
        server.Get("/feed.json", [this](const httplib::Request &req, httplib::Response &res) {
            std::lock_guard lock(m_mutex);
            m_conditions.push_back(req.get_header_value("If-None-Match"));
            const std::string etag = "\"" + std::to_string(m_edition) + "\"";
            res.set_header("ETag", etag);
            if (req.get_header_value("If-None-Match") == etag) {
                res.status = 304;
                return;
            }
            res.set_content(m_feed.toStdString(), "application/json");
        });
        server.Get("/feed.json.sig", [this](const httplib::Request &, httplib::Response &res) {
            std::lock_guard lock(m_mutex);
            if (m_signature.isNull())
                res.status = 404;
            else
                res.set_content(m_signature.toStdString(), "text/plain");
        });
        m_server.start();
    }

    QString url(const char *path) const { return QString::fromStdString(m_server.url(path)); }

    // What the server offers from now on (a new edition, so a new ETag); a null
    // signature answers 404.
    void set(const QByteArray &feed, const QByteArray &signature)
    {
        std::lock_guard lock(m_mutex);
        m_feed = feed;
        m_signature = signature;
        ++m_edition;
    }

    // The If-None-Match of each request of the feed, in order.
    std::vector<std::string> conditions()
    {
        std::lock_guard lock(m_mutex);
        return m_conditions;
    }

private:
    TestServer m_server;
    std::mutex m_mutex;
    QByteArray m_feed;
    QByteArray m_signature;
    int m_edition = 0;
    std::vector<std::string> m_conditions;
};

// Settings that read the feed of `server`, signed by `key`, trusting the test CA.
inline QByteArray feedToml(const FeedServer &server, const FeedKey &key)
{
    return "[http]\nca_file = \"" LAUNCHER_TEST_FIXTURES "/tls/ca.pem\"\n[catalogue]\nfeed_url = \"" +
           server.url("/feed.json").toUtf8() + "\"\nfeed_public_key = \"" + key.publicBase64() + "\"\n";
}
