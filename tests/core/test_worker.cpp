// Blocking work off the GUI thread: the result reaches its owner on the GUI thread,
// never an owner that is gone, and tasks that wait on the network do not queue behind
// each other.
#include "core/worker.h"

#include <QApplication>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>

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
};

QTEST_MAIN(WorkerTest)
#include "test_worker.moc"
