// The loader behind the program's modules: however many threads ask at once, a
// module is looked for and loaded once, and every thread gets the same answer.

#include "testmodule.h"

#include "core/moduleloader.h"

#include <QCoreApplication>
#include <QObject>
#include <QTest>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

using namespace launcher;
using namespace Qt::StringLiterals;

namespace {

// What the loader of the running case does before it loads; a plain function, as the
// program's loaders have.
std::atomic<int> g_beforeLoadCalls{0};
bool g_beforeLoadAnswer = true;
std::function<void()> g_duringFirstLoad;

// A count that threads take down and wait on, built on a mutex and a condition variable.
// (std::latch is not used: the MinGW-w64 build's standard library waits on atomics through a
// pool of its own where the system has no futex, and under Wine that wait missed its wake-up
// and hung the test.)
class Gate
{
public:
    explicit Gate(int count) : m_count(count) {}
    void countDown()
    {
        {
            std::lock_guard lock(m_mutex);
            --m_count;
        }
        m_changed.notify_all();
    }
    void wait()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_count <= 0; });
    }
    void arriveAndWait()
    {
        countDown();
        wait();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_count;
};

bool countedBeforeLoad()
{
    if (g_beforeLoadCalls.fetch_add(1) == 0 && g_duringFirstLoad)
        g_duringFirstLoad();
    return g_beforeLoadAnswer;
}

} // namespace

class TestModuleLoader : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void loadsOnceForThreadsAskingAtOnce_data();
    void loadsOnceForThreadsAskingAtOnce();
    void nothingLoadsBeforeTheFirstRequest();

private:
    QByteArray m_oldPath;
};

void TestModuleLoader::init()
{
    m_oldPath = qgetenv("LAUNCHER_TEST_MODULE");
    g_beforeLoadCalls = 0;
    g_beforeLoadAnswer = true;
    g_duringFirstLoad = nullptr;
}

void TestModuleLoader::cleanup()
{
    g_duringFirstLoad = nullptr;
    if (m_oldPath.isNull())
        qunsetenv("LAUNCHER_TEST_MODULE");
    else
        qputenv("LAUNCHER_TEST_MODULE", m_oldPath);
}

void TestModuleLoader::loadsOnceForThreadsAskingAtOnce_data()
{
    QTest::addColumn<QString>("namedFile"); // LAUNCHER_TEST_MODULE; empty: looked for beside the program
    QTest::addColumn<bool>("allowed");      // what the step before the load answers
    QTest::addColumn<bool>("expectLoaded");

    QTest::newRow("found beside the program") << QString() << true << true;
    QTest::newRow("named file missing") << u"/nonexistent/launcher_testmodule"_s << true << false;
    QTest::newRow("disabled before loading") << QString() << false << false;
}

void TestModuleLoader::loadsOnceForThreadsAskingAtOnce()
{
    QFETCH(QString, namedFile);
    QFETCH(bool, allowed);
    QFETCH(bool, expectLoaded);

    if (namedFile.isEmpty())
        qunsetenv("LAUNCHER_TEST_MODULE");
    else
        qputenv("LAUNCHER_TEST_MODULE", namedFile.toLocal8Bit());
    g_beforeLoadAnswer = allowed;

    ModuleLoader<TestModule> loader(u"launcher_testmodule", "LAUNCHER_TEST_MODULE",
                                    "the test does without it", countedBeforeLoad);
    QVERIFY(!loader.loaded());

    // Two worker threads ask together. While the first one is inside the load, the
    // second is let go and given time to ask too: it must wait for the first load
    // and take its result, not start a load of its own nor answer early.
    Gate start(2);
    Gate secondAsking(1);
    TestModule *first = nullptr;
    TestModule *second = nullptr;
    bool secondAnsweredDuringLoad = false;
    std::atomic<bool> secondDone{false};
    g_duringFirstLoad = [&] {
        secondAsking.countDown();
        // The second thread's request must still be open when the load ends.
        QThread::msleep(300);
        secondAnsweredDuringLoad = secondDone.load();
    };
    std::thread a([&] {
        start.arriveAndWait();
        first = loader.get();
    });
    std::thread b([&] {
        start.arriveAndWait();
        secondAsking.wait();
        second = loader.get();
        secondDone = true;
    });
    a.join();
    b.join();

    QCOMPARE(g_beforeLoadCalls.load(), 1);
    QVERIFY(!secondAnsweredDuringLoad);
    QCOMPARE(second, first);
    QCOMPARE(first != nullptr, expectLoaded);
    QCOMPARE(loader.loaded(), expectLoaded);
    if (first) {
        // Loaded on a worker thread that has ended, the module's object belongs to
        // the main thread.
        QCOMPARE(first->object()->thread(), QCoreApplication::instance()->thread());
    }

    // A later request neither loads again nor retries a failed load.
    QCOMPARE(loader.get(), first);
    QCOMPARE(g_beforeLoadCalls.load(), 1);
}

void TestModuleLoader::nothingLoadsBeforeTheFirstRequest()
{
    ModuleLoader<TestModule> loader(u"launcher_testmodule", "LAUNCHER_TEST_MODULE",
                                    "the test does without it", countedBeforeLoad);
    QVERIFY(!loader.loaded());
    QCOMPARE(g_beforeLoadCalls.load(), 0);
    QVERIFY(loader.get());
    QVERIFY(loader.loaded());
}

QTEST_GUILESS_MAIN(TestModuleLoader)
#include "test_moduleloader.moc"
