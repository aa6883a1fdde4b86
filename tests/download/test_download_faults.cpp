// The download component against a server that misbehaves on purpose (faultserver.h): every task
// ends, with its reason in words, and nothing false is ever marked complete. Through dl::Download
// and through the launcher-get tool.

#include "faultserver.h"
#include "httpfixture.h"
#include "platform/download/download.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <climits>

using dl::Download;
using dl::TaskLimits;
using dl::TaskParam;
using dltest::EventLog;
using dltest::FaultServer;

namespace {

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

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
    void redirectsNeverLeaveHttps_data();
    void redirectsNeverLeaveHttps();
    void commandLineToolEnds();
};

void TestDownloadFaults::everyTaskEnds_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("connections");
    QTest::addColumn<QString>("reason");
    QTest::newRow("stalls mid-body") << QStringLiteral("stall") << 1 << QStringLiteral("gave up after");
    QTest::newRow("stalls mid-body, four ranges")
        << QStringLiteral("stall") << 4 << QStringLiteral("gave up after");
    QTest::newRow("promises more than it sends")
        << QStringLiteral("cut") << 1 << QStringLiteral("gave up after");
    QTest::newRow("breaks off without ranges")
        << QStringLiteral("noranges") << 1 << QStringLiteral("cannot resume");
    QTest::newRow("trickles") << QStringLiteral("trickle") << 1 << QStringLiteral("too slow");
}

void TestDownloadFaults::everyTaskEnds()
{
    QFETCH(QString, fault);
    QFETCH(int, connections);
    QFETCH(QString, reason);
    FaultServer server;
    server.setVersions({dltest::patternBytes(4 * 1024 * 1024, 31)});
    FaultServer::Behaviour b;
    b.etag = "f";
    if (fault == QLatin1String("stall"))
        b.stallAfter = 64 * 1024; // every answer brings something, then nothing more
    else if (fault == QLatin1String("cut"))
        b.cutAfter = 64 * 1024;
    else if (fault == QLatin1String("noranges")) {
        b.ranges = false;
        b.cutAfter = 200 * 1024;
    } else
        b.trickleMs = 20;
    server.set(b);
    QVERIFY(server.start());
    QTemporaryDir dir;
    const QString local = dir.filePath("out.bin");
    EventLog log;
    Download download;
    download.setLimits(quickLimits());
    QVERIFY(download.add(taskFor(server.url("/file"), local, log, connections)));
    const bool ended = download.waitForEnd(60000);
    if (!ended)
        download.destroy();
    QVERIFY2(ended, "the task did not end");
    QCOMPARE(download.outcome(), Download::Outcome::Failed);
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
    QTest::addColumn<QString>("reason");
    QTest::newRow("Content-Length shorter than the body")
        << QStringLiteral("short") << QStringLiteral("Content-Length does not match");
    QTest::newRow("Content-Length longer than the body")
        << QStringLiteral("long") << QStringLiteral("Content-Length does not match");
    QTest::newRow("empty answer without a size") << QStringLiteral("empty") << QStringLiteral("empty answer");
    QTest::newRow("a size near INT64_MAX") << QStringLiteral("huge") << QStringLiteral("impossible size");
}

void TestDownloadFaults::nothingFalseIsComplete()
{
    QFETCH(QString, fault);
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
        // Nothing could show the partial file still matched: it was not resumed.
        QCOMPARE(seen[1].range, std::string("bytes=0-"));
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
        QVERIFY2(download.failureReason().find("not supported") != std::string::npos ||
                     download.failureReason().find("disabled") != std::string::npos,
                 download.failureReason().c_str());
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
    b.stallAfter = 32 * 1024;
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
