#pragma once

// A local HTTPS picture service for the picture tools' tests and benchmark: it
// answers every path with the bodies set for it (in turn) and logs each request
// as it arrived.

#include "testserver.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <mutex>

struct LoggedRequest
{
    QByteArray target; // path and query exactly as they came on the wire
    QByteArray path;   // decoded by the server
    QByteArray host;
    QList<std::pair<QByteArray, QByteArray>> params; // decoded, in order
    int remotePort = -1;
};

class PictureServer
{
public:
    // certDir holds server.pem and server.key, signed by ca.pem beside them.
    // certDir holds server.pem and server.key, signed by ca.pem beside them.
    explicit PictureServer(const QString &certDir)
        : m_server(QString(certDir + QStringLiteral("/server.pem")).toStdString(),
                   QString(certDir + QStringLiteral("/server.key")).toStdString())
    {
        httplib::Server &server = m_server.server();
        server.set_keep_alive_max_count(100000);
        server.set_keep_alive_timeout(60);
        // As web servers do: without it the body waits for the client's delayed
        // acknowledgement of the headers (40 ms on Linux) on every answer.
        server.set_tcp_nodelay(true);
        server.Get(".*", [this](const httplib::Request &req, httplib::Response &res) { answer(req, res); });
        if (m_server.valid())
            m_server.start();
    }

    ~PictureServer()
    {
        release();
        m_server.stop();
    }

    bool isListening() { return m_server.port() > 0 && m_server.server().is_running(); }
    int port() const { return m_server.port(); }
    QString hostA() const { return QStringLiteral("127.0.0.1:") + QString::number(port()); }
    QString hostB() const { return QStringLiteral("localhost:") + QString::number(port()); }

    // Answers for a (decoded) path, served in turn and then from the start again.
    void setAnswers(const QByteArray &path, const QList<QByteArray> &bodies)
    {
        std::lock_guard lock(m_mutex);
        m_answers.insert(path, bodies);
        m_served.insert(path, 0);
    }

    // While held, answers to path wait (the request is logged at once).
    void hold(const QByteArray &path)
    {
        std::lock_guard lock(m_mutex);
        m_held = path;
    }

    void release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_held.clear();
        }
        m_releasedCondition.notify_all();
    }

    QList<LoggedRequest> requests() const
    {
        std::lock_guard lock(m_mutex);
        return m_log;
    }

    void clearLog()
    {
        std::lock_guard lock(m_mutex);
        m_log.clear();
    }

    // What a path without answers of its own gets: a body that is no picture.
    static QByteArray unknownAnswer(const QByteArray &path) { return "no picture for " + path; }

private:
    void answer(const httplib::Request &req, httplib::Response &res)
    {
        LoggedRequest logged;
        logged.target = QByteArray::fromStdString(req.target);
        logged.path = QByteArray::fromStdString(req.path);
        logged.host = QByteArray::fromStdString(req.get_header_value("Host"));
        logged.remotePort = req.remote_port;
        // The server's own order of parameters is not the wire's; take them from the target.
        const qsizetype query = logged.target.indexOf('?');
        if (query >= 0) {
            const QList<QByteArray> pairs = logged.target.mid(query + 1).split('&');
            for (const QByteArray &pair : pairs) {
                const qsizetype eq = pair.indexOf('=');
                const QByteArray key = eq < 0 ? pair : pair.left(eq);
                const QByteArray value = eq < 0 ? QByteArray() : pair.mid(eq + 1);
                logged.params.append(
                    {QByteArray::fromPercentEncoding(key), QByteArray::fromPercentEncoding(value)});
            }
        }
        QByteArray body;
        {
            std::unique_lock lock(m_mutex);
            m_log.append(logged);
            m_releasedCondition.wait_for(lock, std::chrono::seconds(60),
                                         [&] { return m_held != logged.path; });
            const auto it = m_answers.constFind(logged.path);
            if (it != m_answers.cend() && !it->isEmpty()) {
                qsizetype &served = m_served[logged.path];
                body = it->at(served % it->size());
                ++served;
            } else {
                body = unknownAnswer(logged.path);
            }
        }
        res.status = 200;
        res.set_content(body.constData(), std::size_t(body.size()), "application/octet-stream");
    }

    TestServer m_server;
    mutable std::mutex m_mutex;
    QHash<QByteArray, QList<QByteArray>> m_answers;
    QHash<QByteArray, qsizetype> m_served;
    QByteArray m_held;
    std::condition_variable m_releasedCondition;
    QList<LoggedRequest> m_log;
};
