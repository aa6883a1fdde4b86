#pragma once

#include "core/guithread.h"

#include <QPointer>
#include <QThreadPool>

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace launcher {

// The program's threads for blocking work off the GUI thread: network reads, address
// probes, hashing a finished download. Unlike a detached thread, a task never outlives
// the program: the application object's destructor waits for what is running (network
// reads end by their time-outs) before anything the task may use goes.
QThreadPool &workerPool();

// Runs work() on the pool; then done(owner, result) on the GUI thread, only if the
// owner still exists then. The owner is guarded from the GUI thread, so work() must not
// touch it: give it copies of what it needs.
template <typename Owner, typename Work, typename Done>
void runInBackground(Owner *owner, Work work, Done done)
{
    const QPointer<Owner> guard(owner);
    workerPool().start([guard, work = std::move(work), done = std::move(done)]() mutable {
        using Result = std::invoke_result_t<Work &>;
        if constexpr (std::is_void_v<Result>) {
            work();
            writeOnGui(guard, [done = std::move(done)](Owner *self) mutable { done(self); });
        } else {
            Result result = work();
            writeOnGui(guard, [result = std::move(result), done = std::move(done)](Owner *self) mutable {
                done(self, std::move(result));
            });
        }
    });
}

// Runs work() on the pool for work that hands its results to the GUI thread itself
// (through writeOnGui): nothing is called there when it ends.
template <typename Work> void runInBackground(Work work)
{
    workerPool().start(std::move(work));
}

namespace detail {
void runTaskAndWait(const std::function<void()> &task);
} // namespace detail

// Runs work() on the pool and returns its result. On the GUI thread the caller waits here
// as for a plain call: the windows keep painting and timers and queued calls run, but no
// click or key reaches a handler until it returns (they come afterwards). The task never
// queues behind busy pool threads, since the GUI is held until it ends. Anywhere else
// work() simply runs on the calling thread.
template <typename Work> std::invoke_result_t<Work &> runInBackgroundAndWait(Work work)
{
    using Result = std::invoke_result_t<Work &>;
    if constexpr (std::is_void_v<Result>) {
        detail::runTaskAndWait([&work] { work(); });
    } else {
        std::optional<Result> result;
        detail::runTaskAndWait([&work, &result] { result.emplace(work()); });
        return std::move(*result);
    }
}

} // namespace launcher
