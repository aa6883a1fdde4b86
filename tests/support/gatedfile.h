#pragma once

// A file on a test server that a download can be caught in the middle of: it is sent
// with an ETag, its first megabyte comes slowly (about 1.6 MB/s) and the rest waits
// until the test opens the gate. The Range header of every GET of it is kept, so a
// test sees whether a download asked for the rest only.

#include <httplib.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace launcher::test {

class GatedFile
{
public:
    // Answers GETs of `path` on the server with `content`. The server calls back into
    // this object: stop it before this is destroyed.
    void serve(httplib::Server &server, const std::string &path, const QByteArray &content)
    {
        m_content = content;
        server.Get(path, [this](const httplib::Request &req, httplib::Response &res) {
            if (req.method == "GET") {
                std::lock_guard lock(m_mutex);
                m_ranges << QString::fromStdString(req.get_header_value("Range"));
            }
            res.set_header("ETag", "\"setup-1\"");
            res.set_content_provider(size_t(m_content.size()), "application/octet-stream",
                                     [this](size_t offset, size_t length, httplib::DataSink &sink) {
                                         return send(offset, length, sink);
                                     });
        });
    }

    // The Range header of every GET so far, in order ("" for a whole-file GET).
    QStringList ranges()
    {
        std::lock_guard lock(m_mutex);
        return m_ranges;
    }

    // Whether any of these Range headers asks for the file from past its start, as a
    // download that continues from its partial data does.
    static bool asksForTheRest(const QStringList &ranges)
    {
        return std::any_of(ranges.cbegin(), ranges.cend(), [](const QString &r) {
            return r.startsWith(QLatin1String("bytes=")) && !r.startsWith(QLatin1String("bytes=0-"));
        });
    }

    void openGate()
    {
        std::lock_guard lock(m_mutex);
        m_gateOpen = true;
        m_gateCv.notify_all();
    }

private:
    bool send(size_t offset, size_t length, httplib::DataSink &sink)
    {
        if (offset >= Gate) {
            std::unique_lock lock(m_mutex);
            m_gateCv.wait_for(lock, std::chrono::seconds(120), [this] { return m_gateOpen; });
        } else {
            // The file takes a while to come.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        const size_t end = offset < Gate ? qMin(offset + length, Gate) : offset + length;
        const size_t chunk = qMin<size_t>(end - offset, 32 * 1024);
        return sink.write(m_content.constData() + offset, chunk);
    }

    static constexpr size_t Gate = 1000 * 1000;

    QByteArray m_content;
    std::mutex m_mutex;
    std::condition_variable m_gateCv;
    bool m_gateOpen = false;
    QStringList m_ranges;
};

} // namespace launcher::test
