#pragma once

// What a running task shares between its own thread and the manager's callers.

#include "platform/download/download.h"

#include <atomic>
#include <mutex>
#include <string>

namespace dl {

struct TaskState
{
    TaskState(TaskParam p, TaskLimits l, TlsSettings t = {}, LogRoutine logRoutine = {})
        : param(std::move(p)), limits(l), tls(std::move(t)), log(std::move(logRoutine))
    {}

    const TaskParam param;
    const TaskLimits limits;
    const TlsSettings tls;
    const LogRoutine log; // called on the task's thread only
    std::atomic<int64_t> bytes{0};
    std::atomic<int64_t> total{-1};
    std::atomic<int32_t> outcome{static_cast<int32_t>(Download::Outcome::Running)};
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> tooLarge{false};         // failed for a file larger than limits.maxBytes
    std::atomic<bool> connectionsEnded{false}; // no connection of the task is open any more
    std::atomic<bool> finished{false};         // the task's thread is past its last event

    std::string reason() const
    {
        std::lock_guard lock(m_reasonMutex);
        return m_reason;
    }
    void setReason(std::string reason)
    {
        std::lock_guard lock(m_reasonMutex);
        m_reason = std::move(reason);
    }

    // The transfer registers a way to wake its wait, so a stop is seen at once.
    void setWaker(std::function<void()> waker)
    {
        std::lock_guard lock(m_wakeMutex);
        m_waker = std::move(waker);
    }
    void requestStop()
    {
        stopRequested.store(true);
        std::lock_guard lock(m_wakeMutex);
        if (m_waker)
            m_waker();
    }

private:
    mutable std::mutex m_reasonMutex;
    std::string m_reason;
    std::mutex m_wakeMutex;
    std::function<void()> m_waker;
};

} // namespace dl
