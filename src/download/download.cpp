#include "download/download.h"

#include "download/netpolicy.h"
#include "download/taskstate.h"
#include "download/transfer.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#elif defined(__linux__)
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace dl {

namespace {

void lowerThisThreadsPriority()
{
#if defined(_WIN32)
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
#elif defined(__linux__)
    // On Linux the nice value of a thread id is the thread's own.
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 10);
#endif
}

// The threads of tasks that were told to stop but could not be waited for: destroy() called from
// the task's own event routine, or a task still running past its stop wait. They are joined once
// they have ended, by the next hand-over, by waitForStoppedTasks() and at the latest when the
// program (or the module holding this component) ends, so no thread of the component outlives it.
class Reaper
{
public:
    static Reaper &instance()
    {
        static Reaper reaper;
        return reaper;
    }

    Reaper(const Reaper &) = delete;
    Reaper &operator=(const Reaper &) = delete;

    ~Reaper()
    {
        // Each of them has been told to stop; this waits for their ends, outside the lock in case
        // a last event stops another task.
        std::vector<Stopped> stopped;
        {
            std::lock_guard lock(m_mutex);
            stopped.swap(m_stopped);
        }
        for (Stopped &s : stopped)
            s.thread.join();
    }

    void take(std::thread thread, std::shared_ptr<TaskState> task)
    {
        std::lock_guard lock(m_mutex);
        joinEnded();
        m_stopped.push_back(Stopped{std::move(thread), std::move(task)});
    }

    bool waitForAll(int timeoutMs)
    {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
        std::unique_lock lock(m_mutex);
        for (;;) {
            joinEnded();
            if (m_stopped.empty())
                return true;
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            lock.unlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            lock.lock();
        }
    }

    size_t running()
    {
        std::lock_guard lock(m_mutex);
        joinEnded();
        return m_stopped.size();
    }

private:
    Reaper() = default;

    struct Stopped
    {
        std::thread thread;
        std::shared_ptr<TaskState> task;
    };

    // Under m_mutex. A thread past its last event only returns, so its join is at once.
    void joinEnded()
    {
        const auto ended = std::partition(m_stopped.begin(), m_stopped.end(),
                                          [](const Stopped &s) { return !s.task->finished.load(); });
        for (auto it = ended; it != m_stopped.end(); ++it)
            it->thread.join();
        m_stopped.erase(ended, m_stopped.end());
    }

    std::mutex m_mutex;
    std::vector<Stopped> m_stopped;
};

} // namespace

bool waitForStoppedTasks(int timeoutMs)
{
    return Reaper::instance().waitForAll(timeoutMs);
}

size_t stoppedTasksRunning()
{
    return Reaper::instance().running();
}

struct Download::Shared
{
    std::mutex mutex;
    std::condition_variable ended;
    std::shared_ptr<TaskState> task; // the current or last task
    bool active = false;             // the task still belongs to the manager
    TaskLimits limits;
    TlsSettings tls;
    LogRoutine log;
    std::thread thread;
};

Download::Download() : m_shared(std::make_shared<Shared>()) {}

Download::~Download()
{
    destroy();
}

bool Download::add(const TaskParam &param)
{
    if (param.source.empty() || param.localFile.empty())
        return false;
    // The TLS library starts with the first task, not with the program.
    net::initialiseCurl();
    std::unique_lock lock(m_shared->mutex);
    if (m_shared->active)
        return false;
    if (m_shared->thread.joinable()) {
        // The previous task's thread has handed the manager back and is about to return.
        std::thread previous = std::move(m_shared->thread);
        lock.unlock();
        previous.join();
        lock.lock();
        if (m_shared->active)
            return false;
    }
    TaskParam copy = param;
    copy.options |= 0x1000;
    auto task = std::make_shared<TaskState>(std::move(copy), m_shared->limits, m_shared->tls, m_shared->log);
    try {
        m_shared->thread = std::thread([shared = m_shared, task] {
            if (task->limits.background)
                lowerThisThreadsPriority();
            {
                Transfer transfer(*task);
                transfer.run();
            }
            task->connectionsEnded.store(true);
            if (task->param.eventRoutine)
                task->param.eventRoutine(EventEnded, 0, task->outcome.load(), 0, 0);
            {
                std::lock_guard lock(shared->mutex);
                if (shared->task == task)
                    shared->active = false;
                task->finished.store(true);
            }
            shared->ended.notify_all();
        });
    } catch (const std::system_error &) {
        return false;
    }
    m_shared->task = std::move(task);
    m_shared->active = true;
    return true;
}

void Download::setLimits(const TaskLimits &limits)
{
    std::lock_guard lock(m_shared->mutex);
    m_shared->limits = limits;
}

TaskLimits Download::limits() const
{
    std::lock_guard lock(m_shared->mutex);
    return m_shared->limits;
}

void Download::setTls(const TlsSettings &tls)
{
    std::lock_guard lock(m_shared->mutex);
    m_shared->tls = tls;
}

TlsSettings Download::tls() const
{
    std::lock_guard lock(m_shared->mutex);
    return m_shared->tls;
}

void Download::setLog(LogRoutine log)
{
    std::lock_guard lock(m_shared->mutex);
    m_shared->log = std::move(log);
}

int32_t Download::bytesDone() const
{
    const int64_t done = bytesDone64();
    return done > INT32_MAX ? INT32_MAX : static_cast<int32_t>(done);
}

int64_t Download::bytesDone64() const
{
    std::lock_guard lock(m_shared->mutex);
    return m_shared->active && m_shared->task ? m_shared->task->bytes.load() : 0;
}

int64_t Download::totalSize() const
{
    std::lock_guard lock(m_shared->mutex);
    return m_shared->task ? m_shared->task->total.load() : -1;
}

Download::Outcome Download::outcome() const
{
    std::lock_guard lock(m_shared->mutex);
    return m_shared->task ? static_cast<Outcome>(m_shared->task->outcome.load()) : Outcome::None;
}

std::string Download::failureReason() const
{
    std::lock_guard lock(m_shared->mutex);
    if (!m_shared->task || m_shared->task->outcome.load() != static_cast<int32_t>(Outcome::Failed))
        return {};
    return m_shared->task->failure().text;
}

Failure Download::failureKind() const
{
    std::lock_guard lock(m_shared->mutex);
    if (!m_shared->task || m_shared->task->outcome.load() != static_cast<int32_t>(Outcome::Failed))
        return Failure::None;
    return m_shared->task->failure().kind;
}

int32_t Download::failureStatus() const
{
    std::lock_guard lock(m_shared->mutex);
    if (!m_shared->task || m_shared->task->outcome.load() != static_cast<int32_t>(Outcome::Failed))
        return 0;
    return m_shared->task->failure().status;
}

bool Download::tooLarge() const
{
    std::lock_guard lock(m_shared->mutex);
    return m_shared->task && m_shared->task->tooLarge.load() &&
           m_shared->task->outcome.load() == static_cast<int32_t>(Outcome::Failed);
}

bool Download::waitForEnd(int timeoutMs) const
{
    std::unique_lock lock(m_shared->mutex);
    const auto idle = [this] { return !m_shared->active; };
    if (timeoutMs < 0) {
        m_shared->ended.wait(lock, idle);
        return true;
    }
    return m_shared->ended.wait_for(lock, std::chrono::milliseconds(timeoutMs), idle);
}

void Download::destroy()
{
    std::shared_ptr<TaskState> task;
    std::thread thread;
    {
        std::lock_guard lock(m_shared->mutex);
        task = m_shared->task;
        thread = std::move(m_shared->thread);
    }
    if (!thread.joinable())
        return;
    task->requestStop();
    if (thread.get_id() == std::this_thread::get_id()) {
        // Called from the task's own event routine: it cannot wait for itself.
        Reaper::instance().take(std::move(thread), std::move(task));
        return;
    }
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(task->param.stopWaitMs, 0));
    while (!task->connectionsEnded.load() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (task->finished.load())
        thread.join();
    else
        // Still in its last event, or past the stop wait: it ends on its own, owning what it uses.
        Reaper::instance().take(std::move(thread), std::move(task));
}

} // namespace dl
