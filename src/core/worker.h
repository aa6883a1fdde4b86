#pragma once

#include "core/guithread.h"

#include <QPointer>
#include <QThreadPool>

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

} // namespace launcher
