#include "core/worker.h"

#include <QCoreApplication>

namespace launcher {

QThreadPool &workerPool()
{
    static QThreadPool *const pool = [] {
        auto *p = new QThreadPool;
        // Tasks mostly wait on the network, and several downloads probe at once.
        p->setMaxThreadCount(16);
        p->setExpiryTimeout(30000);
        // The application object's destructor waits for running tasks (and lets the
        // idle threads end) before the program's own objects and libraries go.
        qAddPostRoutine([] { workerPool().waitForDone(); });
        return p;
    }();
    return *pool;
}

} // namespace launcher
