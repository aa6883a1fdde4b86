#include "core/exitroutines.h"

#include <mutex>
#include <vector>

namespace launcher {

namespace {
struct Registry
{
    std::mutex mutex;
    std::vector<std::function<void()>> pending;
};

Registry &registry()
{
    static Registry r;
    return r;
}
} // namespace

void registerExitRoutine(std::function<void()> routine)
{
    if (!routine)
        return;
    Registry &r = registry();
    std::lock_guard lock(r.mutex);
    r.pending.push_back(std::move(routine));
}

int runExitRoutines()
{
    Registry &r = registry();
    std::vector<std::function<void()>> toRun;
    {
        // Taken out under the lock and run outside it: a routine may register
        // another one, and two threads ending the program at once run each once.
        std::lock_guard lock(r.mutex);
        toRun.swap(r.pending);
    }
    for (auto &routine : toRun)
        routine();
    return int(toRun.size());
}

} // namespace launcher
