/*
 * Blocks a worker until the GUI event loop has run its function; the GUI thread calls it directly,
 * since waiting for itself would deadlock.
 */
#include "core/guithread.h"

namespace launcher {

void runOnGuiAndWait(const std::function<void()> &fn)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        fn();
        return;
    }
    QMetaObject::invokeMethod(app, fn, Qt::BlockingQueuedConnection);
}

} // namespace launcher
