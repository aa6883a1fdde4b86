/*
 * An event filter waits for the window's first paint event, then hands over to a single-shot timer
 * that runs the work and disposes of the helper object.
 */
#include "toolkit/afterpaint.h"

#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace launcher {

namespace {

class AfterFirstPaint : public QObject
{
public:
    AfterFirstPaint(QWidget *window, int delayMs, std::function<void()> work)
        : QObject(window), m_window(window), m_delayMs(delayMs), m_work(std::move(work))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::Paint && m_work) {
            // Later paints must not start a second timer.
            m_window->removeEventFilter(this);
            // The timer belongs to this object, which the window owns.
            QTimer::singleShot(m_delayMs, this, [this] {
                std::exchange(m_work, nullptr)();
                deleteLater();
            });
        }
        // The paint event still reaches the window, which draws before the timer can fire, even
        // with a delay of 0.
        return false;
    }

private:
    QWidget *m_window;
    int m_delayMs;
    std::function<void()> m_work;
};

} // namespace

void runAfterFirstPaint(QWidget *window, int delayMs, std::function<void()> work)
{
    // Not leaked: the window is its parent and deletes it if the work never runs.
    new AfterFirstPaint(window, delayMs, std::move(work));
}

} // namespace launcher
