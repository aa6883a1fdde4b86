// The download component against a real FTP server (pyftpdlib) on 127.0.0.1: image and ASCII
// transfer types, the extension list, ranges over several connections, resume, and the login.

#include "download/download.h"
#include "httpfixture.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using dl::Download;
using dl::TaskParam;
using dltest::EventLog;

using launcher::test::readFile;
using launcher::test::writeFile;

namespace {

// The same pair goes to the server's command line and into each task, so a change here keeps both
// sides in step.
const char *const kUser = "tester";
const char *const kPassword = "pw-Secret-42";

// Lines end in a bare LF, so an ASCII transfer can show up as added CRs. The 20000 lines make
// 628890 bytes, or 648890 once each LF has become CR LF.
QByteArray textFile()
{
    QByteArray text;
    for (int i = 0; i < 20000; ++i)
        text += "line " + QByteArray::number(i) + " of a plain text file\n";
    return text;
}

} // namespace

class TestDownloadFtp : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void transferTypes_data();
    void transferTypes();
    void wrongLoginFails();

private:
    TaskParam task(const QString &name, const QString &local, EventLog &log) const;
    QString serverLog();

    // Declared before m_server, so it is destroyed after it and the served directory outlives the
    // process.
    QTemporaryDir m_served;
    QProcess m_server;
    // Stays 0 until initTestCase has read the real port from the server's log; task() builds its
    // URL from it.
    int m_port = 0;
    QByteArray m_binary;
    // Server output read but not yet handed out. initTestCase gathers the startup text here and
    // serverLog() empties it.
    QByteArray m_logSeen;
};

void TestDownloadFtp::initTestCase()
{
    QString python;
    // Being able to start python3 is not enough: the import must exit with 0. The fixed path gives
    // a second chance when the python3 found through PATH lacks the module.
    for (const QString &candidate : {QStringLiteral("python3"), QStringLiteral("/usr/bin/python3")}) {
        QProcess probe;
        probe.start(candidate, {QStringLiteral("-c"), QStringLiteral("import pyftpdlib")});
        if (probe.waitForFinished(30000) && probe.exitStatus() == QProcess::NormalExit &&
            probe.exitCode() == 0) {
            python = candidate;
            break;
        }
    }
    if (python.isEmpty())
        QSKIP("no python3 with pyftpdlib (package python3-pyftpdlib)");

    // 1638400 bytes, well above the 700000 that one row leaves in its partial file.
    m_binary = QByteArray::fromStdString(dltest::patternBytes(1600 * 1024, 17));
    QVERIFY(writeFile(m_served.filePath("data.bin"), m_binary));
    QVERIFY(writeFile(m_served.filePath("text.txt"), textFile()));

    // Port 0: the server picks a free port and names it in its log.
    m_server.setProcessChannelMode(QProcess::MergedChannels);
    // The -D switch turns on debug logging. transferTypes needs it, because it looks for the TYPE,
    // REST and RETR commands in the log.
    m_server.start(python, {QStringLiteral("-m"), QStringLiteral("pyftpdlib"), QStringLiteral("-i"),
                            QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QStringLiteral("0"),
                            QStringLiteral("-d"), m_served.path(), QStringLiteral("-u"), QLatin1String(kUser),
                            QStringLiteral("-P"), QLatin1String(kPassword), QStringLiteral("-D")});
    QVERIFY(m_server.waitForStarted(30000));
    const QByteArray marker = "starting FTP server on 127.0.0.1:";
    QVERIFY(QTest::qWaitFor(
        [&] {
            m_server.waitForReadyRead(100);
            // Output is appended rather than examined piece by piece, since the marker may be
            // split between two reads.
            m_logSeen += m_server.readAll();
            const auto at = m_logSeen.indexOf(marker);
            if (at < 0)
                return false;
            bool ok = false;
            const auto digits = m_logSeen.mid(at + marker.size()).split(',').value(0);
            m_port = digits.toInt(&ok);
            return ok && m_port > 0;
        },
        30000));
}

void TestDownloadFtp::cleanupTestCase()
{
    // The process was never started if initTestCase skipped for want of pyftpdlib.
    if (m_server.state() != QProcess::NotRunning) {
        m_server.terminate();
        if (!m_server.waitForFinished(10000))
            m_server.kill();
    }
}

// Fills in what the tests share; callers then override single fields. The log is passed by
// reference, so it must outlive the download: the tests declare it before their Download object.
TaskParam TestDownloadFtp::task(const QString &name, const QString &local, EventLog &log) const
{
    TaskParam p;
    p.source = "ftp://127.0.0.1:" + std::to_string(m_port) + "/" + name.toStdString();
    p.localFile = local.toStdString();
    p.ftpUser = kUser;
    p.ftpPassword = kPassword;
    p.connectTimeoutMs = 5000;
    p.sendTimeoutMs = 5000;
    p.receiveTimeoutMs = 10000;
    p.eventRoutine = std::ref(log);
    return p;
}

// The server's log since the last call.
QString TestDownloadFtp::serverLog()
{
    m_logSeen += m_server.readAll();
    const QString text = QString::fromUtf8(m_logSeen);
    m_logSeen.clear();
    return text;
}

void TestDownloadFtp::transferTypes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("extensions");
    QTest::addColumn<int>("connections");
    QTest::addColumn<int>("kept"); // bytes already in the .part file
    QTest::addColumn<bool>("ascii");
    const QString defaults = QString::fromStdString(TaskParam().imageExtensions);
    QTest::newRow("image type") << "data.bin" << 1 << defaults << 1 << 0 << false;
    QTest::newRow("image type, three ranges") << "data.bin" << 1 << defaults << 3 << 0 << false;
    // The partial file holds the first 700000 of 1638400 bytes.
    QTest::newRow("image type, foreign partial file") << "data.bin" << 1 << defaults << 1 << 700000 << false;
    QTest::newRow("other type is ASCII") << "text.txt" << 0 << defaults << 1 << 0 << true;
    // Type 3 chooses by extension: data.bin has to match .BIN in the middle of the list, whatever
    // the case, and so go as image.
    QTest::newRow("type 3, listed extension") << "data.bin" << 3 << ".exe|.BIN|.zip" << 2 << 0 << false;
    QTest::newRow("type 3, unlisted extension") << "text.txt" << 3 << defaults << 1 << 0 << true;
}

void TestDownloadFtp::transferTypes()
{
    QFETCH(QString, name);
    QFETCH(int, type);
    QFETCH(QString, extensions);
    QFETCH(int, connections);
    QFETCH(int, kept);
    QFETCH(bool, ascii);
    const QByteArray original = readFile(m_served.filePath(name));
    QTemporaryDir dir;
    const QString local = dir.filePath(name);
    // These are the true first bytes, so a resumed download would also end up correct. Only the
    // check for REST in the server's log can tell the two apart.
    if (kept > 0)
        QVERIFY(writeFile(local + ".part", original.left(kept)));
    EventLog log;
    TaskParam p = task(name, local, log);
    p.ftpTransferType = type;
    p.imageExtensions = extensions.toStdString();
    p.connections = connections;
    // Drops the startup text and the log of earlier rows, whose TYPE commands would upset the
    // checks below.
    serverLog();
    Download download;
    QVERIFY(download.add(p));
    QVERIFY(download.waitForEnd(60000));
    QCOMPARE(QString::fromStdString(download.failureReason()), QString());
    QCOMPARE(download.outcome(), Download::Outcome::Complete);
    QVERIFY(!QFileInfo::exists(local + ".part"));
    const QByteArray got = readFile(local);
    // The server logs each command as it handles it; the last ones may still be on their way.
    QString log_;
    (void)QTest::qWaitFor(
        [&] {
            m_server.waitForReadyRead(50);
            // serverLog() clears what it returns, so the pieces are collected here. A timeout is
            // not reported at this point; the checks below then fail and print the end of the log.
            log_ += serverLog();
            return log_.contains(QLatin1String("RETR ")) && log_.contains(QLatin1String("Transfer complete"));
        },
        5000);
    if (ascii) {
        // ASCII type: the server sends CR LF line ends; the lines themselves arrive unchanged.
        QVERIFY2(log_.contains(QLatin1String("TYPE A")), qPrintable(log_.right(2000)));
        QVERIFY(!log_.contains(QLatin1String("TYPE I")));
        QByteArray lines = got;
        lines.replace("\r\n", "\n");
        QCOMPARE(lines, original);
    } else {
        QVERIFY2(log_.contains(QLatin1String("TYPE I")), qPrintable(log_.right(2000)));
        QVERIFY(!log_.contains(QLatin1String("TYPE A")));
        QCOMPARE(got, original);
    }
    // A partial file without a state of the component's own is not resumed: it may be anyone's.
    if (kept > 0)
        QVERIFY2(!log_.contains(QLatin1String("REST ") + QString::number(kept)),
                 qPrintable(log_.right(2000)));
    // Equal content would not prove that ranges were used, but more than one RETR does.
    if (connections > 1)
        QVERIFY2(log_.count(QLatin1String("RETR ")) >= 2, qPrintable(log_.right(2000)));
    // Event 3 with the size before event 4, event 4 once.
    QCOMPARE(log.count(dl::EventEnded), 1);
    // Exactly one such event also makes the indexOf results below valid as an index.
    QCOMPARE(log.count(dl::EventTotalSize), 1);
    QVERIFY(log.indexOf(dl::EventTotalSize) < log.indexOf(dl::EventEnded));
    // Compared with the size received, not the original's, because CR LF line ends make an ASCII
    // transfer longer than the file served.
    QCOMPARE(log.events()[static_cast<size_t>(log.indexOf(dl::EventTotalSize))].second,
             static_cast<int32_t>(got.size()));
}

void TestDownloadFtp::wrongLoginFails()
{
    QTemporaryDir dir;
    const QString local = dir.filePath("data.bin");
    EventLog log;
    TaskParam p = task(QStringLiteral("data.bin"), local, log);
    // Only the password is wrong; the user and the file exist, so the login is what has to fail.
    p.ftpPassword = "not-the-password";
    Download download;
    QVERIFY(download.add(p));
    QVERIFY(download.waitForEnd(60000));
    QCOMPARE(download.outcome(), Download::Outcome::Failed);
    const std::string reason = download.failureReason();
    QVERIFY(!reason.empty());
    // The reason may be shown or logged, so it must not repeat the password.
    QVERIFY2(reason.find("not-the-password") == std::string::npos, reason.c_str());
    // A failed login leaves neither a finished nor a partial file behind, yet the end event still
    // comes exactly once.
    QVERIFY(!QFileInfo::exists(local));
    QVERIFY(!QFileInfo::exists(local + ".part"));
    QCOMPARE(log.count(dl::EventEnded), 1);
}

// Runs with a QCoreApplication, so no display is needed. The moc include below is required because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestDownloadFtp)
#include "test_download_ftp.moc"
