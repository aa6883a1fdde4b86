/*
 * Turns environment variables into measurements of the running program, taken from inside its own
 * event loop. installBenchHooks needs an existing main window, which becomes the parent of the
 * measuring objects. One object times a short timer again and again; another works through a queue
 * of steps, a little on each tick, so that painting and modal windows go on between steps. Clicks
 * are queued as well, never made inside the caller. Results on standard output are flushed at
 * once, so a reader on a pipe sees them as they happen.
 */
#include "app/benchhooks.h"

#include "catalogue/catalogue.h"
#include "catalogue/navstrip.h"
#include "frame/app.h"
#include "toolkit/afterpaint.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <deque>

namespace launcher {

namespace {

// The steady clock does not jump when the system time is set. Its starting point is arbitrary, so
// only differences between two readings have a meaning.
double monotonicSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Several children may share a name, so one that is visible and enabled is preferred. Failing
// that, the first of the name is returned even if hidden or disabled; null means that no button
// has the name.
QAbstractButton *buttonNamed(QWidget *window, const QString &name)
{
    const QList<QAbstractButton *> all = window->findChildren<QAbstractButton *>(name);
    for (QAbstractButton *button : all) {
        if (button->isVisible() && button->isEnabled())
            return button;
    }
    return all.isEmpty() ? nullptr : all.first();
}

// Clicks from the event loop, not from the caller: a click that opens a modal window
// returns only when the window closes.
void clickLater(QAbstractButton *button)
{
    const QPointer<QAbstractButton> guard(button);
    // A zero timeout fires once control is back in the event loop. With the button as context
    // object, the call is dropped if the button is destroyed before then.
    QTimer::singleShot(0, button, [guard] {
        if (guard)
            guard->click();
    });
}

// A left press and release at the widget's centre, as the pointer gives them.
void postClick(QWidget *widget)
{
    const QPointF local(widget->width() / 2.0, widget->height() / 2.0);
    const QPointF global = widget->mapToGlobal(local);
    // postEvent takes ownership of the event, so it must come from the heap. The two events are
    // delivered in this order after the function has returned.
    QCoreApplication::postEvent(widget, new QMouseEvent(QEvent::MouseButtonPress, local, global,
                                                        Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    // The last two button arguments differ from the press: the left button caused the event but is
    // no longer held, hence NoButton.
    QCoreApplication::postEvent(widget, new QMouseEvent(QEvent::MouseButtonRelease, local, global,
                                                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
}

// A figure that cannot be read stays -1 and is printed so, which keeps it apart from a real zero.
void printMemory(const char *when)
{
    qint64 rss = -1;
    qint64 hwm = -1;
    qint64 anon = -1;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            // Skips the six characters of "VmRSS:" or "VmHWM:". From "VmRSS:   20480 kB" this
            // leaves "20480 kB" after trimming, and the part before the space gives 20480.
            // "RssAnon:" has eight characters and so needs its own cut below.
            const auto kib = [&line] { return line.mid(6).trimmed().split(' ').value(0).toLongLong(); };
            if (line.startsWith("VmRSS:"))
                rss = kib();
            else if (line.startsWith("VmHWM:"))
                hwm = kib();
            else if (line.startsWith("RssAnon:"))
                anon = line.mid(8).trimmed().split(' ').value(0).toLongLong();
        }
    }
    std::printf("memory %s rss_kib=%lld hwm_kib=%lld anon_kib=%lld\n", when, rss, hwm, anon);
    std::fflush(stdout);
}

// How late a 5 ms timer on the GUI thread fires, expiry after expiry.
class LatencySampler : public QObject
{
public:
    LatencySampler(const QString &path, QObject *parent) : QObject(parent), m_file(path)
    {
        // If the file cannot be opened, neither timer is started and the object stays idle until
        // its parent deletes it.
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            std::fprintf(stderr, "bench: cannot write %s\n", qPrintable(path));
            return;
        }
        m_timer.setTimerType(Qt::PreciseTimer);
        // Each expiry arms the next one itself. While the GUI thread is blocked no further
        // expiries pile up; the whole delay shows in one line.
        m_timer.setSingleShot(true);
        m_timer.setInterval(IntervalMs);
        connect(&m_timer, &QTimer::timeout, this, &LatencySampler::expired);
        m_flush.setInterval(1000);
        connect(&m_flush, &QTimer::timeout, this, &LatencySampler::flush);
        m_flush.start();
        arm();
    }
    // Saves the lines gathered since the last periodic flush. The file is a member and is still
    // open while this body runs.
    ~LatencySampler() override { flush(); }

private:
    static constexpr int IntervalMs = 5;

    void arm()
    {
        // The time is taken just before the start, so the lateness covers everything from arming
        // the timer to the slot being called.
        m_armedAt = monotonicSeconds();
        m_timer.start();
    }

    void expired()
    {
        const double now = monotonicSeconds();
        // Armed at 10.000 s and fired at 10.012 s, 12 ms have passed; less the interval of 5 ms,
        // the timer was 7 ms late.
        const double lateMs = (now - m_armedAt) * 1000.0 - IntervalMs;
        // Lines collect in memory, so that a file write does not delay every sample.
        m_pending += QByteArray::number(now, 'f', 6) + ' ' + QByteArray::number(lateMs, 'f', 3) + '\n';
        arm();
    }

    void flush()
    {
        if (m_pending.isEmpty() || !m_file.isOpen())
            return;
        m_file.write(m_pending);
        m_file.flush();
        m_pending.clear();
    }

    QFile m_file;
    QTimer m_timer;
    QTimer m_flush;
    double m_armedAt = 0;
    QByteArray m_pending;
};

// Shows every page and opens and closes every tool window, round after round,
// printing the memory in use after each round.
class MemoryRounds : public QObject
{
public:
    // Queues the steps of all rounds in advance; nothing runs before begin() starts the tick. With
    // 2 rounds the queue holds two full passes, each ending in a report with its round number.
    MemoryRounds(QWidget *main, int rounds, int settleMs) : QObject(main), m_main(main), m_settleMs(settleMs)
    {
        for (int round = 1; round <= rounds; ++round) {
            for (int k = 0; k < CataloguePageCount; ++k) {
                m_steps.push_back({Step::Page, QString::fromUtf16(navigationEntries[size_t(k)].caption), 0});
                m_steps.push_back({Step::Wait, {}, 300});
            }
            for (const CatalogueEntry &entry : catalogueEntries()) {
                if (entry.action == Action::Tool)
                    m_steps.push_back({Step::Tool, QString::fromUtf16(entry.name), 0});
            }
            // Gives work deferred by the last closed window half a second to finish before the
            // memory is read.
            m_steps.push_back({Step::Wait, {}, 500});
            m_steps.push_back({Step::Report, QString::number(round), 0});
        }
        m_tick.setInterval(20);
        connect(&m_tick, &QTimer::timeout, this, &MemoryRounds::advance);
    }

    void begin()
    {
        printMemory("start");
        m_clock.start();
        m_tick.start();
    }

private:
    // What name holds depends on kind: a page caption, a tool's name or the round number. Only
    // Wait uses ms.
    struct Step
    {
        enum Kind { Page, Wait, Tool, Report } kind;
        QString name;
        int ms;
    };

    // Stops the tick before asking for exit, so no further step runs while the event loop winds
    // down. The exit code 1 tells a failed run from a finished one.
    void fail(const QString &what)
    {
        std::printf("memory failed %s\n", qPrintable(what));
        std::fflush(stdout);
        m_tick.stop();
        QCoreApplication::exit(1);
    }

    void next()
    {
        // Destroys the step that advance() holds by reference, so callers must not touch the step
        // or its name after calling next().
        m_steps.pop_front();
        m_phase = 0;
        m_tool.clear();
        // Every step starts with a fresh clock, which is what makes the waiting times and time
        // limits count from the step's own beginning.
        m_clock.restart();
    }

    // Called on each tick and never blocks: a step that is not finished simply returns and is
    // looked at again 20 ms later. The timer also fires in the nested event loop of a modal
    // window, which is how that window gets closed.
    void advance()
    {
        if (m_steps.empty()) {
            m_tick.stop();
            std::printf("memory done\n");
            std::fflush(stdout);
            QCoreApplication::exit(0);
            return;
        }
        const Step &step = m_steps.front();
        switch (step.kind) {
        case Step::Page: {
            QWidget *entry = nullptr;
            // Other widgets may carry the caption as their name, so the class is tested too.
            // inherits() compares the class name as text; if several match, the last one is taken.
            for (QWidget *w : m_main->findChildren<QWidget *>(step.name)) {
                if (w->inherits("launcher::HyperLinker"))
                    entry = w;
            }
            if (!entry)
                return fail(QStringLiteral("no navigation entry ") + step.name);
            postClick(entry);
            next();
            return;
        }
        case Step::Wait:
            if (m_clock.elapsed() >= step.ms)
                next();
            return;
        case Step::Report:
            // The name of this step is the round number, so the second round prints "round-2".
            printMemory(qPrintable(QStringLiteral("round-") + step.name));
            ++m_round;
            next();
            return;
        case Step::Tool:
            advanceTool(step.name);
            return;
        }
    }

    // 0: press the button; 1: its window opens; 2: it has been open a while, close
    // it; 3: it is gone.
    void advanceTool(const QString &name)
    {
        switch (m_phase) {
        case 0: {
            QAbstractButton *button = buttonNamed(m_main, name);
            if (!button)
                return fail(QStringLiteral("no button ") + name);
            // The click must be deferred: a modal window would otherwise keep this call from
            // returning, and phase 1 would not be set before it opens.
            clickLater(button);
            m_phase = 1;
            m_clock.restart();
            return;
        }
        case 1:
            // The window is recognised only by being the active modal one, so a tool that opens a
            // non-modal window runs into the 15 s limit.
            if (QWidget *modal = QApplication::activeModalWidget(); modal && modal->isVisible()) {
                m_tool = modal;
                m_phase = 2;
                m_clock.restart();
            } else if (m_clock.elapsed() > 15000) {
                fail(QStringLiteral("no window opened for ") + name);
            }
            return;
        case 2:
            // m_tool becomes null by itself when the window is destroyed, which here means before
            // this driver closed it.
            if (!m_tool)
                return fail(QStringLiteral("the window of %1 closed by itself").arg(name));
            if (m_clock.elapsed() >= m_settleMs) {
                // As the system close does.
                m_tool->close();
                m_phase = 3;
                m_clock.restart();
            }
            return;
        default:
            // A closed window may be deleted or merely hidden, and both count as gone.
            if (!m_tool || !m_tool->isVisible()) {
                // Another modal window still open would block input to the main window, so the
                // next step waits until none is left.
                if (!QApplication::activeModalWidget()) {
                    // What each window leaves behind, the first time round.
                    if (m_round == 1)
                        printMemory(qPrintable(QStringLiteral("after-") + name));
                    next();
                }
            } else if (m_clock.elapsed() > 10000) {
                fail(QStringLiteral("the window of %1 did not close").arg(name));
            }
            return;
        }
    }

    // Also the parent of this object, which deletes it; the pointer is not owned here.
    QWidget *m_main;
    int m_settleMs;
    std::deque<Step> m_steps;
    QTimer m_tick;
    QElapsedTimer m_clock;
    int m_phase = 0;
    // Starts at 1 and rises with each report, so the figures for single windows appear in the
    // first round only.
    int m_round = 1;
    QPointer<QWidget> m_tool;
};

} // namespace

void installBenchHooks(App &app)
{
    QWidget *main = app.mainWindow();
    if (!main)
        return;

    if (const QString file = qEnvironmentVariable("LAUNCHER_BENCH_LATENCY"); !file.isEmpty())
        new LatencySampler(file, main);

    if (const QString names = qEnvironmentVariable("LAUNCHER_BENCH_PRESS"); !names.isEmpty()) {
        const QPointer<QWidget> window(main);
        runAfterFirstPaint(main, 500, [window, names] {
            if (!window)
                return;
            for (const QString &name : names.split(u',', Qt::SkipEmptyParts)) {
                // Spaces around a name are ignored for the search, as in "a, b", but the printed
                // line shows the name as it was given.
                QAbstractButton *button = buttonNamed(window, name.trimmed());
                std::printf("%s %s\n", button ? "bench-pressed" : "bench-press-missing", qPrintable(name));
                if (button)
                    clickLater(button);
            }
            std::fflush(stdout);
        });
    }

    if (const QString file = qEnvironmentVariable("LAUNCHER_BENCH_SMAPS"); !file.isEmpty()) {
        runAfterFirstPaint(main, 0, [file] {
            QFile in(QStringLiteral("/proc/self/smaps"));
            QFile out(file);
            if (in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly | QIODevice::Truncate))
                out.write(in.readAll());
            std::printf("smaps-written\n");
            std::fflush(stdout);
        });
    }

    if (const int rounds = qEnvironmentVariableIntValue("LAUNCHER_BENCH_MEMORY_ROUNDS"); rounds > 0) {
        // ok tells a setting of 0 from a missing or unreadable one. "0" closes each window without
        // a pause, while an unset variable, "abc" or "-5" gives 800 ms.
        bool ok = false;
        const int settle = qEnvironmentVariableIntValue("LAUNCHER_BENCH_MEMORY_SETTLE_MS", &ok);
        auto *driver = new MemoryRounds(main, rounds, ok && settle >= 0 ? settle : 800);
        runAfterFirstPaint(main, 0, [] { printMemory("first-paint"); });
        runAfterFirstPaint(main, 1500, [driver] { driver->begin(); });
    }
}

} // namespace launcher
