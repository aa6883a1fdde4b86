#pragma once

// What the download tests share: the HTTP server on 127.0.0.1, pattern bytes, an event log.

#include "testserver.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace dltest {

// Bytes that differ at every offset, so a misplaced range cannot go unnoticed.
inline std::string patternBytes(size_t size, uint32_t seed = 7)
{
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (auto &b : bytes)
        b = static_cast<char>(random() & 0xff);
    return bytes;
}

// The download tests' HTTP server: the tests' one server, under the name these tests know.
using HttpFixture = ::TestServer;

// Records the events of one task; safe to fill from the component's threads.
class EventLog
{
public:
    int operator()(int32_t kind, int32_t, int32_t value, int32_t, int32_t)
    {
        std::lock_guard lock(m_mutex);
        m_events.push_back({kind, value});
        return 0;
    }
    std::vector<std::pair<int32_t, int32_t>> events() const
    {
        std::lock_guard lock(m_mutex);
        return m_events;
    }
    int count(int32_t kind) const
    {
        int n = 0;
        for (const auto &e : events())
            n += e.first == kind ? 1 : 0;
        return n;
    }
    int indexOf(int32_t kind) const
    {
        const auto all = events();
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i].first == kind)
                return static_cast<int>(i);
        return -1;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::pair<int32_t, int32_t>> m_events;
};

// Lets a handler hold a connection open until the test lets go.
class Gate
{
public:
    void wait(std::chrono::milliseconds limit)
    {
        std::unique_lock lock(m_mutex);
        m_cv.wait_for(lock, limit, [this] { return m_open; });
    }
    void open()
    {
        {
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_cv.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_open = false;
};

} // namespace dltest
