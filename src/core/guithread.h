#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThread>

#include <functional>
#include <utility>

namespace launcher {

// Runs fn on the GUI thread: at once when already there, else queued, and only if the
// guarded object still exists then. A worker that must not touch the object at all
// passes a guard taken on the GUI thread while the object surely lived.
template <typename T, typename Fn> void writeOnGui(const QPointer<T> &guard, Fn fn)
{
    auto apply = [guard, fn = std::move(fn)]() mutable {
        if (guard)
            fn(guard.data());
    };
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    if (QThread::currentThread() == app->thread())
        apply();
    else
        QMetaObject::invokeMethod(app, std::move(apply), Qt::QueuedConnection);
}

// The same for a target that lives when the call is made. Workers use this for every
// property write; the target is checked again on the GUI thread, so a window closed
// meanwhile is simply skipped.
template <typename T, typename Fn> void writeOnGui(T *target, Fn fn)
{
    writeOnGui(QPointer<T>(target), std::move(fn));
}

// Runs fn on the GUI thread and waits for it to finish.
void runOnGuiAndWait(const std::function<void()> &fn);

} // namespace launcher
