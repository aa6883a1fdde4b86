// Blocking work off the GUI thread: the result reaches its owner on the GUI thread,
// never an owner that is gone, and tasks that wait on the network do not queue behind
// each other. A caller that waits for its result on the GUI thread keeps the windows
// running and is not held up by busy tasks. The program's end waits for what still runs.
#include "core/worker.h"

#include <QApplication>
#include <QProcess>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>

using namespace launcher;

class WorkerTest : public QObject
{
    Q_OBJECT

private slots:
    void resultReachesOwnerOnGuiThread()
    {
        QObject owner;
        QThread *workThread = nullptr;
        QThread *doneThread = nullptr;
        int result = 0;
        bool done = false;
        runInBackground(
            &owner,
            [&workThread] {
                workThread = QThread::currentThread();
                return 42;
            },
            [&](QObject *self, int value) {
                QCOMPARE(self, &owner);
                doneThread = QThread::currentThread();
                result = value;
                done = true;
            });
        QTRY_VERIFY(done);
        QCOMPARE(result, 42);
        QVERIFY(workThread != qApp->thread());
        QCOMPARE(doneThread, qApp->thread());
    }

    void goneOwnerIsNotCalled()
    {
        auto owner = std::make_unique<QObject>();
        QSemaphore started;
        QSemaphore release;
        auto called = std::make_shared<std::atomic_bool>(false);
        auto finished = std::make_shared<QSemaphore>();
        runInBackground(
            owner.get(),
            [&started, &release, finished] {
                started.release();
                release.acquire();
                finished->release();
            },
            [called](QObject *) { *called = true; });
        QVERIFY(started.tryAcquire(1, 10000));
        owner.reset(); // the window closed while its read was still running
        release.release();
        QVERIFY(finished->tryAcquire(1, 10000));
        // Let the queued hand-over run: it must find the owner gone.
        QTest::qWait(50);
        QCoreApplication::processEvents();
        QVERIFY(!*called);
    }

    void waitingTasksRunSideBySide()
    {
        // Eight downloads probing slow servers at once: each task waits until all
        // eight have started, which only a pool that runs them side by side allows.
        constexpr int Tasks = 8;
        QObject owner;
        auto started = std::make_shared<QSemaphore>();
        auto allStarted = std::make_shared<QSemaphore>();
        int finished = 0;
        for (int i = 0; i < Tasks; ++i) {
            runInBackground(
                &owner,
                [started, allStarted] {
                    started->release();
                    // Give up after a while rather than hang the test when tasks queue.
                    return allStarted->tryAcquire(1, 10000);
                },
                [&finished](QObject *, bool ok) {
                    QVERIFY(ok);
                    ++finished;
                });
        }
        const bool all = started->tryAcquire(Tasks, 10000);
        allStarted->release(Tasks);
        QVERIFY2(all, "the tasks queued behind each other");
        QTRY_COMPARE(finished, Tasks);
    }

    void waitOnGuiThreadKeepsEventsRunning()
    {
        // The work ends only once a timer of the GUI thread has fired: a wait that held
        // the GUI thread's events back would run into the work's own time limit.
        auto fired = std::make_shared<QSemaphore>();
        QTimer::singleShot(10, this, [fired] { fired->release(); });
        QThread *workThread = nullptr;
        const bool timerRan = runInBackgroundAndWait([&workThread, fired] {
            workThread = QThread::currentThread();
            return fired->tryAcquire(1, 10000);
        });
        QVERIFY(timerRan);
        QVERIFY(workThread != qApp->thread());

        // Work without a result is waited for the same way.
        bool ran = false;
        runInBackgroundAndWait([&ran] { ran = true; });
        QVERIFY(ran);
    }

    void waitOffGuiThreadRunsInPlace()
    {
        QThread *caller = nullptr;
        QThread *workThread = nullptr;
        int result = 0;
        std::thread thread([&] {
            caller = QThread::currentThread();
            result = runInBackgroundAndWait([&workThread] {
                workThread = QThread::currentThread();
                return 7;
            });
        });
        thread.join();
        QCOMPARE(result, 7);
        QCOMPARE(workThread, caller);
    }

    void waitOnGuiThreadDoesNotQueueBehindBusyTasks()
    {
        // Every thread of the pool is taken by a download probing a server that does not
        // answer, and more wait in the queue; a page then reads its picture on the GUI
        // thread. That read must not wait for the probes' time-outs.
        const int busy = workerPool().maxThreadCount() + 2;
        auto started = std::make_shared<QSemaphore>();
        auto release = std::make_shared<QSemaphore>();
        auto ended = std::make_shared<QSemaphore>();
        auto gaveUp = std::make_shared<std::atomic_int>(0);
        for (int i = 0; i < busy; ++i) {
            runInBackground([started, release, ended, gaveUp] {
                started->release();
                // Give up after a while rather than hang the test when the read queues.
                if (!release->tryAcquire(1, 15000))
                    ++*gaveUp;
                ended->release();
            });
        }
        QVERIFY(started->tryAcquire(workerPool().maxThreadCount(), 10000));

        const bool read = runInBackgroundAndWait([] { return true; });
        const int givenUpMeanwhile = gaveUp->load();
        release->release(busy);
        QVERIFY(ended->tryAcquire(busy, 30000));
        QVERIFY(read);
        QCOMPARE(givenUpMeanwhile, 0);
    }

    void programEndWaitsForRunningWork()
    {
        // A process of its own: the application object goes while a task still runs.
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--end-while-working")});
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.readAllStandardOutput().trimmed(), QByteArray("work ended before the application"));
        QCOMPARE(child.exitCode(), 0);
    }
};

namespace {

// The application object goes while a task still reads (as when the program is closed while
// the update's manifest is on its way); its end must wait for the task, which writes into
// what lives beside the application.
int endWhileWorking(int argc, char **argv)
{
    std::atomic_bool ended{false};
    {
        QCoreApplication app(argc, argv);
        auto started = std::make_shared<QSemaphore>();
        runInBackground([started, &ended] {
            started->release();
            QThread::msleep(500);
            ended = true;
        });
        started->acquire();
    }
    const bool waited = ended.load();
    std::fputs(waited ? "work ended before the application\n" : "work outlived the application\n", stdout);
    // The task is over now either way, before what it writes into goes.
    workerPool().waitForDone();
    return waited ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--end-while-working") == 0)
        return endWhileWorking(argc, argv);
    QApplication app(argc, argv);
    WorkerTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_worker.moc"
