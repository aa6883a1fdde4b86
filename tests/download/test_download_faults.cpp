// The download component against a server that misbehaves on purpose (faultserver.h): every task
// ends, with its reason in words, and nothing false is ever marked complete. Through dl::Download
// and through the launcher-get tool.

#include "download/download.h"
#include "failurekind.h"
#include "faultserver.h"
#include "httpfixture.h"
#include "testfiles.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <climits>

using dl::Download;
using dl::Failure;
using dl::TaskLimits;
using dl::TaskParam;
using dltest::EventLog;
using dltest::FaultServer;

using launcher::test::readFile;

namespace {

QByteArray toBytes(const std::string &s)
{
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

TaskParam taskFor(const std::string &url, const QString &local, EventLog &log, int connections = 1)
{
    TaskParam p;
    p.source = url;
    p.localFile = local.toStdString();
    p.connectTimeoutMs = 5000;
    p.sendTimeoutMs = 5000;
    p.receiveTimeoutMs = 300;
    p.connections = connections;
    p.eventRoutine = std::ref(log);
    return p;
}

struct ToolRun
{
    bool finished = false;
    int exitCode = -1;
    QByteArray errors; // standard error
};

// launcher-get with these arguments, killed when it runs longer than `timeoutMs`.
ToolRun runTool(const QStringList &arguments, int timeoutMs = 120000)
{
    QProcess get;
    get.start(QStringLiteral(LAUNCHER_GET_PATH), arguments);
    ToolRun run;
    run.finished = get.waitForStarted() && get.waitForFinished(timeoutMs);
    if (!run.finished) {
        get.kill();
        get.waitForFinished();
    }
    run.exitCode = get.exitCode();
    run.errors = get.readAllStandardError();
    return run;
}

// Small bounds, so a task that would run forever ends within a test's time.
TaskLimits quickLimits()
{
    TaskLimits limits;
    limits.retryBudget = 6;
    limits.fullRefetches = 2;
    limits.lowSpeedBytes = 5000;
    limits.lowSpeedTimeMs = 1500;
    return limits;
}

} // namespace

class TestDownloadFaults : public QObject
{
    Q_OBJECT

private slots:
    void everyTaskEnds_data();
    void everyTaskEnds();
    void nothingFalseIsComplete_data();
    void nothingFalseIsComplete();
    void changedFileIsFetchedAgain_data();
    void changedFileIsFetchedAgain();
    void resetsGiveIdenticalFiles_data();
    void resetsGiveIdenticalFiles();
    void interruptionsWithDataNeverEndTheTask_data();
    void interruptionsWithDataNeverEndTheTask();
    void resumeWithoutValidatorIsProven_data();
    void resumeWithoutValidatorIsProven();
    void mirrorsThatDisagreeGiveNoFile();
    void validatorNotHonouredIsProven_data();
    void validatorNotHonouredIsProven();
    void redirectsNeverLeaveHttps_data();
    void redirectsNeverLeaveHttps();
    void commandLineToolEnds();
};

void TestDownloadFaults::everyTaskEnds_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("connections");
    QTest::addColumn<Failure>("kind");
    QTest::addColumn<QString>("reason"); // in the reason as well: the bound it names
    // Every answer holds at the same place of the file: after the first, none brings a byte. The
    // attempts without progress end it (a budget of 3, no speed check).
    const QString fruitless =
        QStringLiteral("gave up after 4 interrupted attempts in a row that brought no new data");
    QTest::newRow("stalls mid-body") << QStringLiteral("stall") << 1 << Failure::RetriesSpent << fruitless;
    QTest::newRow("stalls mid-body, four ranges")
        << QStringLiteral("stall") << 4 << Failure::RetriesSpent << fruitless;
    // The announced size is larger than the file: past its real end every answer is empty.
    QTest::newRow("promises more than it has")
        << QStringLiteral("lying length") << 1 << Failure::RetriesSpent << fruitless;
    QTest::newRow("promises more than it has, four ranges")
        << QStringLiteral("lying length") << 4 << Failure::RetriesSpent << fruitless;
    QTest::newRow("breaks off without ranges") << QStringLiteral("noranges") << 1 << Failure::CannotResume
                                               << QStringLiteral("broke off the file 3 times");
    QTest::newRow("trickles") << QStringLiteral("trickle") << 1 << Failure::TooSlow
                              << QStringLiteral("less than 5000 bytes per second for 1 s");
    // Holds the connection open without a byte, where no receive time-out or speed check would
    // end it: only the time without progress does.
    QTest::newRow("holds, no other limit")
        << QStringLiteral("hold") << 1 << Failure::NoProgress << QStringLiteral("no new data for 1 s");
}

void TestDownloadFaults::everyTaskEnds()
{
    QFETCH(QString, fault);
    QFETCH(int, connections);
    QFETCH(Failure, kind);
    QFETCH(QString, reason);
    FaultServer server;
    server.setVersions({dltest::patternBytes(4 * 1024 * 1024, 31)});
    FaultServer::Behaviour b;
    b.etag = "f";
    TaskLimits limits = quickLimits();
    if (fault == QLatin1String("stall") || fault == QLatin1String("lying length")) {
        if (fault == QLatin1String("stall"))
            b.stallAt = 1536 * 1024;
        else
            b.claimedTotal = 5 * 1024 * 1024;
        limits.retryBudget = 3;
        limits.lowSpeedTimeMs = 0;
    } else if (fault == QLatin1String("noranges")) {
        b.ranges = false;
        b.cutAfter = 200 * 1024;
    } else if (fault == QLatin1String("hold")) {
        b.stallAt = 0;
        limits.lowSpeedTimeMs = 0;
        limits.stallTimeMs = 1000;
    } else {
        b.trickleMs = 20;
    }
    server.set(b);
    QVERIFY(server.start());
    QTemporaryDir dir;
    const QString local = dir.filePath("out.bin");
    EventLog log;
    Download download;
    download.setLimits(limits);
    TaskParam task = taskFor(server.url("/file"), local, log, connections);
    if (fault == QLatin1String("hold"))
        task.receiveTimeoutMs = 0;
    QVERIFY(download.add(task));
    const bool ended = download.waitForEnd(60000);
    if (!ended)
        download.destroy();
    QVERIFY2(ended, "the task did not end");
    QCOMPARE(download.outcome(), Download::Outcome::Failed);
    QCOMPARE(download.failureKind(), kind);
    QVERIFY2(QString::fromStdString(download.failureReason()).contains(reason),
             download.failureReason().c_str());
    QVERIFY(!QFileInfo::exists(local));
    QCOMPARE(log.count(dl::EventEnded), 1);
    // A bounded number of requests, not one per back-off until the end of time.
    QVERIFY2(server.requests() <= 40, qPrintable(QString::number(server.requests())));
}

void TestDownloadFaults::nothingFalseIsComplete_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<Failure>("kind");
    QTest::addColumn<QString>("reason"); // in the reason as well: which answers disagreed
    QTest::newRow("Content-Length shorter than the body")
        << QStringLiteral("short") << Failure::InconsistentAnswer
        << QStringLiteral("Content-Length does not match");
    QTest::newRow("Content-Length longer than the body")
        << QStringLiteral("long") << Failure::InconsistentAnswer
        << QStringLiteral("Content-Length does not match");
    QTest::newRow("empty answer without a size")
        << QStringLiteral("empty") << Failure::EmptyAnswer << QString();
    QTest::newRow("a size near INT64_MAX")
        << QStringLiteral("huge") << Failure::ImpossibleSize << QStringLiteral("(9223372036854775797 bytes)");
}

void TestDownloadFaults::nothingFalseIsComplete()
{
    QFETCH(QString, fault);
    QFETCH(Failure, kind);
    QFETCH(QString, reason);
    FaultServer server;
    FaultServer::Behaviour b;
    b.etag = "f";
    std::string content = dltest::patternBytes(100 * 1024, 32);
    if (fault == QLatin1String("short")) {
        b.extraLength = -1000;
    } else if (fault == QLatin1String("long")) {
        b.extraLength = 1000;
    } else if (fault == QLatin1String("empty")) {
        content.clear();
        b.ranges = false;
        b.noLength = true;
    } else {
        b.claimedTotal = INT64_MAX - 10;
    }
    server.setVersions({content});
    server.set(b);
    QVERIFY(server.start());
    QTemporaryDir dir;
    const QString local = dir.filePath("out.bin");
    EventLog log;
    Download download;
    TaskLimits limits = quickLimits();
    limits.lowSpeedTimeMs = 0; // the reason is the answer's, not its speed
    download.setLimits(limits);
    QVERIFY(download.add(taskFor(server.url("/file"), local, log)));
    const bool ended = download.waitForEnd(60000);
    if (!ended)
        download.destroy();
    QVERIFY(ended);
    QCOMPARE(download.outcome(), Download::Outcome::Failed);
    QCOMPARE(download.failureKind(), kind);
    QVERIFY2(QString::fromStdString(download.failureReason()).contains(reason),
             download.failureReason().c_str());
    QVERIFY(!QFileInfo::exists(local));
    QVERIFY(!QFileInfo::exists(local + ".part"));
}

// The first attempt stops part-way; the server's file then changes to another of the same size.
// The second attempt must give the new file whole, never the old head with the new tail.
void TestDownloadFaults::changedFileIsFetchedAgain_data()
{
    QTest::addColumn<QString>("validator");
    QTest::newRow("ETag") << QStringLiteral("etag");
    QTest::newRow("Last-Modified") << QStringLiteral("date");
    QTest::newRow("no validator") << QString();
}

void TestDownloadFaults::changedFileIsFetchedAgain()
{
    QFETCH(QString, validator);
    const std::string older = dltest::patternBytes(600 * 1024, 41);
    const std::string newer = dltest::patternBytes(600 * 1024, 42);
    FaultServer server;
    server.setVersions({older});
    FaultServer::Behaviour b;
    if (validator == QLatin1String("etag"))
        b.etag = "e";
    else if (validator == QLatin1String("date"))
        b.lastModified = "Mon, 01 Jun 2026 10:00:00 GMT";
    b.stallAfter = 118280;
    server.set(b);
    QVERIFY(server.start());
    QTemporaryDir dir;
    const QString local = dir.filePath("changing.bin");
    EventLog first;
    Download download;
    TaskParam p = taskFor(server.url("/file"), local, first);
    p.receiveTimeoutMs = 30000;
    QVERIFY(download.add(p));
    QVERIFY(QTest::qWaitFor([&] { return download.bytesDone64() == 118280; }, 30000));
    download.destroy();
    QVERIFY(download.waitForEnd(60000));
    QCOMPARE(download.outcome(), Download::Outcome::Stopped);
    QCOMPARE(QFileInfo(local + ".part").size(), qint64(118280));

    // The file changes; for the ETag server its tag changes with it, the date server's date too.
    server.setVersions({newer});
    b.stallAfter = -1;
    if (validator == QLatin1String("etag"))
        b.etag = "e-new";
    else if (validator == QLatin1String("date"))
        b.lastModified = "Tue, 02 Jun 2026 10:00:00 GMT";
    server.set(b);
    EventLog second;
    download.setLimits(quickLimits());
    QVERIFY(download.add(taskFor(server.url("/file"), local, second)));
    QVERIFY(download.waitForEnd(60000));
    QCOMPARE(QString::fromStdString(download.failureReason()), QString());
    QCOMPARE(download.outcome(), Download::Outcome::Complete);
    QVERIFY2(readFile(local) == toBytes(newer), "the new file, whole");
    const auto seen = server.seen();
    QVERIFY(seen.size() >= 2);
    if (validator.isEmpty()) {
        // The 64 KiB before the resume point were fetched again, differed from the disk's, and
        // the file was fetched again from its start.
        QVERIFY(seen.size() >= 3);
        QCOMPARE(seen[1].range, std::string("bytes=52744-614399"));
        QCOMPARE(seen[2].range, std::string("bytes=0-"));
    } else {
        // The resumed request named the version its bytes came from.
        QCOMPARE(seen[1].range, std::string("bytes=118280-614399"));
        const std::string expected =
            validator == QLatin1String("etag") ? "\"e0\"" : "Mon, 01 Jun 2026 10:00:00 GMT";
        QCOMPARE(seen[1].ifRange, expected);
    }
}

void TestDownloadFaults::resetsGiveIdenticalFiles_data()
{
    QTest::addColumn<int>("connections");
    QTest::newRow("1") << 1;
    QTest::newRow("4") << 4;
    QTest::newRow("16") << 16;
}

void TestDownloadFaults::resetsGiveIdenticalFiles()
{
    QFETCH(int, connections);
    const std::string content = dltest::patternBytes(6 * 1024 * 1024, 51);
    FaultServer server;
    server.setVersions({content});
    FaultServer::Behaviour b;
    b.etag = "r";
    b.resetsWanted = 12;
    server.set(b);
    QVERIFY(server.start());
    QTemporaryDir dir;
    const QString local = dir.filePath("reset.bin");
    EventLog log;
    Download download;
    TaskParam p = taskFor(server.url("/file"), local, log, connections);
    p.receiveTimeoutMs = 10000;
    QVERIFY(download.add(p));
    QVERIFY(download.waitForEnd(120000));
    QCOMPARE(QString::fromStdString(download.failureReason()), QString());
    QCOMPARE(download.outcome(), Download::Outcome::Complete);
    QVERIFY(server.resets() >= 1);
    QVERIFY2(readFile(local) == toBytes(content), "byte-identical");
}

// Answers that break off after bringing data, however many, never end the task: only attempts
// that bring nothing new count against its retry budget (40 by default). Through launcher-get,
// as a user runs it, with its default limits.
void TestDownloadFaults::interruptionsWithDataNeverEndTheTask_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("connections");
    QTest::addColumn<int>("size");
    constexpr int mib = 1024 * 1024;
    for (const int kills : {50, 200, 1000}) {
        for (const int connections : {1, 4, 16}) {
            QTest::addRow("%d resets, %d connections", kills, connections)
                << QStringLiteral("kills") << kills << connections << 8 * mib;
        }
    }
    // Every answer closes after 64 KiB, or holds after 64 KiB until the receive time-out.
    QTest::newRow("every answer cut, 1 connection") << QStringLiteral("cut") << 0 << 1 << 4 * mib;
    QTest::newRow("every answer cut, 4 connections") << QStringLiteral("cut") << 0 << 4 << 4 * mib;
    QTest::newRow("every answer held, 4 connections") << QStringLiteral("held") << 0 << 4 << 3 * mib;
}

void TestDownloadFaults::interruptionsWithDataNeverEndTheTask()
{
    QFETCH(QString, fault);
    QFETCH(int, count);
    QFETCH(int, connections);
    QFETCH(int, size);
    const std::string content = dltest::patternBytes(static_cast<size_t>(size), 53);
    FaultServer server;
    server.setVersions({content});
    FaultServer::Behaviour b;
    b.etag = "k";
    if (fault == QLatin1String("kills"))
        b.killsAtOffsets = count;
    else if (fault == QLatin1String("cut"))
        b.cutAfter = 64 * 1024;
    else
        b.stallAfter = 64 * 1024;
    server.set(b);
    QVERIFY(server.start());
    QTemporaryDir dir;
    const QString local = dir.filePath("flaky.bin");
    QStringList arguments{QString::fromStdString(server.url("/file")), QStringLiteral("-o"), local,
                          QStringLiteral("-c"), QString::number(connections)};
    if (fault == QLatin1String("held"))
        arguments << QStringLiteral("--receive-timeout") << QStringLiteral("300");
    const ToolRun run = runTool(arguments, 240000);
    QVERIFY2(run.finished, "launcher-get did not end");
    QVERIFY2(run.exitCode == 0, run.errors.constData());
    if (fault == QLatin1String("kills"))
        QCOMPARE(server.kills(), count);
    else
        QVERIFY2(server.requests() > 40, qPrintable(QString::number(server.requests())));
    QVERIFY2(readFile(local) == toBytes(content), "byte-identical");
    QVERIFY(!QFileInfo::exists(local + ".part"));
}

// A server that names no version of its file (no ETag, no Last-Modified) breaks off the first
// answer; the file may change before the next. A resume first fetches the 64 KiB before the resume
// point again and goes on only when they are the bytes on disk; otherwise the download starts
// again from the beginning and says so. Within one run (the answer is cut), in the next run of the
// command (the first gave up on a server that held), and with ranges fetched in parallel from a
// file that changes between their answers without any interruption.
void TestDownloadFaults::resumeWithoutValidatorIsProven_data()
{
    QTest::addColumn<int>("connections");
    QTest::addColumn<QString>("when");
    QTest::addColumn<bool>("changes");
    for (const int connections : {1, 4}) {
        for (const char *when : {"same run", "next run", "parallel answers"}) {
            if (connections == 1 && QByteArray(when) == "parallel answers")
                continue;
            for (const bool changes : {true, false}) {
                QTest::addRow("%d connection(s), %s, file %s", connections, when,
                              changes ? "changed" : "unchanged")
                    << connections << QString::fromLatin1(when) << changes;
            }
        }
    }
}

void TestDownloadFaults::resumeWithoutValidatorIsProven()
{
    QFETCH(int, connections);
    QFETCH(QString, when);
    QFETCH(bool, changes);
    const bool nextRun = when == QLatin1String("next run");
    const bool interrupted = when != QLatin1String("parallel answers");
    constexpr int64_t resumePoint = 300000;
    const std::string older = dltest::patternBytes(2 * 1024 * 1024, 43);
    const std::string newer = dltest::patternBytes(2 * 1024 * 1024, 44);
    FaultServer server;
    FaultServer::Behaviour b; // neither ETag nor Last-Modified
    if (nextRun) {
        server.setVersions({older});
        b.stallAt = resumePoint;
    } else {
        // Request 0 gets the older file, cut; every later one the newer, or the same again.
        server.setVersions(changes ? std::vector<std::string>{older, newer}
                                   : std::vector<std::string>{older});
        b.changeEachRequest = true;
        if (interrupted)
            b.cutFirstAt = resumePoint;
    }
    server.set(b);
    QVERIFY(server.start());
    QTemporaryDir dir;
    const QString local = dir.filePath("unnamed.bin");
    const QStringList arguments{QString::fromStdString(server.url("/file")), QStringLiteral("-o"), local,
                                QStringLiteral("-c"), QString::number(connections)};
    if (nextRun) {
        const ToolRun first =
            runTool(arguments + QStringList{QStringLiteral("--receive-timeout"), QStringLiteral("300"),
                                            QStringLiteral("--retries"), QStringLiteral("0")});
        QVERIFY(first.finished);
        QVERIFY2(first.exitCode == 1, first.errors.constData());
        QVERIFY(QFileInfo::exists(local + ".part.state"));
        QVERIFY(QFileInfo(local + ".part").size() >= resumePoint);
        server.setVersions({changes ? newer : older});
        server.set(FaultServer::Behaviour{});
    }
    const ToolRun run = runTool(arguments);
    QVERIFY2(run.finished, "launcher-get did not end");
    QVERIFY2(run.exitCode == 0, run.errors.constData());
    const std::string &expected = changes ? newer : older;
    QVERIFY2(readFile(local) == toBytes(expected), changes ? "the newer file, whole" : "the file, whole");

    const auto seen = server.seen();
    int fromStart = 0;
    bool proven = false;
    for (const auto &request : seen) {
        fromStart += request.range.empty() || request.range.rfind("bytes=0-", 0) == 0 ? 1 : 0;
        proven = proven || request.range.rfind("bytes=" + std::to_string(resumePoint - 65536) + "-", 0) == 0;
        QVERIFY2(request.ifRange.empty(), "no If-Range without a validator");
    }
    QVERIFY2(proven || !interrupted, "the 64 KiB before the resume point were fetched again");
    const bool restarted = run.errors.contains("starting again from the beginning");
    QVERIFY2(restarted == changes, run.errors.constData());
    if (changes)
        QVERIFY2(fromStart >= 2, "fetched again from the start");
    else
        QVERIFY2(fromStart == 1, "resumed, not fetched again from the start");
}

// Ranges fetched in parallel from a server without validators whose answers disagree (the ranges
// past the middle of the file come from another version): the bytes each range fetched again
// from before its start differ from the disk's, and no file is marked complete.
void TestDownloadFaults::mirrorsThatDisagreeGiveNoFile()
{
    const std::string older = dltest::patternBytes(2 * 1024 * 1024, 45);
    const std::string newer = dltest::patternBytes(2 * 1024 * 1024, 46);
    FaultServer server;
    server.setVersions({older, newer});
    FaultServer::Behaviour b;
    b.lastVersionFrom = 1024 * 1024;
    server.set(b);
    QVERIFY(server.start());
    QTemporaryDir dir;
    const QString local = dir.filePath("mirrors.bin");
    const ToolRun run = runTool({QString::fromStdString(server.url("/file")), QStringLiteral("-o"), local,
                                 QStringLiteral("-c"), QStringLiteral("4")});
    QVERIFY2(run.finished, "launcher-get did not end");
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.errors.contains("keeps answering with another file"), run.errors.constData());
    QVERIFY(!QFileInfo::exists(local));
}

// A server that names its versions but does not honour If-Range: it answers every If-Range with
// the whole file, or sends the range whatever version If-Range names. The next run's resume is
// then proven by the 64 KiB before its resume point: an unchanged file goes on from there, a
// changed one is fetched again from its start.
void TestDownloadFaults::validatorNotHonouredIsProven_data()
{
    QTest::addColumn<bool>("wholeFile"); // else: the range, whatever If-Range names
    QTest::addColumn<bool>("changes");
    QTest::newRow("whole file for If-Range, unchanged") << true << false;
    QTest::newRow("whole file for If-Range, changed") << true << true;
    QTest::newRow("range for any If-Range, changed") << false << true;
}

void TestDownloadFaults::validatorNotHonouredIsProven()
{
    QFETCH(bool, wholeFile);
    QFETCH(bool, changes);
    constexpr int64_t resumePoint = 300000;
    const std::string older = dltest::patternBytes(1024 * 1024, 47);
    const std::string newer = dltest::patternBytes(1024 * 1024, 48);
    FaultServer server;
    server.setVersions({older});
    FaultServer::Behaviour b;
    b.etag = "v";
    b.stallAt = resumePoint;
    server.set(b);
    QVERIFY(server.start());
    QTemporaryDir dir;
    const QString local = dir.filePath("versions.bin");
    const QStringList arguments{QString::fromStdString(server.url("/file")), QStringLiteral("-o"), local};
    const ToolRun first =
        runTool(arguments + QStringList{QStringLiteral("--receive-timeout"), QStringLiteral("300"),
                                        QStringLiteral("--retries"), QStringLiteral("0")});
    QVERIFY(first.finished);
    QVERIFY2(first.exitCode == 1, first.errors.constData());
    QCOMPARE(QFileInfo(local + ".part").size(), resumePoint);

    server.setVersions({changes ? newer : older});
    b.stallAt = -1;
    b.wholeFileForIfRange = wholeFile;
    b.honourIfRange = false;
    if (changes)
        b.etag = "v-new";
    server.set(b);
    const int before = server.requests();
    const ToolRun run = runTool(arguments);
    QVERIFY2(run.finished, "launcher-get did not end");
    QVERIFY2(run.exitCode == 0, run.errors.constData());
    QVERIFY2(readFile(local) == toBytes(changes ? newer : older), "the server's file, whole");
    const auto seen = server.seen();
    bool proven = false;
    int fromStart = 0;
    for (size_t i = static_cast<size_t>(before); i < seen.size(); ++i) {
        proven = proven || seen[i].range.rfind("bytes=" + std::to_string(resumePoint - 65536) + "-", 0) == 0;
        fromStart += seen[i].range.rfind("bytes=0-", 0) == 0 ? 1 : 0;
        // Once the server has shown If-Range means nothing to it, it is not sent again.
        if (i > static_cast<size_t>(before))
            QVERIFY2(seen[i].ifRange.empty(), seen[i].range.c_str());
    }
    QCOMPARE(seen[static_cast<size_t>(before)].ifRange, std::string("\"v0\""));
    QVERIFY2(proven, "the 64 KiB before the resume point were fetched again");
    QCOMPARE(fromStart, changes ? 1 : 0);
    QCOMPARE(run.errors.contains("starting again from the beginning"), changes);
}

// A download may be redirected from http to https, never from https to http, and to ftp only
// when its own address is ftp.
void TestDownloadFaults::redirectsNeverLeaveHttps_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("https to http") << QStringLiteral("https") << QStringLiteral("http") << false;
    QTest::newRow("http to https") << QStringLiteral("http") << QStringLiteral("https") << true;
    QTest::newRow("https to https") << QStringLiteral("https") << QStringLiteral("https") << true;
    QTest::newRow("http to ftp") << QStringLiteral("http") << QStringLiteral("ftp") << false;
}

void TestDownloadFaults::redirectsNeverLeaveHttps()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(bool, allowed);
    const std::string content = dltest::patternBytes(200 * 1024, 71);
    const QString tls = QStringLiteral(LAUNCHER_TEST_FIXTURES "/tls/");
    httplib::SSLServer tlsServer(QString(tls + "server.pem").toUtf8().constData(),
                                 QString(tls + "server.key").toUtf8().constData());
    QVERIFY(tlsServer.is_valid());
    std::string target;
    tlsServer.Get("/file", [&](const httplib::Request &, httplib::Response &res) {
        res.set_content(content, "application/octet-stream");
    });
    tlsServer.Get("/go",
                  [&](const httplib::Request &, httplib::Response &res) { res.set_redirect(target, 302); });
    dltest::HttpFixture secure(&tlsServer);
    QVERIFY(secure.start());
    const std::string secureBase = "https://127.0.0.1:" + std::to_string(secure.port());
    FaultServer plain;
    plain.setVersions({content});
    QVERIFY(plain.start());

    if (to == QLatin1String("https"))
        target = secureBase + "/file";
    else if (to == QLatin1String("http"))
        target = plain.url("/file");
    else
        target = "ftp://127.0.0.1:" + std::to_string(plain.port()) + "/file";
    std::string source = secureBase + "/go";
    if (from == QLatin1String("http")) {
        plain.redirect("/go", target);
        source = plain.url("/go");
    }

    qputenv("SSL_CERT_FILE", QString(tls + "ca.pem").toUtf8());
    QTemporaryDir dir;
    const QString local = dir.filePath("redirected.bin");
    EventLog log;
    Download download;
    QVERIFY(download.add(taskFor(source, local, log)));
    QVERIFY(download.waitForEnd(60000));
    qunsetenv("SSL_CERT_FILE");
    if (allowed) {
        QCOMPARE(QString::fromStdString(download.failureReason()), QString());
        QCOMPARE(download.outcome(), Download::Outcome::Complete);
        QVERIFY(readFile(local) == toBytes(content));
    } else {
        QCOMPARE(download.outcome(), Download::Outcome::Failed);
        QCOMPARE(download.failureKind(), Failure::InsecureRedirect);
        QVERIFY(!QFileInfo::exists(local));
        // Nothing was fetched over the plain connection.
        QCOMPARE(plain.bytesSent(), int64_t(0));
    }
}

void TestDownloadFaults::commandLineToolEnds()
{
    FaultServer server;
    server.setVersions({dltest::patternBytes(2 * 1024 * 1024, 61)});
    FaultServer::Behaviour b;
    b.etag = "t";
    b.stallAt = 32 * 1024; // the first answer brings 32 KiB, every later one nothing
    server.set(b);
    QVERIFY(server.start());
    QTemporaryDir dir;
    QProcess get;
    get.start(QStringLiteral(LAUNCHER_GET_PATH),
              {QString::fromStdString(server.url("/file")), QStringLiteral("-o"), dir.filePath("tool.bin"),
               QStringLiteral("--receive-timeout"), QStringLiteral("300"), QStringLiteral("--retries"),
               QStringLiteral("3")});
    const bool finished = get.waitForFinished(60000);
    if (!finished)
        get.kill();
    QVERIFY2(finished, "launcher-get did not end");
    QCOMPARE(get.exitCode(), 1);
    QVERIFY2(get.readAllStandardError().contains("gave up after 4 interrupted attempts"), "reason on stderr");
    QVERIFY(!QFileInfo::exists(dir.filePath("tool.bin")));
}

QTEST_GUILESS_MAIN(TestDownloadFaults)
#include "test_download_faults.moc"
