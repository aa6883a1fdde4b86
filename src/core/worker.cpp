#include "core/worker.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <climits>
#include <future>
#include <memory>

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

namespace detail {

void runTaskAndWait(const std::function<void()> &task)
{
    const QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        task();
        return;
    }
    QThreadPool &pool = workerPool();
    QEventLoop loop;
    // Shared with the task: the promise must outlive its own hand-over.
    auto ended = std::make_shared<std::promise<void>>();
    const std::future<void> end = ended->get_future();
    // Ahead of every waiting task, and the pool holds one thread more while the GUI waits:
    // when every thread is busy with slow reads, the one freed is this task's at once.
    pool.start(
        [&task, &loop, ended] {
            task();
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
            ended->set_value();
        },
        INT_MAX);
    pool.releaseThread();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // The loop ends early only when the whole program is told to end; the task uses the
    // caller's objects, so it is waited for all the same.
    end.wait();
    pool.reserveThread();
}

} // namespace detail

} // namespace launcher
