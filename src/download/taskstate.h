#pragma once

// What a running task shares between its own thread and the manager's callers.

#include "download/download.h"

#include <atomic>
#include <mutex>
#include <string>

namespace dl {

// Why a task failed: its kind, the HTTP status for HttpStatus, and the reason in words.
struct Fault
{
    Failure kind = Failure::None;
    int32_t status = 0;
    std::string text;

    bool empty() const { return kind == Failure::None; }
};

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

    Fault failure() const
    {
        std::lock_guard lock(m_failureMutex);
        return m_failure;
    }
    void setFailure(Fault failure)
    {
        std::lock_guard lock(m_failureMutex);
        m_failure = std::move(failure);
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
    mutable std::mutex m_failureMutex;
    Fault m_failure;
    std::mutex m_wakeMutex;
    std::function<void()> m_waker;
};

} // namespace dl
