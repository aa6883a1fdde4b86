#pragma once

// An HTTP/1.1 server on 127.0.0.1 that misbehaves on purpose, written on plain sockets so that it
// can say what a well-behaved server library never would: a Content-Length that lies either way,
// a body that stalls or trickles, a file that changes between requests, connections reset at
// random offsets, redirects to any address. One request per connection ("Connection: close").
// Every connection ends when the client goes away or the server stops, so nothing here can hold a
// test past its end.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace dltest {

class FaultServer
{
public:
    // How /file is served. Change it only while no request is being answered, or through set().
    struct Behaviour
    {
        bool ranges = true;               // answers "Range: bytes=a-b" with 206 and Accept-Ranges
        std::string etag;                 // sent as ETag (with the version number appended) when not empty
        std::string lastModified;         // sent as Last-Modified when not empty
        bool honourIfRange = true;        // false: a range is sent whatever If-Range names
        bool wholeFileForIfRange = false; // any request with If-Range gets the whole file (200)
        int64_t extraLength = 0;          // Content-Length announces the body's length plus this
        bool noLength = false;            // no Content-Length: the body ends with the connection
        int64_t claimedTotal = -1;        // the total size in Content-Range and a 200's Content-Length
        int64_t stallAfter = -1;          // each answer stops after this many body bytes and holds
        int64_t cutAfter = -1;            // each answer closes after this many body bytes
        int trickleMs = 0;                // one byte per this many ms instead of the whole body at once
        bool changeEachRequest = false;   // request n serves version min(n, versions - 1)
        int resetsWanted = 0;             // answers reset (RST) at a random offset of their body
        int64_t stallAt = -1;             // every answer holds once it reaches this offset of the file
        // The connection is reset (RST) at this many random offsets of the file, each once: the
        // answer that first reaches an offset ends there, whatever connection it is on.
        int killsAtOffsets = 0;
        int64_t cutFirstAt = -1; // the first answer closes after this many body bytes, later ones not
        // Answers to ranges that start at or after this offset serve the last version, the others
        // the first (two mirrors behind one name that disagree).
        int64_t lastVersionFrom = -1;
    };

    struct Request
    {
        std::string method, path, range, ifRange;
    };

    FaultServer() = default;
    ~FaultServer() { stop(); }
    FaultServer(const FaultServer &) = delete;
    FaultServer &operator=(const FaultServer &) = delete;

    // The versions of /file; the first is served unless changeEachRequest says otherwise.
    void setVersions(std::vector<std::string> versions)
    {
        std::lock_guard lock(m_mutex);
        m_versions.clear();
        for (auto &v : versions)
            m_versions.push_back(std::make_shared<const std::string>(std::move(v)));
    }
    void set(const Behaviour &behaviour)
    {
        std::lock_guard lock(m_mutex);
        m_behaviour = behaviour;
        m_kills.clear();
        m_killsDone = 0;
        const int64_t size = m_versions.empty() ? 0 : static_cast<int64_t>(m_versions.front()->size());
        if (behaviour.killsAtOffsets > 0 && size > 1) {
            std::uniform_int_distribution<int64_t> offset(1, size - 1);
            for (int i = 0; i < behaviour.killsAtOffsets; ++i)
                m_kills.push_back(offset(m_random));
            std::sort(m_kills.begin(), m_kills.end());
        }
    }
    // Answers GET `path` with a 302 to `location`.
    void redirect(const std::string &path, const std::string &location)
    {
        std::lock_guard lock(m_mutex);
        m_redirects[path] = location;
    }

    bool start()
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_listen < 0)
            return false;
        const int one = 1;
        ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        socklen_t length = sizeof addr;
        if (::bind(m_listen, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 ||
            ::listen(m_listen, 64) != 0 ||
            ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&addr), &length) != 0)
            return false;
        m_port = ntohs(addr.sin_port);
        m_acceptor = std::thread([this] { acceptLoop(); });
        return true;
    }

    void stop()
    {
        m_stop = true;
        if (m_acceptor.joinable())
            m_acceptor.join();
        std::vector<std::thread> workers;
        {
            std::lock_guard lock(m_mutex);
            workers.swap(m_workers);
        }
        for (auto &t : workers)
            t.join();
        if (m_listen >= 0)
            ::close(m_listen);
        m_listen = -1;
    }

    int port() const { return m_port; }
    std::string url(const std::string &path) const
    {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }

    int requests() const { return m_requests.load(); }
    int64_t bytesSent() const { return m_bytesSent.load(); }
    int resets() const { return m_resets.load(); }
    // Offsets of killsAtOffsets that an answer has reached.
    int kills() const
    {
        std::lock_guard lock(m_mutex);
        return static_cast<int>(m_killsDone);
    }
    std::vector<Request> seen() const
    {
        std::lock_guard lock(m_mutex);
        return m_seen;
    }

private:
    void acceptLoop()
    {
        while (!m_stop) {
            pollfd p{m_listen, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            std::lock_guard lock(m_mutex);
            m_workers.emplace_back([this, fd] {
                serve(fd);
                ::close(fd);
            });
        }
    }

    // Waits up to `ms` for the client to go away; true when it did or the server stops.
    bool clientGone(int fd, int ms)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        do {
            if (m_stop)
                return true;
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, std::min(ms, 20)) > 0) {
                char c;
                if (::recv(fd, &c, 1, MSG_DONTWAIT) <= 0)
                    return true;
            }
        } while (std::chrono::steady_clock::now() < end);
        return false;
    }

    bool sendAll(int fd, const char *data, size_t length)
    {
        while (length > 0) {
            if (m_stop)
                return false;
            const ssize_t n = ::send(fd, data, length, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            data += n;
            length -= static_cast<size_t>(n);
        }
        return true;
    }

    static std::string header(const std::string &head, const std::string &name)
    {
        std::string lower = head;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        std::string key = "\r\n" + name + ":";
        std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
        const auto at = lower.find(key);
        if (at == std::string::npos)
            return {};
        auto from = at + key.size();
        while (from < head.size() && head[from] == ' ')
            ++from;
        return head.substr(from, head.find("\r\n", from) - from);
    }

    void serve(int fd)
    {
        std::string head;
        while (head.find("\r\n\r\n") == std::string::npos) {
            pollfd p{fd, POLLIN, 0};
            if (m_stop || head.size() > 65536)
                return;
            if (::poll(&p, 1, 20) <= 0)
                continue;
            char buffer[4096];
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                return;
            head.append(buffer, static_cast<size_t>(n));
        }
        Request request;
        const auto sp1 = head.find(' ');
        const auto sp2 = head.find(' ', sp1 + 1);
        request.method = head.substr(0, sp1);
        request.path = head.substr(sp1 + 1, sp2 - sp1 - 1);
        request.range = header(head, "Range");
        request.ifRange = header(head, "If-Range");

        Behaviour b;
        // Shared, not copied: an answer of a large file costs no copy of it.
        std::shared_ptr<const std::string> body = std::make_shared<const std::string>();
        std::string location, etag;
        int64_t resetAt = -1;
        int number = 0;
        {
            std::lock_guard lock(m_mutex);
            number = m_requests++;
            m_seen.push_back(request);
            b = m_behaviour;
            if (auto r = m_redirects.find(request.path); r != m_redirects.end())
                location = r->second;
            size_t version = 0;
            if (b.changeEachRequest && !m_versions.empty())
                version = std::min<size_t>(static_cast<size_t>(number), m_versions.size() - 1);
            if (!m_versions.empty())
                body = m_versions[version];
            if (!b.etag.empty())
                etag = "\"" + b.etag + std::to_string(version) + "\"";
        }

        if (!location.empty()) {
            const std::string answer = "HTTP/1.1 302 Found\r\nLocation: " + location +
                                       "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            sendAll(fd, answer.data(), answer.size());
            clientGone(fd, 200);
            return;
        }
        if (request.path != "/file") {
            const std::string answer =
                "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            sendAll(fd, answer.data(), answer.size());
            return;
        }

        if (b.lastVersionFrom >= 0 && !request.range.empty()) {
            long long from = -1;
            std::lock_guard lock(m_mutex);
            if (std::sscanf(request.range.c_str(), "bytes=%lld-", &from) == 1 && !m_versions.empty())
                body = from >= b.lastVersionFrom ? m_versions.back() : m_versions.front();
        }
        const std::string &content = *body;
        const int64_t size = static_cast<int64_t>(content.size());
        const int64_t total = b.claimedTotal >= 0 ? b.claimedTotal : size;
        int64_t first = 0, last = size - 1;
        bool partial = false;
        const std::string validator = !etag.empty() ? etag : b.lastModified;
        const bool ifRangeHolds =
            request.ifRange.empty() ||
            (!b.wholeFileForIfRange && (!b.honourIfRange || request.ifRange == validator));
        if (b.ranges && !request.range.empty() && ifRangeHolds) {
            long long a = -1, z = -1;
            const int n = std::sscanf(request.range.c_str(), "bytes=%lld-%lld", &a, &z);
            if (n >= 1 && a >= 0) {
                if (a >= total) {
                    const std::string answer =
                        "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */" +
                        std::to_string(total) + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
                    sendAll(fd, answer.data(), answer.size());
                    return;
                }
                first = a;
                last = n == 2 ? std::min<int64_t>(z, total - 1) : total - 1;
                partial = true;
            }
        }
        // What is really there to send of the asked span.
        const int64_t sendFrom = std::min(first, size);
        const int64_t sendTo = std::min(last + 1, size);
        const int64_t announced = (partial ? last + 1 - first : total) + b.extraLength;
        const bool cutHere = b.cutFirstAt >= 0 && number == 0;
        if (sendTo - sendFrom > 2) {
            std::lock_guard lock(m_mutex);
            if (m_resets < b.resetsWanted) {
                // Somewhere inside this answer's body.
                ++m_resets;
                resetAt = std::uniform_int_distribution<int64_t>(sendFrom + 1, sendTo - 1)(m_random);
            }
        }

        std::string answer = partial ? "HTTP/1.1 206 Partial Content\r\n" : "HTTP/1.1 200 OK\r\n";
        if (partial)
            answer += "Content-Range: bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" +
                      std::to_string(total) + "\r\n";
        if (!b.noLength)
            answer += "Content-Length: " + std::to_string(std::max<int64_t>(announced, 0)) + "\r\n";
        if (b.ranges)
            answer += "Accept-Ranges: bytes\r\n";
        if (!etag.empty())
            answer += "ETag: " + etag + "\r\n";
        if (!b.lastModified.empty())
            answer += "Last-Modified: " + b.lastModified + "\r\n";
        answer += "Content-Type: application/octet-stream\r\nConnection: close\r\n\r\n";
        if (!sendAll(fd, answer.data(), answer.size()) || request.method == "HEAD")
            return;

        int64_t at = sendFrom;
        while (at < sendTo) {
            const int64_t sent = at - sendFrom;
            if (b.stallAfter >= 0 && sent >= b.stallAfter) {
                while (!clientGone(fd, 1000)) {
                }
                return;
            }
            if (b.cutAfter >= 0 && sent >= b.cutAfter)
                return;
            if (cutHere && sent >= b.cutFirstAt)
                return;
            const int64_t kill = b.killsAtOffsets > 0 ? takeKill(at) : -1;
            if (kill == at) {
                const linger hard{1, 0};
                ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
                return;
            }
            if (b.stallAt >= 0 && at >= b.stallAt) {
                while (!clientGone(fd, 1000)) {
                }
                return;
            }
            if (resetAt >= 0 && at >= resetAt) {
                const linger hard{1, 0};
                ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
                return; // closing now sends a reset
            }
            int64_t n = std::min<int64_t>(sendTo - at, 16384);
            if (b.trickleMs > 0)
                n = 1;
            if (b.stallAfter >= 0)
                n = std::min(n, b.stallAfter - sent);
            if (b.cutAfter >= 0)
                n = std::min(n, b.cutAfter - sent);
            if (cutHere)
                n = std::min(n, b.cutFirstAt - sent);
            if (kill > at)
                n = std::min(n, kill - at);
            if (b.stallAt >= 0 && at < b.stallAt)
                n = std::min(n, b.stallAt - at);
            if (resetAt >= 0)
                n = std::min<int64_t>(n, resetAt - at);
            if (!sendAll(fd, content.data() + at, static_cast<size_t>(n)))
                return;
            m_bytesSent += n;
            at += n;
            if (b.trickleMs > 0 && clientGone(fd, b.trickleMs))
                return;
        }
        // Let the client read to the end before the connection closes.
        ::shutdown(fd, SHUT_WR);
        clientGone(fd, 2000);
    }

    // The next kill offset at or after `at`: `at` itself is taken (the caller resets the
    // connection); a later one is only looked at, so that the answer stops sending before it.
    // -1 when none is left.
    int64_t takeKill(int64_t at)
    {
        std::lock_guard lock(m_mutex);
        const auto next = std::lower_bound(m_kills.begin(), m_kills.end(), at);
        if (next == m_kills.end())
            return -1;
        const int64_t offset = *next;
        if (offset == at) {
            m_kills.erase(next);
            ++m_killsDone;
        }
        return offset;
    }

    mutable std::mutex m_mutex;
    std::vector<int64_t> m_kills; // sorted, not yet reached
    size_t m_killsDone = 0;
    Behaviour m_behaviour;
    std::vector<std::shared_ptr<const std::string>> m_versions;
    std::map<std::string, std::string> m_redirects;
    std::vector<Request> m_seen;
    std::vector<std::thread> m_workers;
    std::mt19937 m_random{4242};
    std::thread m_acceptor;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_requests{0};
    std::atomic<int> m_resets{0};
    std::atomic<int64_t> m_bytesSent{0};
    int m_listen = -1;
    int m_port = 0;
};

} // namespace dltest
