#pragma once

// The program's windows on an X display as a driver watches them: it waits for a
// window to appear or to go, and reads a screen area once it has stopped changing.
// Each driver sets its own pace; a program under Wine is slower to map and to draw.

#include "../e2e/xscreen.h"

#include <QElapsedTimer>
#include <QImage>
#include <QList>
#include <QTest>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

namespace launcher::test {

// How a driver paces itself on the display.
struct ScreenPace
{
    // How long a window that has appeared is looked at before it is pressed: a press
    // in the first moments of a mapping can reach the window before it takes input.
    int lookMs = 200;
    int pollMs = 50;      // between two looks for a window
    int grabStepMs = 120; // between two grabs of an area that still changes
    int settleMs = 3000;  // how long an area may keep changing
};

class ScreenWatch
{
public:
    using Windows = std::function<QList<XScreen::Window>()>;
    using Match = std::function<bool(const XScreen::Window &)>;

    ScreenWatch(XScreen &x, Windows windows, ScreenPace pace = {})
        : m_x(x), m_windows(std::move(windows)), m_pace(pace)
    {}

    std::optional<XScreen::Window> waitForWindow(const Match &match, int timeoutMs) const
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            for (const XScreen::Window &w : m_windows()) {
                if (match(w)) {
                    QTest::qWait(m_pace.lookMs);
                    return w;
                }
            }
            QTest::qWait(m_pace.pollMs);
        }
        return std::nullopt;
    }

    // The program's main window: the title it was given, at the size it is designed at.
    std::optional<XScreen::Window> mainWindow(const QString &title, int timeoutMs) const
    {
        return waitForWindow(
            [&](const XScreen::Window &w) { return w.title == title && w.rect.size() == QSize(950, 650); },
            timeoutMs);
    }

    // A window that was not there before an action.
    std::optional<XScreen::Window> newWindow(const QList<XScreen::Window> &before, int timeoutMs) const
    {
        return waitForWindow(
            [&](const XScreen::Window &w) {
                return std::none_of(before.cbegin(), before.cend(),
                                    [&](const XScreen::Window &b) { return b.id == w.id; });
            },
            timeoutMs);
    }

    bool waitUntilGone(unsigned long id, int timeoutMs) const
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            const QList<XScreen::Window> all = m_windows();
            if (std::none_of(all.cbegin(), all.cend(), [id](const XScreen::Window &w) { return w.id == id; }))
                return true;
            QTest::qWait(m_pace.pollMs);
        }
        return false;
    }

    // Reads a screen area once it has stopped changing (a frame or two after a press).
    QImage settledGrab(const QRect &rect) const
    {
        m_x.sync();
        QImage last = m_x.grab(rect);
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < m_pace.settleMs) {
            QTest::qWait(m_pace.grabStepMs);
            QImage now = m_x.grab(rect);
            if (now == last)
                return now;
            last = now;
        }
        return last;
    }

    // Pointer off every window, so no hover look or tooltip is in the grab.
    void pointerAway() { m_x.moveTo(QPoint(m_x.size().width() - 2, m_x.size().height() - 2)); }

private:
    XScreen &m_x;
    Windows m_windows;
    ScreenPace m_pace;
};

} // namespace launcher::test
