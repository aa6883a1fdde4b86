// The download component against real HTTP(S) servers on 127.0.0.1: ranges, drops, resume, errors,
// time-outs, stop, proxy, and the launcher-get tool.

#include "download/addressing.h"
#include "download/download.h"
#include "download/resumestate.h"
#include "failurekind.h"
#include "httpfixture.h"
#include "testfiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>

using dl::Download;
using dl::Failure;
using dl::TaskParam;
using dltest::EventLog;
using dltest::HttpFixture;

using launcher::test::readFile;
using launcher::test::writeFile;

namespace {

// Passes the length explicitly, so zero bytes inside the content survive and a comparison with a
// file read from disk covers the whole of it.
QByteArray toBytes(const std::string &s)
{
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

// The file server of most cases: the content with ranges, optional drops at random offsets, an
// optional stall, an optional pace, and counters of what it did.
struct FileServer
{
    // Set once by the constructor. The handlers on the server's threads read it without a lock, so
    // a test must not change it once the server runs.
    std::string content;
    // Counts requests to /file and /chunked. A request to /status is not counted here.
    std::atomic<int> requests{0};
    std::atomic<int> drops{0};
    // Content bytes handed to the connection. This is the server's side of the count: equal to the
    // file's size, it shows that no byte was sent twice.
    std::atomic<int64_t> bytesSent{0};
    // Cuts go on while fewer than this many have happened. Handlers on several connections may
    // pass that test at the same moment, so the final number of drops can be somewhat higher.
    std::atomic<int> dropsWanted{0};
    // A position in the file, not in one answer: a range that begins at or beyond it gets no bytes
    // at all. A negative value means no stall.
    std::atomic<int64_t> stallAfter{-1};
    // Adds 20 ms after each block of at most 16384 bytes, which limits one connection to about 800
    // KiB per second and keeps a download running long enough to act on it.
    std::atomic<bool> paced{false};
    // Holds the stalled handlers. A test opens it once it has what it needs, otherwise a handler
    // stays in its wait for up to 60 seconds.
    dltest::Gate gate;
    // Guards the two lists and the random generator, which handlers of parallel connections share.
    // The counters are atomic and need no lock.
    std::mutex mutex;
    std::vector<std::string> ranges, referers;
    // The fixed seed gives the same sequence of cut lengths in each run. Which connection takes
    // which length still depends on the threads' timing.
    std::mt19937 random{12345};
    // Declared last and so destroyed first, while the members its handlers reach through `this`
    // still exist.
    HttpFixture http;

    // Registers the routes but does not start the server, so a test can still set the atomic
    // switches or add a route of its own before http.start().
    explicit FileServer(std::string bytes) : content(std::move(bytes))
    {
        http.server().Get("/file", [this](const httplib::Request &req, httplib::Response &res) {
            ++requests;
            {
                std::lock_guard lock(mutex);
                // An absent header gives an empty string, so each /file request adds one entry and
                // the list's size can serve as a count of requests.
                ranges.push_back(req.get_header_value("Range"));
                referers.push_back(req.get_header_value("Referer"));
            }
            if (content.empty()) {
                res.set_content("", "application/octet-stream"); // a provider of 0 bytes never ends
                return;
            }
            // A validator, as most file servers send: a resumed download may rely on it.
            res.set_header("ETag", "\"v1\"");
            // For a request with a range the library answers 206 itself and calls the provider
            // with the range's offset and length, so the same code serves whole files and pieces.
            res.set_content_provider(content.size(), "application/octet-stream",
                                     [this](size_t offset, size_t length, httplib::DataSink &sink) {
                                         return provide(offset, length, sink);
                                     });
        });
        // The answer carries no length, so the client cannot know the size before the last chunk.
        // This route ignores the drop, stall and pace switches.
        http.server().Get("/chunked", [this](const httplib::Request &, httplib::Response &res) {
            ++requests;
            res.set_chunked_content_provider(
                "application/octet-stream", [this](size_t offset, httplib::DataSink &sink) {
                    // The offset is what this answer has sent so far. For 900000 bytes that makes
                    // 13 blocks of 65536 and a last one of 48032; the next call finds 0 left.
                    const size_t n = std::min<size_t>(65536, content.size() - offset);
                    if (n == 0) {
                        // Sends the closing chunk. Without it the client could not tell the end of
                        // the file from a broken connection.
                        sink.done();
                        return true;
                    }
                    bytesSent += static_cast<int64_t>(n);
                    return sink.write(content.data() + offset, n);
                });
        });
        // The pattern takes the code from the address: /status/404 answers 404. The body is there
        // so that a client which saves whatever arrives would leave a file behind and be noticed.
        http.server().Get(R"(/status/(\d+))", [](const httplib::Request &req, httplib::Response &res) {
            res.status = std::stoi(req.matches[1]);
            res.set_content("<html><body>an error page, not the file</body></html>", "text/html");
        });
    }

    // Writes one answer in blocks of at most 16 KiB and decides before each block whether to stall
    // or to cut. Returning false makes the library close the connection with the answer
    // unfinished; returning true means all of `length` was written.
    bool provide(size_t offset, size_t length, httplib::DataSink &sink)
    {
        // Equal to `length` this means no cut: the loop ends before `sent` can reach it, and no
        // drop is counted.
        size_t cut = length;
        if (drops.load() < dropsWanted.load()) {
            std::lock_guard lock(mutex);
            // A remainder shorter than the drawn length is delivered whole. So a request may get
            // through even while drops are still wanted.
            cut = std::min(length, std::uniform_int_distribution<size_t>(4096, 65536)(random));
        }
        size_t sent = 0;
        while (sent < length) {
            const int64_t stall = stallAfter.load();
            // Tested at block borders, with the position in the file. With a stall at 65536, an
            // answer from offset 0 sends four full blocks and then holds.
            if (stall >= 0 && static_cast<int64_t>(offset + sent) >= stall) {
                gate.wait(std::chrono::seconds(60));
                // The answer stays unfinished whether the gate was opened or the 60 seconds ran
                // out, so a stalled download never completes by waiting.
                return false;
            }
            if (sent >= cut) {
                ++drops;
                return false; // the connection closes in the middle of the answer
            }
            // The block stops at the end of the answer, at the cut or at 16 KiB, whichever comes
            // first. With a cut at 20000 the blocks are 16384 and 3616 bytes, and the next round
            // drops the connection.
            const size_t n = std::min({length - sent, cut - sent, size_t(16384)});
            // The write fails when the client has gone, for example after a stop. Those bytes are
            // not counted and it is not a drop.
            if (!sink.write(content.data() + offset + sent, n))
                return false;
            sent += n;
            bytesSent += static_cast<int64_t>(n);
            if (paced.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    // Returns a copy made under the lock, so a test can walk through it while handlers still
    // append.
    std::vector<std::string> seenRanges()
    {
        std::lock_guard lock(mutex);
        return ranges;
    }
    std::vector<std::string> seenReferers()
    {
        std::lock_guard lock(mutex);
        return referers;
    }
};

// Fills in a task with short time-outs for a local server; a test changes single fields
// afterwards. Fields not set here keep the defaults of TaskParam.
TaskParam taskFor(const std::string &url, const QString &local, EventLog &log)
{
    TaskParam p;
    p.source = url;
    p.localFile = local.toStdString();
    p.connectTimeoutMs = 5000;
    p.sendTimeoutMs = 5000;
    p.receiveTimeoutMs = 10000;
    // The task calls the test's own log through a reference, not a copy. The log must therefore
    // outlive the task, which is why tests wait for the end before they leave.
    p.eventRoutine = std::ref(log);
    return p;
}

// Event 3 (once, with the size) before event 4, and event 4 exactly once with the outcome.
void verifyEvents(const EventLog &log, Download::Outcome outcome, int64_t size)
{
    // Comes first because a failed comparison returns from this helper: the calls to back() below
    // are then not reached with an empty list. The caller goes on, but the test counts as failed.
    QCOMPARE(log.count(dl::EventEnded), 1);
    const auto events = log.events();
    // Being the last entry shows that no event follows the end.
    QCOMPARE(events.back().first, int32_t(dl::EventEnded));
    QCOMPARE(events.back().second, static_cast<int32_t>(outcome));
    // A negative size stands for a task that must not report one, such as a failed request with an
    // error page.
    if (size >= 0) {
        QCOMPARE(log.count(dl::EventTotalSize), 1);
        QVERIFY(log.indexOf(dl::EventTotalSize) < log.indexOf(dl::EventEnded));
        // Events carry 32-bit values, so this comparison holds for sizes below 2 GiB, as all sizes
        // in these tests are.
        QCOMPARE(events[static_cast<size_t>(log.indexOf(dl::EventTotalSize))].second,
                 static_cast<int32_t>(size));
    } else {
        QCOMPARE(log.count(dl::EventTotalSize), 0);
    }
}

} // namespace

// Qt Test runs each private slot as a test and takes its rows from the slot of the same name
// ending in _data. Each test builds its own server, folder and task manager, so the order of the
// tests does not matter to them.
class TestDownloadHttp : public QObject
{
    Q_OBJECT

private slots:
    void completesByteIdentical_data();
    void completesByteIdentical();
    void pieceGrowthIsBounded();
    void survivesDroppedConnections_data();
    void survivesDroppedConnections();
    void errorStatusFails_data();
    void errorStatusFails();
    void stalledServerTimesOut();
    void backgroundTaskYieldsTheProcessor_data();
    void backgroundTaskYieldsTheProcessor();
    void destroyStopsAndAddResumes();
    void stoppedTaskIsJoined();
    void stoppedTaskEndsBeforeTheProgram_data();
    void stoppedTaskEndsBeforeTheProgram();
    void resumesFromPartialFile();
    void foreignPartialFileIsNotAdopted_data();
    void foreignPartialFileIsNotAdopted();
    void partialFileAlreadyWhole();
    void unknownSizeUsesOneConnection();
    void refererSent_data();
    void refererSent();
    void throughProxy();
    void https();
    void caFileSetting_data();
    void caFileSetting();
    void unwritableTargetFails_data();
    void unwritableTargetFails();
    void managerHoldsOneTask();
    void byteLimit_data();
    void byteLimit();
    void failuresArriveWithTheirKind_data();
    void failuresArriveWithTheirKind();
    void commandLineTool();
};

// The request limits are a range because pieces adapt to the measured speed: the four-connection
// row needs at least one request for each connection and allows up to three for each.
void TestDownloadHttp::completesByteIdentical_data()
{
    QTest::addColumn<int>("connections");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("minRequests");
    QTest::addColumn<int>("maxRequests");
    // One connection takes the whole file in a single request; more than one would mean it was
    // fetched in pieces without need.
    QTest::newRow("one connection") << 1 << 3'000'000 << 1 << 1;
    QTest::newRow("four ranges") << 4 << 3'000'000 << 4 << 12;
    // Ranges below a useful size are not split further, whatever the count asks for.
    QTest::newRow("more connections than worth it") << 8 << 700'000 << 1 << 3;
    // With nothing to split, the four connections asked for come down to one request, and an empty
    // file must still appear under its final name.
    QTest::newRow("empty file") << 4 << 0 << 1 << 1;
}

void TestDownloadHttp::completesByteIdentical()
{
    QFETCH(int, connections);
    QFETCH(int, size);
    QFETCH(int, minRequests);
    QFETCH(int, maxRequests);
    FileServer server(dltest::patternBytes(static_cast<size_t>(size)));
    QVERIFY(server.http.start());
    QTemporaryDir dir;
    const QString local = dir.filePath("out.bin");
    EventLog log;
    TaskParam p = taskFor(server.http.url("/file"), local, log);
    p.connections = connections;
    Download download;
    QVERIFY(download.add(p));
    // The time is an upper bound for a slow machine. The call returns as soon as the task has
    // ended.
    QVERIFY(download.waitForEnd(60000));
    // Compared before the outcome, because a failure here prints the component's own reason, while
    // the outcome would give just a number.
    QCOMPARE(QString::fromStdString(download.failureReason()), QString());
    QCOMPARE(download.outcome(), Download::Outcome::Complete);
    QCOMPARE(readFile(local), toBytes(server.content));
    // The data is collected under the name with .part and takes the final name at the end; neither
    // that file nor its state may remain.
    QVERIFY(!QFile::exists(local + ".part"));
    QVERIFY(!QFile::exists(local + ".part.state"));
    QCOMPARE(download.totalSize(), int64_t(size));
    QCOMPARE(download.bytesDone(), 0); // no active task any more
    verifyEvents(log, Download::Outcome::Complete, size);
    const int requests = server.requests.load();
    // Prints the actual count on failure, which a plain check of the two limits would not show.
    QVERIFY2(requests >= minRequests && requests <= maxRequests, qPrintable(QString::number(requests)));
    if (connections == 1)
        QCOMPARE(server.bytesSent.load(), int64_t(size)); // one answer, nothing twice
}

// On a fast link the first piece arrives in milliseconds; its speed must not turn the next
// request into the whole rest of the range (a server's start-up allowance or a buffer on the
// way would otherwise decide the piece size). Each request asks for at most four times what
// the one before it on the same range asked for, and pieces do grow. A range split off another
// starts with a 1 MiB piece right after the other's last piece, which may be a short remainder;
// the requests do not tell which range they belong to, so 1 MiB is always allowed.
void TestDownloadHttp::pieceGrowthIsBounded()
{
    constexpr int64_t mib = 1024 * 1024;
    // 24 MiB leaves each of the two connections enough to fetch for its pieces to grow over
    // several requests.
    FileServer server(dltest::patternBytes(static_cast<size_t>(24 * mib)));
    QVERIFY(server.http.start());
    QTemporaryDir dir;
    const QString local = dir.filePath("out.bin");
    EventLog log;
    TaskParam p = taskFor(server.http.url("/file"), local, log);
    p.connections = 2;
    Download download;
    QVERIFY(download.add(p));
    QVERIFY(download.waitForEnd(60000));
    QCOMPARE(download.outcome(), Download::Outcome::Complete);
    QCOMPARE(readFile(local), toBytes(server.content));

    // Both ends are inclusive, as in a Range header.
    struct Asked
    {
        int64_t first, last;
    };
    std::vector<Asked> asked;
    for (const std::string &range : server.seenRanges()) {
        int64_t first = 0, last = 0;
        // Both numbers must be present. An open range such as "bytes=0-" gives one value and
        // fails, since its length could not be judged.
        QVERIFY2(std::sscanf(range.c_str(), "bytes=%lld-%lld", reinterpret_cast<long long *>(&first),
                             reinterpret_cast<long long *>(&last)) == 2,
                 range.c_str());
        asked.push_back({first, last});
    }
    int64_t largest = 0;
    for (const Asked &a : asked) {
        // The ends are inclusive, hence the added one: bytes=0-1048575 asks for 1048576 bytes.
        const int64_t length = a.last - a.first + 1;
        largest = std::max(largest, length);
        // The piece before is the one that ends directly in front of this one. It is looked up by
        // position because requests of the two connections are mixed in the list.
        const auto before =
            std::find_if(asked.begin(), asked.end(), [&a](const Asked &b) { return b.last + 1 == a.first; });
        if (before == asked.end()) {
            QVERIFY2(length <= mib, qPrintable(QString::number(length))); // a range's first piece
            continue;
        }
        // After a piece of 1 MiB up to 4 MiB may follow. After a remainder of 100000 bytes four
        // times would be 400000, so the limit stays at 1 MiB.
        QVERIFY2(length <= std::max(mib, 4 * (before->last - before->first + 1)),
                 qPrintable(QStringLiteral("%1 after %2").arg(length).arg(before->last - before->first + 1)));
    }
    // Without this check a client that always asks for 1 MiB would pass all the limits above.
    QVERIFY2(largest > mib, "pieces never grew");
}

void TestDownloadHttp::survivesDroppedConnections_data()
{
    QTest::addColumn<int>("connections");
    QTest::newRow("one connection") << 1;
    QTest::newRow("three ranges") << 3;
}

// A broken connection is not a failure of the task: it must ask again from the byte it reached, on
// each of its ranges, until the file is whole.
void TestDownloadHttp::survivesDroppedConnections()
{
    QFETCH(int, connections);
    FileServer server(dltest::patternBytes(2 * 1024 * 1024, 99));
    // A cut lets through at most 65536 bytes, so 25 cuts carry at most 1638400 of the 2097152
    // bytes and the file cannot be finished by cut answers alone.
    server.dropsWanted = 25;
    QVERIFY(server.http.start());
    QTemporaryDir dir;
    const QString local = dir.filePath("dropped.bin");
    EventLog log;
    TaskParam p = taskFor(server.http.url("/file"), local, log);
    p.connections = connections;
    Download download;
    QVERIFY(download.add(p));
    QVERIFY(download.waitForEnd(120000));
    QCOMPARE(QString::fromStdString(download.failureReason()), QString());
    QCOMPARE(download.outcome(), Download::Outcome::Complete);
    // Proves that the connections really broke. The bound is below 25 because short remainders get
    // through without a cut.
    QVERIFY2(server.drops.load() >= 20, qPrintable(QString::number(server.drops.load())));
    QCOMPARE(readFile(local), toBytes(server.content));
    verifyEvents(log, Download::Outcome::Complete, static_cast<int64_t>(server.content.size()));
    // Each retry went on from where its connection stopped, so nothing was fetched twice.
    if (connections == 1)
        QCOMPARE(server.bytesSent.load(), static_cast<int64_t>(server.content.size()));
}

// The 500 row asks for five connections, so a refused first request is also tried where the file
// would have been split.
void TestDownloadHttp::errorStatusFails_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("connections");
    QTest::newRow("404") << 404 << 1;
    QTest::newRow("500") << 500 << 5;
    QTest::newRow("403") << 403 << 1;
}

void TestDownloadHttp::errorStatusFails()
{
    QFETCH(int, status);
    QFETCH(int, connections);
    // The content stays empty because the status route sends its own page.
    FileServer server("");
    QVERIFY(server.http.start());
    QTemporaryDir dir;
    const QString local = dir.filePath("page.bin");
    EventLog log;
    TaskParam p = taskFor(server.http.url("/status/" + std::to_string(status)), local, log);
    p.connections = connections;
    Download download;
    QVERIFY(download.add(p));
    QVERIFY(download.waitForEnd(60000));
    QCOMPARE(download.outcome(), Download::Outcome::Failed);
    QCOMPARE(download.failureKind(), Failure::HttpStatus);
    // The status is kept apart from the reason text, so a program can tell 404 from 500 without
    // reading words.
    QCOMPARE(download.failureStatus(), status);
    QVERIFY(!QFile::exists(local));
    QVERIFY(!QFile::exists(local + ".part"));
    // The error page has a length too, but it is not the file's, so no size may be reported.
    verifyEvents(log, Download::Outcome::Failed, -1);
}

void TestDownloadHttp::stalledServerTimesOut()
{
    FileServer server(dltest::patternBytes(1024 * 1024));
    // The first 65536 bytes arrive in four blocks; after that the connection stays open and
    // silent, which no closed socket would reveal to the client.
    server.stallAfter = 64 * 1024;
    QVERIFY(server.http.start());
    QTemporaryDir dir;
    const QString local = dir.filePath("stalled.bin");
    EventLog log;
    TaskParam p = taskFor(server.http.url("/file"), local, log);
    // Far shorter than the 60 seconds the server holds, so the client's own time-out decides and
    // not the server's release.
    p.receiveTimeoutMs = 400;
    Download download;
    QVERIFY(download.add(p));
    const bool ended = download.waitForEnd(90000);
    // Opened before the result is checked, because a failed check leaves the function and the
    // handlers would still be waiting while the server is taken down.
    server.gate.open();
    QVERIFY(ended);
    QCOMPARE(download.outcome(), Download::Outcome::Failed);
    QCOMPARE(download.failureKind(), Failure::TimedOut);
    QCOMPARE(QString::fromStdString(download.failureReason()), QStringLiteral("receive time-out"));
    QVERIFY(!QFile::exists(local));
    // What arrived before the stall stays for a later attempt.
    QCOMPARE(QFileInfo(local + ".part").size(), qint64(64 * 1024));
    // The size was announced before the stall, so it is reported even though the task fails.
    verifyEvents(log, Download::Outcome::Failed, 1024 * 1024);
}

namespace {

// The nice values of this process's threads (Linux: each thread has its own).
QList<int> threadNiceValues()
{
    QList<int> values;
    const QStringList tasks =
        QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &tid : tasks) {
        // The command name stands in brackets and may hold brackets itself, so the search goes for
        // the last one. The part after it begins with the state letter at index 0, which puts the
        // nice value at index 16.
        const QByteArray stat = readFile(QStringLiteral("/proc/self/task/%1/stat").arg(tid));
        // The fields after the command name, which may hold spaces: nice is the 17th.
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        // A line too short, as from a thread that ended since the folder was listed, is left out.
        if (fields.size() > 16)
            values.append(fields.at(16).toInt());
    }
    return values;
}

} // namespace

void TestDownloadHttp::backgroundTaskYieldsTheProcessor_data()
{
    QTest::addColumn<bool>("background");
    QTest::newRow("background") << true;
    QTest::newRow("foreground") << false;
}

// The stalled server keeps the task's thread alive at a known point while the values are read; a
// quick download could be over before that.
void TestDownloadHttp::backgroundTaskYieldsTheProcessor()
{
#if !defined(__linux__)
    QSKIP("reads the threads' nice values from /proc");
#else
    QFETCH(bool, background);
    FileServer server(dltest::patternBytes(1024 * 1024));
    server.stallAfter = 64 * 1024;
    QVERIFY(server.http.start());
    QTemporaryDir dir;
    EventLog log;
    Download download;
    // Starts from the current limits and changes one field, so the others keep their values. They
    // are set before add(), which starts the task.
    dl::TaskLimits limits = download.limits();
    limits.background = background;
    download.setLimits(limits);
    QVERIFY(download.add(taskFor(server.http.url("/file"), dir.filePath("held.bin"), log)));
    // Once these bytes have arrived the task's thread is past its start and has had the chance to
    // lower its priority.
    QTRY_VERIFY_WITH_TIMEOUT(download.bytesDone64() >= 64 * 1024, 30000);
    // Taken before the stop, since the thread to be measured may be gone afterwards.
    const QList<int> nice = threadNiceValues();
    // The stop comes before the gate opens: otherwise the released connection would end and the
    // task could ask again.
    download.destroy();
    server.gate.open();
    // The task's last event reaches the log before the log goes.
    QVERIFY(download.waitForEnd(30000));
    QVERIFY(!nice.isEmpty());
    // The counts hold when the test program itself was started with nice 0. The foreground row
    // shows that the value 10 comes from the setting and not from another thread.
    QCOMPARE(nice.count(10), background ? 1 : 0);
    // Only the task's thread: the rest of the program keeps its priority.
    QVERIFY(nice.count(0) >= 1);
#endif
}

void TestDownloadHttp::destroyStopsAndAddResumes()
{
    FileServer server(dltest::patternBytes(6 * 1024 * 1024, 3));
    // Three connections at about 800 KiB per second each need at least two and a half seconds for
    // 6 MiB, which leaves time to stop the task in the middle.
    server.paced = true;
    QVERIFY(server.http.start());
    QTemporaryDir dir;
    const QString local = dir.filePath("stopped.bin");
    EventLog log;
    TaskParam p = taskFor(server.http.url("/file"), local, log);
    p.connections = 3;
    p.stopWaitMs = 1000;
    Download download;
    QVERIFY(download.add(p));
    // Waits until data has really been stored, so that there is something to resume from.
    QVERIFY(QTest::qWaitFor([&] { return download.bytesDone() > 256 * 1024; }, 60000));

    QElapsedTimer timer;
    timer.start();
    download.destroy();
    const qint64 elapsed = timer.elapsed();
    qInfo("destroy returned after %lld ms (stop wait 1000 ms)", elapsed);
    QVERIFY2(elapsed < 20000, qPrintable(QString::number(elapsed))); // returned, generously measured
    // destroy() may return when its stop wait is over while the task still winds up. The files and
    // events are looked at only after the real end.
    QVERIFY(download.waitForEnd(60000));
    // A stop asked for by the program has its own outcome and is not a failure.
    QCOMPARE(download.outcome(), Download::Outcome::Stopped);
    QCOMPARE(download.bytesDone(), 0);
    verifyEvents(log, Download::Outcome::Stopped, static_cast<int64_t>(server.content.size()));
    QVERIFY(!QFile::exists(local));
    QVERIFY(QFile::exists(local + ".part"));
    // The partial file alone does not tell which parts of it are filled when three ranges write to
    // it; the state file does, and the next run needs both.
    QVERIFY(QFile::exists(local + ".part.state"));

    // Added again, the task fetches only what is missing, in all its ranges.
    const int64_t sentBefore = server.bytesSent.load();
    const size_t requestsBefore = server.seenRanges().size();
    server.paced = false;
    // A fresh log, because the first already holds an end event and the check allows exactly one.
    EventLog again;
    p.eventRoutine = std::ref(again);
    QVERIFY(download.add(p));
    QVERIFY(download.waitForEnd(60000));
    QCOMPARE(QString::fromStdString(download.failureReason()), QString());
    QCOMPARE(download.outcome(), Download::Outcome::Complete);
    QCOMPARE(readFile(local), toBytes(server.content));
    verifyEvents(again, Download::Outcome::Complete, static_cast<int64_t>(server.content.size()));
    // Not compared with an exact number: at the stop the server may have sent bytes that the
    // client never stored, and those are sent again.
    const int64_t sentAfterwards = server.bytesSent.load() - sentBefore;
    QVERIFY2(sentAfterwards > 0, "the second run fetched what was missing");
    const auto ranges = server.seenRanges();
    QVERIFY(ranges.size() > requestsBefore);
    // Looks just at the requests of the second run. The first range had already received data, so
    // a request from byte 0 would mean the kept part was thrown away.
    for (size_t i = requestsBefore; i < ranges.size(); ++i)
        QVERIFY2(ranges[i].rfind("bytes=0-", 0) != 0, ranges[i].c_str()); // nothing again from the start
    QVERIFY(!QFile::exists(local + ".part.state"));
}

// destroy() from the task's own end event cannot wait for the task; its thread is joined once
// the event has returned, and the manager takes a new task.
void TestDownloadHttp::stoppedTaskIsJoined()
{
    FileServer server(dltest::patternBytes(100 * 1024));
    QVERIFY(server.http.start());
    QTemporaryDir dir;
    Download download;
    // Keeps the end event from returning, so the task's thread stays alive for as long as the test
    // needs it.
    dltest::Gate leave;
    std::atomic<bool> handedOver{false};
    TaskParam p;
    p.source = server.http.url("/file");
    p.localFile = dir.filePath("first.bin").toStdString();
    // Runs on the task's thread and uses the locals by reference, so they must stay until the task
    // has been joined. The wait for stopped tasks below sees to that.
    p.eventRoutine = [&](int32_t kind, int32_t, int32_t, int32_t, int32_t) {
        if (kind == dl::EventEnded) {
            download.destroy();
            // Set after destroy() has returned, so the test's thread learns that the call did not
            // block on its own thread.
            handedOver = true;
            leave.wait(std::chrono::seconds(60));
        }
        return 0;
    };
    QVERIFY(download.add(p));
    QVERIFY(QTest::qWaitFor([&] { return handedOver.load(); }, 60000));
    // The count covers the whole program and not this manager, so a stopped task left over from
    // another test would show up here.
    QCOMPARE(dl::stoppedTasksRunning(), size_t(1));
    QVERIFY(!dl::waitForStoppedTasks(200)); // still in its event
    leave.open();
    QVERIFY(dl::waitForStoppedTasks(30000));
    QCOMPARE(dl::stoppedTasksRunning(), size_t(0));
    // The file was finished before the end event was sent, so the stop inside that event no longer
    // changes the outcome.
    QCOMPARE(download.outcome(), Download::Outcome::Complete);

    // The same manager is used again, to show that the stopped task no longer occupies it.
    EventLog log;
    QVERIFY(download.add(taskFor(server.http.url("/file"), dir.filePath("second.bin"), log)));
    QVERIFY(download.waitForEnd(60000));
    QCOMPARE(download.outcome(), Download::Outcome::Complete);
    QCOMPARE(readFile(dir.filePath("second.bin")), toBytes(server.content));
}

// The outcome travels as a number because the child process writes it to a file as text. A stop
// from the end event comes after completion; a stop past the wait interrupts a stalled download.
void TestDownloadHttp::stoppedTaskEndsBeforeTheProgram_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("explicitWait");
    QTest::addColumn<int>("outcome");
    const int complete = int(Download::Outcome::Complete);
    const int stopped = int(Download::Outcome::Stopped);
    QTest::newRow("from its own event, program waits") << "from-own-event" << true << complete;
    QTest::newRow("from its own event, program just ends") << "from-own-event" << false << complete;
    QTest::newRow("past the stop wait, program waits") << "past-stop-wait" << true << stopped;
    QTest::newRow("past the stop wait, program just ends") << "past-stop-wait" << false << stopped;
}

// A program that leaves main while a task it stopped still runs: the task's last event (here
// 300 ms long, then a file written) is not cut off by the program's end.
void TestDownloadHttp::stoppedTaskEndsBeforeTheProgram()
{
    // A separate process is needed, because what is tested happens while a program ends. The test
    // sees the exit code and the marker file.
    QFETCH(QString, mode);
    QFETCH(bool, explicitWait);
    QFETCH(int, outcome);
    FileServer server(dltest::patternBytes(1024 * 1024));
    // The stall keeps the task busy beyond its stop wait. In the other mode the download must
    // complete, so nothing is held.
    if (mode == QLatin1String("past-stop-wait"))
        server.stallAfter = 64 * 1024;
    QVERIFY(server.http.start());
    QTemporaryDir dir;
    const QString marker = dir.filePath("ended.txt");
    QStringList arguments{QString::fromStdString(server.http.url("/file")), dir.filePath("file.bin"), marker,
                          mode};
    // Leaves out the explicit wait at the end of the child, so the component itself has to hold
    // the program until the task has ended.
    if (!explicitWait)
        arguments << QStringLiteral("no-wait");
    QProcess child;
    child.start(QStringLiteral(STOPPED_TASK_CHILD), arguments);
    QVERIFY(child.waitForFinished(60000));
    // Opened after the child has ended: it had to get away from the silent server by itself.
    server.gate.open();
    // Tells a crash during the program's end from an orderly exit.
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    // The marker is written at the end of the last event, so a missing or empty file means the
    // event was cut off.
    QCOMPARE(readFile(marker), QByteArray::number(outcome));
}

// The state file this component writes beside a partial file, for a task stopped at `kept`.
static QByteArray ownState(const std::string &url, int64_t total, int64_t kept)
{
    dl::ResumeState state;
    state.fingerprint = dl::sourceFingerprint(url);
    state.total = total;
    state.validator = "\"v1\"";
    // One range over the whole file, filled from 0 up to `kept`. With kept equal to total nothing
    // is left to fetch.
    state.ranges.push_back(dl::ResumeRange{0, kept, total});
    return toBytes(dl::formatResumeState(state));
}

void TestDownloadHttp::resumesFromPartialFile()
{
    FileServer server(dltest::patternBytes(1536 * 1024, 5));
    QVERIFY(server.http.start());
    QTemporaryDir dir;
    const QString local = dir.filePath("resumed.bin");
    // 1048576 of the 1572864 bytes are already there, so the task should ask for the last 524288.
    const qsizetype kept = 1024 * 1024;
    QVERIFY(writeFile(local + ".part", toBytes(server.content).left(kept)));
    const std::string url = server.http.url("/file");
    QVERIFY(
        writeFile(local + ".part.state", ownState(url, static_cast<int64_t>(server.content.size()), kept)));
    EventLog log;
    TaskParam p = taskFor(url, local, log);
    Download download;
    QVERIFY(download.add(p));
    QVERIFY(download.waitForEnd(60000));
    QCOMPARE(download.outcome(), Download::Outcome::Complete);
    QCOMPARE(readFile(local), toBytes(server.content));
    // Exactly the missing part was sent: neither the kept bytes again nor anything twice.
    QCOMPARE(server.bytesSent.load(), static_cast<int64_t>(server.content.size()) - kept);
    // The very first request already starts at the kept position, here bytes=1048576-1572863, so
    // no trial request from the start came before it.
    QCOMPARE(server.seenRanges().front(),
             "bytes=" + std::to_string(kept) + "-" + std::to_string(server.content.size() - 1));
    verifyEvents(log, Download::Outcome::Complete, static_cast<int64_t>(server.content.size()));
}

// A partial file that this component did not write (a browser keeps its own partial downloads
// under the same name) is not taken as the file's head, with or without a state file that
// belongs to another address.
void TestDownloadHttp::foreignPartialFileIsNotAdopted_data()
{
    QTest::addColumn<bool>("otherState");
    QTest::newRow("no state file") << false;
    QTest::newRow("state of another address") << true;
}

void TestDownloadHttp::foreignPartialFileIsNotAdopted()
{
    QFETCH(bool, otherState);
    FileServer server(dltest::patternBytes(700 * 1024, 15));
    QVERIFY(server.http.start());
    QTemporaryDir dir;
    const QString local = dir.filePath("foreign.bin");
    // Made with another seed than the server's content, so if these bytes were adopted as the
    // head, the comparison of the finished file would fail.
    QVERIFY(writeFile(local + ".part", toBytes(dltest::patternBytes(300 * 1024, 16))));
    // Size and validator of this state fit the file; the address alone differs, so it is the
    // address that must lead to the refusal.
    if (otherState)
        QVERIFY(writeFile(
            local + ".part.state",
            ownState(server.http.url("/other"), static_cast<int64_t>(server.content.size()), 300 * 1024)));
    EventLog log;
    Download download;
    QVERIFY(download.add(taskFor(server.http.url("/file"), local, log)));
    QVERIFY(download.waitForEnd(60000));
    QCOMPARE(download.outcome(), Download::Outcome::Complete);
    QCOMPARE(readFile(local), toBytes(server.content));
    // The full size was sent once: the download started at 0 although a partial file of 300 KiB
    // was there.
    QCOMPARE(server.bytesSent.load(), static_cast<int64_t>(server.content.size()));
}

void TestDownloadHttp::partialFileAlreadyWhole()
{
    // A run that ended between the last byte and the rename leaves the whole file as the .part.
    FileServer server(dltest::patternBytes(100000, 8));
    QVERIFY(server.http.start());
    QTemporaryDir dir;
    const QString local = dir.filePath("whole.bin");
    QVERIFY(writeFile(local + ".part", toBytes(server.content)));
    const std::string url = server.http.url("/file");
    // The state says that all 100000 bytes are filled, so what remains is to give the file its
    // final name.
    QVERIFY(writeFile(local + ".part.state", ownState(url, 100000, 100000)));
    EventLog log;
    Download download;
    QVERIFY(download.add(taskFor(url, local, log)));
    QVERIFY(download.waitForEnd(60000));
    QCOMPARE(QString::fromStdString(download.failureReason()), QString());
    QCOMPARE(download.outcome(), Download::Outcome::Complete);
    QCOMPARE(readFile(local), toBytes(server.content));
    // Counts content, not requests: the task may still ask the server something, but no byte of
    // the file may come again.
    QCOMPARE(server.bytesSent.load(), int64_t(0));
}

void TestDownloadHttp::unknownSizeUsesOneConnection()
{
    FileServer server(dltest::patternBytes(900000, 4));
    QVERIFY(server.http.start());
    QTemporaryDir dir;
    const QString local = dir.filePath("chunked.bin");
    EventLog log;
    TaskParam p = taskFor(server.http.url("/chunked"), local, log);
    // Four are asked for, but without a size there is nothing to divide into ranges, so a single
    // request has to do.
    p.connections = 4;
    Download download;
    QVERIFY(download.add(p));
    QVERIFY(download.waitForEnd(60000));
    QCOMPARE(QString::fromStdString(download.failureReason()), QString());
    QCOMPARE(download.outcome(), Download::Outcome::Complete);
    QCOMPARE(readFile(local), toBytes(server.content));
    QCOMPARE(server.requests.load(), 1);
    // The size becomes known at the end; it is still reported before the end event.
    verifyEvents(log, Download::Outcome::Complete, static_cast<int64_t>(server.content.size()));
}

void TestDownloadHttp::refererSent_data()
{
    QTest::addColumn<bool>("given");
    QTest::addColumn<QString>("referer");
    QTest::newRow("derived from the source") << false << QString();
    QTest::newRow("given") << true << QStringLiteral("http://example.org/downloads.html");
}

// Some servers refuse a file without a Referer, so one is sent even when the caller gives none.
void TestDownloadHttp::refererSent()
{
    QFETCH(bool, given);
    QFETCH(QString, referer);
    FileServer server(dltest::patternBytes(1000));
    QVERIFY(server.http.start());
    QTemporaryDir dir;
    EventLog log;
    TaskParam p = taskFor(server.http.url("/file"), dir.filePath("r.bin"), log);
    if (given)
        p.referer = referer.toStdString();
    Download download;
    QVERIFY(download.add(p));
    QVERIFY(download.waitForEnd(60000));
    QCOMPARE(download.outcome(), Download::Outcome::Complete);
    const std::string expected =
        given ? referer.toStdString() : "http://127.0.0.1:" + std::to_string(server.http.port()) + "/";
    QCOMPARE(server.seenReferers().front(), expected);
}

void TestDownloadHttp::throughProxy()
{
    FileServer origin(dltest::patternBytes(1200 * 1024, 11));
    QVERIFY(origin.http.start());

    // A small forwarding proxy: takes absolute addresses and relays the origin's answer.
    HttpFixture proxy;
    // The proxy answers on several threads and the test reads the list at the end.
    std::mutex targetsMutex;
    std::vector<std::string> targets;
    proxy.server().Get(".*", [&](const httplib::Request &req, httplib::Response &res) {
        {
            std::lock_guard lock(targetsMutex);
            // The address exactly as the client sent it. A client that uses a proxy puts the full
            // address there and not just the path.
            targets.push_back(req.target);
        }
        const std::string prefix = "http://";
        const auto slash = req.target.find('/', prefix.size());
        if (req.target.rfind(prefix, 0) != 0 || slash == std::string::npos) {
            // A request with a bare path was not meant for a proxy. Refusing it makes the download
            // fail instead of hiding the mistake.
            res.status = 400;
            return;
        }
        // The whole file from the origin; this server's own range handling answers the range.
        httplib::Client client(req.target.substr(0, slash));
        httplib::Headers headers;
        // The Range header is deliberately not copied, so the origin sends the whole file for each
        // request and the count of its requests still matches the proxy's.
        if (req.has_header("Referer"))
            headers.emplace("Referer", req.get_header_value("Referer"));
        auto answer = client.Get(req.target.substr(slash), headers);
        if (!answer) {
            // The origin could not be reached; a relay reports that as 502, which the task would
            // show as a status failure.
            res.status = 502;
            return;
        }
        if (answer->status != 200)
            res.status = answer->status; // left unset, the server may answer a range with 206
        res.set_content(answer->body, "application/octet-stream");
    });
    QVERIFY(proxy.start());

    QTemporaryDir dir;
    const QString local = dir.filePath("proxied.bin");
    EventLog log;
    TaskParam p = taskFor(origin.http.url("/file"), local, log);
    p.connections = 2;
    // Host and port without a scheme, the form the setting takes here.
    p.proxy = "127.0.0.1:" + std::to_string(proxy.port());
    Download download;
    QVERIFY(download.add(p));
    QVERIFY(download.waitForEnd(60000));
    QCOMPARE(QString::fromStdString(download.failureReason()), QString());
    QCOMPARE(download.outcome(), Download::Outcome::Complete);
    QCOMPARE(readFile(local), toBytes(origin.content));
    // The proxy is still running, so even after the download the list is read under its lock.
    std::lock_guard lock(targetsMutex);
    QVERIFY2(!targets.empty(), qPrintable(QStringLiteral("proxy port %1, origin port %2, origin requests %3")
                                              .arg(proxy.port())
                                              .arg(origin.http.port())
                                              .arg(origin.requests.load())));
    QCOMPARE(targets.front(), origin.http.url("/file"));
    // Each request at the origin has its counterpart at the proxy, so no connection went around
    // it.
    QCOMPARE(static_cast<int>(targets.size()), origin.requests.load());
}

void TestDownloadHttp::https()
{
    const QString tls = QStringLiteral(LAUNCHER_TEST_FIXTURES "/tls/");
    // Takes the certificate and its private key as paths of PEM files.
    httplib::SSLServer tlsServer(QString(tls + "server.pem").toUtf8().constData(),
                                 QString(tls + "server.key").toUtf8().constData());
    // False when the certificate or the key could not be loaded. Checked here, so that missing
    // test files are not mistaken for a failed download.
    QVERIFY(tlsServer.is_valid());
    const std::string content = dltest::patternBytes(800 * 1024, 21);
    tlsServer.Get("/file", [&](const httplib::Request &, httplib::Response &res) {
        res.set_content(content, "application/octet-stream");
    });
    // The fixture works on the server given to it and does not own the local object. Being
    // declared after it and after the content, it is destroyed before both.
    HttpFixture server(&tlsServer);
    QVERIFY(server.start());
    const std::string url = "https://127.0.0.1:" + std::to_string(server.port()) + "/file";
    QTemporaryDir dir;

    // Not trusted: the certificate check fails the task. The trusted store is a CA that signed
    // nothing here, not the machine's bundle: the result does not depend on what the machine
    // trusts, and the sanitizers' builds need not parse a hundred and more certificates.
    qputenv("SSL_CERT_FILE", QString(tls + "other-ca.pem").toUtf8());
    {
        // Its own block, so this log and manager are gone before the second download uses the same
        // names.
        EventLog log;
        Download download;
        QVERIFY(download.add(taskFor(url, dir.filePath("untrusted.bin"), log)));
        QVERIFY(download.waitForEnd(60000));
        QCOMPARE(download.outcome(), Download::Outcome::Failed);
        QCOMPARE(download.failureKind(), Failure::Tls);
        // The reason names the certificate: the user reads it beside the program's words.
        QVERIFY2(download.failureReason().find("certificate") != std::string::npos,
                 download.failureReason().c_str());
        QVERIFY(!QFile::exists(dir.filePath("untrusted.bin")));
    }
    // With the test CA trusted, ranges over TLS give the same bytes.
    qputenv("SSL_CERT_FILE", QString(tls + "ca.pem").toUtf8());
    // A new manager starts the second run, so nothing of the refused connection is carried over.
    EventLog log;
    TaskParam p = taskFor(url, dir.filePath("trusted.bin"), log);
    p.connections = 2;
    Download download;
    QVERIFY(download.add(p));
    QVERIFY(download.waitForEnd(60000));
    // Removed as soon as the task has ended and before the checks below, which may leave the
    // function and would let the setting reach later tests.
    qunsetenv("SSL_CERT_FILE");
    QCOMPARE(QString::fromStdString(download.failureReason()), QString());
    QCOMPARE(download.outcome(), Download::Outcome::Complete);
    QCOMPARE(readFile(dir.filePath("trusted.bin")), toBytes(content));
    verifyEvents(log, Download::Outcome::Complete, static_cast<int64_t>(content.size()));
}

// Each row sets the component's CA file against the environment variable. The last two rows make
// the two disagree, which shows which of them is used.
void TestDownloadHttp::caFileSetting_data()
{
    const QString tls = QStringLiteral(LAUNCHER_TEST_FIXTURES "/tls/");
    QTest::addColumn<QString>("caFile");      // the component's setting ("" none)
    QTest::addColumn<QString>("environment"); // SSL_CERT_FILE ("" unset)
    QTest::addColumn<QString>("reason");      // in the failure reason; "" for a complete download
    QTest::newRow("CA file trusts the server") << tls + "ca.pem" << QString() << QString();
    QTest::newRow("without it the server is not trusted")
        << QString() << tls + "other-ca.pem" << QStringLiteral("certificate");
    // The variable names a file that does not exist. The download completes only if the
    // component's setting replaces it.
    QTest::newRow("CA file before SSL_CERT_FILE") << tls + "ca.pem" << tls + "missing.pem" << QString();
    // The variable would have made the server trusted. The task must fail all the same, since
    // silently using another store would hide a wrong setting.
    QTest::newRow("unreadable CA file fails, no fall-back")
        << tls + "missing.pem" << tls + "ca.pem" << QStringLiteral("CA cert");
}

// The CA file is the component's own setting (outside the task parameters): the
// certificate check of every connection of a task uses it.
void TestDownloadHttp::caFileSetting()
{
    QFETCH(QString, caFile);
    QFETCH(QString, environment);
    QFETCH(QString, reason);
    const QString tls = QStringLiteral(LAUNCHER_TEST_FIXTURES "/tls/");
    httplib::SSLServer tlsServer(QString(tls + "server.pem").toUtf8().constData(),
                                 QString(tls + "server.key").toUtf8().constData());
    QVERIFY(tlsServer.is_valid());
    const std::string content = dltest::patternBytes(300 * 1024, 23);
    tlsServer.Get("/file", [&](const httplib::Request &, httplib::Response &res) {
        res.set_content(content, "application/octet-stream");
    });
    HttpFixture server(&tlsServer);
    QVERIFY(server.start());
    const std::string url = "https://127.0.0.1:" + std::to_string(server.port()) + "/file";
    QTemporaryDir dir;
    const QString local = dir.filePath("file.bin");

    if (environment.isEmpty())
        qunsetenv("SSL_CERT_FILE");
    else
        qputenv("SSL_CERT_FILE", environment.toUtf8());
    EventLog log;
    TaskParam p = taskFor(url, local, log);
    Download download;
    // No CA file is set by default; the trust then comes from the environment, as in the second
    // row.
    QVERIFY(download.tls().caFile.empty());
    // Set before add(), so the first connection already uses it.
    download.setTls(dl::TlsSettings{caFile.toStdString()});
    QCOMPARE(QString::fromStdString(download.tls().caFile), caFile);
    QVERIFY(download.add(p));
    QVERIFY(download.waitForEnd(60000));
    qunsetenv("SSL_CERT_FILE");

    if (reason.isEmpty()) {
        QCOMPARE(QString::fromStdString(download.failureReason()), QString());
        QCOMPARE(download.outcome(), Download::Outcome::Complete);
        QCOMPARE(readFile(local), toBytes(content));
    } else {
        QCOMPARE(download.outcome(), Download::Outcome::Failed);
        QCOMPARE(download.failureKind(), Failure::Tls);
        // Looks for a part of the text, because the rest of the wording comes from the TLS layer
        // below.
        QVERIFY2(QString::fromStdString(download.failureReason()).contains(reason),
                 download.failureReason().c_str());
        QVERIFY(!QFile::exists(local));
    }
}

// The two rows fail at different points: the disk while writing, the folder when the file is
// opened.
void TestDownloadHttp::unwritableTargetFails_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<QString>("reasonStart");
    QTest::newRow("disk full") << QStringLiteral("full") << Failure::DiskFull << QStringLiteral("disk full");
    QTest::newRow("no such folder") << QStringLiteral("folder") << Failure::LocalFile
                                    << QStringLiteral("cannot open");
}

void TestDownloadHttp::unwritableTargetFails()
{
    QFETCH(QString, kind);
    QFETCH(Failure, failure);
    QFETCH(QString, reasonStart);
    FileServer server(dltest::patternBytes(300000));
    QVERIFY(server.http.start());
    QTemporaryDir dir;
    QString local;
    if (kind == QLatin1String("full")) {
        // The device that answers every write with "no space left", as a full disk does.
        if (!QFileInfo::exists(QStringLiteral("/dev/full")))
            QSKIP("no /dev/full here");
        local = dir.filePath("full.bin");
        // A link under the partial file's name sends the writes to the device, so the component
        // meets the full disk on its normal path.
        QVERIFY(QFile::link(QStringLiteral("/dev/full"), local + ".part"));
    } else {
        // A plain file where a folder is needed makes the open fail for any user. Removed write
        // permission would not stop a test that runs as root.
        QVERIFY(writeFile(dir.filePath("plainfile"), "x"));
        local = dir.filePath("plainfile/sub.bin");
    }
    EventLog log;
    Download download;
    QVERIFY(download.add(taskFor(server.http.url("/file"), local, log)));
    QVERIFY(download.waitForEnd(60000));
    QCOMPARE(download.outcome(), Download::Outcome::Failed);
    QCOMPARE(download.failureKind(), failure);
    QVERIFY2(QString::fromStdString(download.failureReason()).startsWith(reasonStart),
             download.failureReason().c_str());
    QVERIFY(!QFileInfo::exists(local));
    // Counts just the end event. Whether a size was reported before the failure is left open.
    QCOMPARE(log.count(dl::EventEnded), 1);
}

void TestDownloadHttp::managerHoldsOneTask()
{
    FileServer server(dltest::patternBytes(2 * 1024 * 1024, 6));
    // 2 MiB at about 800 KiB per second for a connection cannot be over before the second task is
    // offered.
    server.paced = true;
    QVERIFY(server.http.start());
    QTemporaryDir dir;
    EventLog log, second;
    Download download;
    // A manager that never had a task answers with zero and None, so a program may ask at any
    // time.
    QCOMPARE(download.bytesDone(), 0);
    QCOMPARE(download.outcome(), Download::Outcome::None);
    TaskParam empty;
    QVERIFY(!download.add(empty)); // no source, no file: nothing starts
    TaskParam p = taskFor(server.http.url("/file"), dir.filePath("one.bin"), log);
    QVERIFY(download.add(p));
    // Running from the moment add() returns, and not just once the first byte has arrived.
    QCOMPARE(download.outcome(), Download::Outcome::Running);
    TaskParam other = taskFor(server.http.url("/file"), dir.filePath("two.bin"), second);
    // A second task is refused, not queued: its file and its events must not appear, as checked
    // below.
    QVERIFY(!download.add(other));
    QVERIFY(QTest::qWaitFor([&] { return download.bytesDone() > 0; }, 60000));
    // The rest may come at full speed; the slow part was needed for the refused task.
    server.paced = false;
    QVERIFY(download.waitForEnd(60000));
    QCOMPARE(download.outcome(), Download::Outcome::Complete);
    QVERIFY(!QFileInfo::exists(dir.filePath("two.bin")));
    QVERIFY(second.events().empty());
    // Once ended the manager takes the next task.
    QVERIFY(download.add(other));
    QVERIFY(download.waitForEnd(60000));
    QCOMPARE(readFile(dir.filePath("two.bin")), toBytes(server.content));
}

// The limits lie directly around the size: one byte less fails, the exact size passes. The answers
// that are too large come with and without an announced size.
void TestDownloadHttp::byteLimit_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("connections");
    QTest::addColumn<int>("size");       // of the server's file
    QTest::addColumn<int>("limit");      // TaskLimits::maxBytes
    QTest::addColumn<QString>("reason"); // empty: the file arrives whole
    const int size = 1024 * 1024;
    // The server holds the rest of its answer until the test ends: only a task that stops by
    // itself ends while it holds.
    QTest::newRow("announced larger, one connection")
        << "/file" << 1 << size << size - 1
        << QStringLiteral("the server announced 1048576 bytes, more than the 1048575 bytes allowed");
    // With several connections the first answer is a part of the file, so the size has to come
    // from the total in its Content-Range and not from its length.
    QTest::newRow("announced larger in a range answer")
        << "/file" << 4 << size << 1000
        << QStringLiteral("the server announced 1048576 bytes, more than the 1000 bytes allowed");
    // Nothing is announced here, so the limit can act only on the bytes that have arrived.
    QTest::newRow("no size announced, sends more")
        << "/chunked-hold" << 1 << size << 1000
        << QStringLiteral("the server sent more than the 1000 bytes allowed");
    QTest::newRow("announced, exactly the limit") << "/file" << 1 << size << size << QString();
    QTest::newRow("four ranges within the limit") << "/file" << 4 << size << size + 1 << QString();
    QTest::newRow("no size announced, exactly the limit") << "/chunked" << 1 << size << size << QString();
}

// A task whose file is larger than its limit stops as soon as the server announces or sends more,
// says why, and keeps nothing; a file within the limit arrives whole.
void TestDownloadHttp::byteLimit()
{
    QFETCH(QString, path);
    QFETCH(int, connections);
    QFETCH(int, size);
    QFETCH(int, limit);
    QFETCH(QString, reason);
    FileServer server(dltest::patternBytes(static_cast<size_t>(size), 11));
    // The expected reason decides the whole case, so a row needs no extra column for success or
    // failure.
    const bool tooLarge = !reason.isEmpty();
    if (tooLarge)
        server.stallAfter = 64 * 1024;
    server.http.server().Get("/chunked-hold", [&server](const httplib::Request &, httplib::Response &res) {
        res.set_chunked_content_provider("application/octet-stream",
                                         [&server](size_t offset, httplib::DataSink &sink) {
                                             // Sends four blocks of 16384 bytes, well over the
                                             // limit of 1000, and then holds without ending the
                                             // answer.
                                             if (offset >= 64 * 1024) {
                                                 server.gate.wait(std::chrono::seconds(60));
                                                 return false;
                                             }
                                             return sink.write(server.content.data() + offset, 16384);
                                         });
    });
    QVERIFY(server.http.start());
    QTemporaryDir dir;
    const QString local = dir.filePath("limited.bin");
    EventLog log;
    TaskParam p = taskFor(server.http.url(path.toStdString()), local, log);
    p.connections = connections;
    Download download;
    dl::TaskLimits limits = download.limits();
    // The limit belongs to the manager's settings and not to the task's parameters, so it has to
    // be set before add().
    limits.maxBytes = limit;
    download.setLimits(limits);
    QVERIFY(download.add(p));
    // Shorter than the 60 seconds the server can hold, so a task that merely waits for the
    // connection to end is not accepted.
    const bool ended = download.waitForEnd(40000);
    server.gate.open();
    QVERIFY(ended);
    QCOMPARE(QString::fromStdString(download.failureReason()), reason);
    QCOMPARE(download.tooLarge(), tooLarge);
    QCOMPARE(download.failureKind(), tooLarge ? Failure::TooLarge : Failure::None);
    if (tooLarge) {
        QCOMPARE(download.outcome(), Download::Outcome::Failed);
        // The size goes unreported even where the server announced one, since the task refuses the
        // file before it takes the size as its own.
        verifyEvents(log, Download::Outcome::Failed, -1);
        // Nothing of it stays for a later task to resume from.
        QVERIFY(!QFile::exists(local));
        QVERIFY(!QFile::exists(local + ".part"));
        QVERIFY(!QFile::exists(local + ".part.state"));
    } else {
        QCOMPARE(download.outcome(), Download::Outcome::Complete);
        QCOMPARE(readFile(local), toBytes(server.content));
    }
}

// The text in the first column selects the set-up in the test. The two cases of silence share the
// same server behaviour and differ in the client's timers.
void TestDownloadHttp::failuresArriveWithTheirKind_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<Failure>("kind");
    QTest::addColumn<int>("status"); // failureStatus()
    QTest::newRow("the whole file: no failure") << QStringLiteral("none") << Failure::None << 0;
    QTest::newRow("404") << QStringLiteral("404") << Failure::HttpStatus << 404;
    QTest::newRow("500") << QStringLiteral("500") << Failure::HttpStatus << 500;
    QTest::newRow("the answer stalls: receive time-out") << QStringLiteral("stall") << Failure::TimedOut << 0;
    QTest::newRow("the answer holds: no new data for the stall time")
        << QStringLiteral("hold") << Failure::NoProgress << 0;
    QTest::newRow("nothing listens on the port") << QStringLiteral("refused") << Failure::CannotConnect << 0;
    // Reached over a certificate that is trusted, so the redirect itself is what must be refused.
    QTest::newRow("https redirected to http")
        << QStringLiteral("insecure redirect") << Failure::InsecureRedirect << 0;
    QTest::newRow("the certificate is not trusted") << QStringLiteral("untrusted") << Failure::Tls << 0;
    QTest::newRow("larger than the byte limit") << QStringLiteral("limit") << Failure::TooLarge << 0;
    QTest::newRow("not a download address") << QStringLiteral("address") << Failure::UnsupportedAddress << 0;
}

// The kind of a failure is what the program words it by: each comes from where the component
// decided it, here against real servers.
void TestDownloadHttp::failuresArriveWithTheirKind()
{
    QFETCH(QString, fault);
    QFETCH(Failure, kind);
    QFETCH(int, status);
    FileServer server(dltest::patternBytes(256 * 1024, 13));
    // Both cases get 64 KiB and then silence on an open connection.
    if (fault == QLatin1String("stall") || fault == QLatin1String("hold"))
        server.stallAfter = 64 * 1024;
    QVERIFY(server.http.start());
    // An https server of the test CA: its /file is the file, its /go a redirect to the plain one.
    HttpFixture secure(HttpFixture::Scheme::Https);
    // Serves the file over TLS for the case where the certificate is refused before anything is
    // sent.
    secure.server().Get("/file", [&server](const httplib::Request &, httplib::Response &res) {
        res.set_content(server.content, "application/octet-stream");
    });
    const std::string plainFile = server.http.url("/file");
    secure.server().Get("/go", [&plainFile](const httplib::Request &, httplib::Response &res) {
        res.set_redirect(plainFile, 302);
    });
    QVERIFY(secure.start());
    // A port that was just served and is closed now: nothing accepts there.
    HttpFixture closed;
    QVERIFY(closed.start());
    // The address is taken while the server runs, because its port is known from then on; stopping
    // it afterwards leaves a port that refuses connections.
    const std::string refused = closed.url("/file");
    closed.stop();

    QTemporaryDir dir;
    const QString local = dir.filePath("kind.bin");
    EventLog log;
    TaskParam p = taskFor(plainFile, local, log);
    Download download;
    QCOMPARE(download.failureKind(), Failure::None);
    // A copy that the branches below may change; it takes effect with setLimits() after them.
    dl::TaskLimits limits = download.limits();
    // The test CA is trusted from the start, so the redirect case gets past the handshake. The
    // untrusted case replaces it.
    download.setTls(dl::TlsSettings{HttpFixture::tlsFile("ca.pem")});
    if (fault == QLatin1String("404") || fault == QLatin1String("500")) {
        p.source = server.http.url("/status/" + fault.toStdString());
    } else if (fault == QLatin1String("stall")) {
        p.receiveTimeoutMs = 400;
    } else if (fault == QLatin1String("hold")) {
        // The receive time-out and the low-speed check are both off, which leaves the stall time
        // of one second as the one timer that can end the task.
        p.receiveTimeoutMs = 0;
        limits.stallTimeMs = 1000;
        limits.lowSpeedTimeMs = 0;
    } else if (fault == QLatin1String("refused")) {
        p.source = refused;
    } else if (fault == QLatin1String("insecure redirect")) {
        p.source = secure.url("/go");
    } else if (fault == QLatin1String("untrusted")) {
        download.setTls(dl::TlsSettings{HttpFixture::tlsFile("other-ca.pem")});
        p.source = secure.url("/file");
    } else if (fault == QLatin1String("limit")) {
        // The server announces 262144 bytes, so the first answer is already too large.
        limits.maxBytes = 1000;
    } else if (fault == QLatin1String("address")) {
        // The host and port are live, so the scheme is the one thing wrong with the address.
        p.source = "gopher://127.0.0.1:" + std::to_string(server.http.port()) + "/file";
    }
    download.setLimits(limits);
    // True even for an address that cannot be downloaded: that failure arrives through the task
    // like the others, with a kind and a reason.
    QVERIFY(download.add(p));
    const bool ended = download.waitForEnd(60000);
    server.gate.open();
    QVERIFY(ended);
    QCOMPARE(download.failureKind(), kind);
    QCOMPARE(download.failureStatus(), status);
    QCOMPARE(download.outcome(),
             kind == Failure::None ? Download::Outcome::Complete : Download::Outcome::Failed);
    // A reason is there exactly when there was a failure, so a program can show it without a
    // further check.
    QVERIFY2(download.failureReason().empty() == (kind == Failure::None), download.failureReason().c_str());
    QCOMPARE(download.tooLarge(), kind == Failure::TooLarge);
    if (fault == QLatin1String("insecure redirect"))
        QCOMPARE(server.bytesSent.load(), int64_t(0)); // nothing came over the plain connection
}

// Runs the built tool as a user would: a whole download, an error from the server and a bad
// command line.
void TestDownloadHttp::commandLineTool()
{
    FileServer server(dltest::patternBytes(1024 * 1024, 2));
    QVERIFY(server.http.start());
    QTemporaryDir dir;
    const QString tool = QStringLiteral(LAUNCHER_GET_PATH);
    {
        QProcess get;
        // The limit of 100000000 bytes is far above the file's 1048576, so the option is accepted
        // and does not interfere.
        get.start(tool, {QString::fromStdString(server.http.url("/file")), QStringLiteral("-o"),
                         dir.filePath("tool.bin"), QStringLiteral("-c"), QStringLiteral("3"),
                         QStringLiteral("--limit"), QStringLiteral("100000000")});
        QVERIFY(get.waitForFinished(60000));
        QCOMPARE(get.exitStatus(), QProcess::NormalExit);
        QCOMPARE(get.exitCode(), 0);
        QCOMPARE(readFile(dir.filePath("tool.bin")), toBytes(server.content));
    }
    {
        QProcess get;
        get.start(tool, {QString::fromStdString(server.http.url("/status/404")), QStringLiteral("-o"),
                         dir.filePath("missing.bin")});
        QVERIFY(get.waitForFinished(60000));
        QVERIFY(get.exitCode() != 0);
        // The status has to be in the text on stderr, since the exit code says no more than that
        // it failed.
        QVERIFY2(get.readAllStandardError().contains("HTTP 404"), "reason on stderr");
        QVERIFY(!QFileInfo::exists(dir.filePath("missing.bin")));
    }
    {
        QProcess get;
        // A count that is not a number, and no address: the tool must end with an error instead of
        // waiting or starting something.
        get.start(tool, {QStringLiteral("-c"), QStringLiteral("x")});
        QVERIFY(get.waitForFinished(60000));
        QVERIFY(get.exitCode() != 0);
    }
}

// Creates an application object without a GUI, so the tests run on a machine without a display.
QTEST_GUILESS_MAIN(TestDownloadHttp)
#include "test_download_http.moc"
