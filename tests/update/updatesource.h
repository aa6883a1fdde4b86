#pragma once

// A signed update source for the tests: an HTTPS server on 127.0.0.1 serving the
// manifest, its signature and the program file, and an Ed25519 key pair made for
// the test run. The file can be held back after its first bytes until the test
// lets it go, so a test sees a download in progress.

#include "testserver.h"

#include <sodium.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

struct TestKey
{
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk[crypto_sign_SECRETKEYBYTES];

    TestKey()
    {
        if (sodium_init() < 0)
            qFatal("libsodium cannot start");
        crypto_sign_keypair(pk, sk);
    }

    QString publicBase64() const
    {
        return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(pk), sizeof pk).toBase64());
    }
    QString publicHex() const
    {
        return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(pk), sizeof pk).toHex());
    }
    QByteArray publicKey() const { return QByteArray(reinterpret_cast<const char *>(pk), sizeof pk); }

    // The signature file's text: base64 of the detached signature, with a line end.
    QByteArray sign(const QByteArray &bytes) const
    {
        unsigned char sig[crypto_sign_BYTES];
        crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char *>(bytes.constData()),
                             static_cast<unsigned long long>(bytes.size()), sk);
        return QByteArray(reinterpret_cast<const char *>(sig), sizeof sig).toBase64() + '\n';
    }
};

// The version the update tests give the running program.
inline const char kRunningVersion[] = "1.0.1";

// A manifest; a null version leaves the member out.
inline QByteArray manifestJson(const QString &url, const QString &text, qint64 size, const QByteArray &sha256,
                               const QString &version = QStringLiteral("1.0.2"))
{
    QJsonObject o;
    if (!version.isNull())
        o.insert(QStringLiteral("version"), version);
    o.insert(QStringLiteral("url"), url);
    o.insert(QStringLiteral("text"), text);
    o.insert(QStringLiteral("size"), static_cast<double>(size));
    o.insert(QStringLiteral("sha256"), QString::fromLatin1(sha256.toHex()));
    return QJsonDocument(o).toJson();
}

inline QByteArray sha256Of(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

class UpdateSource
{
public:
    UpdateSource() : m_server(TestServer::Scheme::Https)
    {
        httplib::Server &server = m_server.server();
        server.Get("/manifest.json", [this](const httplib::Request &, httplib::Response &res) {
            std::lock_guard lock(m_mutex);
            ++m_manifestGets;
            res.set_content(m_manifest.toStdString(), "application/json");
        });
        server.Get("/manifest.json.sig", [this](const httplib::Request &, httplib::Response &res) {
            std::lock_guard lock(m_mutex);
            if (m_signature.isNull())
                res.status = 404;
            else
                res.set_content(m_signature.toStdString(), "text/plain");
        });
        server.Get("/app.bin", [this](const httplib::Request &req, httplib::Response &res) {
            // The whole file, without ranges: this server version mishandles a range that
            // reaches past the end of a streamed answer (it promises the range's length).
            const_cast<httplib::Request &>(req).ranges.clear();
            res.status = 200;
            serveFile(res);
        });
        m_server.start();
    }

    ~UpdateSource()
    {
        release();
        m_server.stop();
    }

    QString url(const char *path) const { return QString::fromStdString(m_server.url(path)); }

    // What the source serves from now on; a null signature answers 404.
    void set(const QByteArray &manifest, const QByteArray &signature, const QByteArray &file)
    {
        std::lock_guard lock(m_mutex);
        m_manifest = manifest;
        m_signature = signature;
        m_file = file.toStdString();
        m_mostSent = 0;
    }

    // Sends only the first `bytes` of the file until release(); sized says whether
    // the answer announces its length (false: chunked, the size is learnt at the end).
    void holdAfter(size_t bytes, bool sized = true)
    {
        std::lock_guard lock(m_mutex);
        m_holdAfter = bytes;
        m_sized = sized;
        m_released = false;
    }

    void release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_released = true;
        }
        m_changed.notify_all();
    }

    int manifestGets()
    {
        std::lock_guard lock(m_mutex);
        return m_manifestGets;
    }
    int fileGets()
    {
        std::lock_guard lock(m_mutex);
        return m_fileGets;
    }
    // The most of the file any answer has handed to its connection.
    size_t mostSent()
    {
        std::lock_guard lock(m_mutex);
        return m_mostSent;
    }

private:
    // Waits (bounded, so a failing test cannot hang the server) until released.
    void waitIfHeld(size_t offset)
    {
        std::unique_lock lock(m_mutex);
        if (offset >= m_holdAfter)
            m_changed.wait_for(lock, std::chrono::seconds(60), [this] { return m_released; });
    }

    void serveFile(httplib::Response &res)
    {
        std::string data;
        bool sized = true;
        {
            std::lock_guard lock(m_mutex);
            ++m_fileGets;
            data = m_file;
            sized = m_sized;
        }
        // The provider is asked for up to its buffer's size, which may be more than is left.
        const auto piece = [this, total = data.size()](size_t offset, size_t length) {
            length = std::min(length, total - offset);
            std::lock_guard lock(m_mutex);
            if (offset < m_holdAfter && !m_released)
                length = std::min(length, m_holdAfter - offset);
            m_mostSent = std::max(m_mostSent, offset + length);
            return length;
        };
        if (sized) {
            res.set_content_provider(
                data.size(), "application/octet-stream",
                [this, data, piece](size_t offset, size_t length, httplib::DataSink &sink) {
                    waitIfHeld(offset);
                    return sink.write(data.data() + offset, piece(offset, length));
                });
        } else {
            res.set_chunked_content_provider(
                "application/octet-stream", [this, data, piece](size_t offset, httplib::DataSink &sink) {
                    if (offset >= data.size()) {
                        sink.done();
                        return true;
                    }
                    waitIfHeld(offset);
                    return sink.write(data.data() + offset, piece(offset, data.size() - offset));
                });
        }
    }

    TestServer m_server;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    QByteArray m_manifest;
    QByteArray m_signature;
    std::string m_file;
    size_t m_holdAfter = 0;
    bool m_sized = true;
    bool m_released = true;
    int m_manifestGets = 0;
    int m_fileGets = 0;
    size_t m_mostSent = 0;
};
