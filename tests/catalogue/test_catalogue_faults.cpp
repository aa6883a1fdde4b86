// Catalogue downloads, started by a click on the entry and followed in the downloads list,
// against a server that misbehaves on purpose (faultserver.h): a failed download leaves no
// file under its final name and its row says why in words; a download that completes, after
// whatever the server did, gives the server's file byte for byte. The words for each kind of
// failure the download component reports come first, as a table.

#include "../download/failurekind.h"
#include "../download/faultserver.h"
#include "../download/httpfixture.h" // HttpFixture, patternBytes
#include "catalogueenv.h"
#include "testfiles.h"

#include "core/exitroutines.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <cstring>

using namespace launcher;
using namespace Qt::StringLiterals;
using dltest::FaultServer;

using launcher::test::readFile;

namespace {

QByteArray toBytes(const std::string &s)
{
    return QByteArray(s.data(), qsizetype(s.size()));
}

QByteArray entryToml(const char *key, const std::string &address)
{
    return QByteArray("[catalogue]\n\"") + key + "\" = \"" + toBytes(address) + "\"\n";
}

const char *const Entry = "微信";

using dl::Failure;

// What the user reads for each kind of failure of the download component. The reason is the
// component's own text, quoted only where the words do not cover the failure.
struct FailureWords
{
    const char *row;
    Failure kind;
    int status;
    const char16_t *reason;
    const char16_t *words;
};

const FailureWords failureWordsTable[] = {
    // Why the component gave up decides, not the last interruption its reason quotes.
    {"retries spent", Failure::RetriesSpent, 0,
     u"gave up after 40 interrupted attempts in a row that brought no new data (the last: HTTP 503)",
     u"下载多次中断，已停止，请稍后重试"},
    {"retries spent on time-outs", Failure::RetriesSpent, 0,
     u"gave up after 41 interrupted attempts in a row that brought no new data (the last: receive time-out)",
     u"下载多次中断，已停止，请稍后重试"},
    {"too slow", Failure::TooSlow, 0, u"too slow: less than 1000 bytes per second for 60 s",
     u"下载速度过慢，已停止"},
    {"no progress", Failure::NoProgress, 0, u"no new data for 120 s", u"下载长时间没有进展，已停止"},
    {"no ranges", Failure::CannotResume, 0,
     u"the server cannot resume (it sends no ranges) and broke off the file 3 times",
     u"服务器不支持断点续传，下载多次中断，已停止"},
    {"lying range", Failure::InconsistentAnswer, 0,
     u"the server's Content-Length does not match its Content-Range", u"服务器的回答前后不一致，已停止"},
    {"another range", Failure::InconsistentAnswer, 0, u"the server sent another range than the one asked for",
     u"服务器的回答前后不一致，已停止"},
    {"more than its length", Failure::TooMuchData, 0,
     u"the server sent more data than the Content-Length it announced",
     u"服务器发来的数据比声明的多，已停止"},
    {"cut short", Failure::EndedEarly, 0, u"the server ended the answer before its end",
     u"服务器提前结束了传输"},
    {"nothing sent, again and again", Failure::NothingReceived, 0,
     u"Transferred a partial file: transfer closed with 102400 bytes remaining to read",
     u"服务器没有发来任何数据就结束了传输，已停止"},
    {"empty", Failure::EmptyAnswer, 0, u"the server sent an empty answer", u"服务器返回了空文件"},
    {"impossible size", Failure::ImpossibleSize, 0,
     u"the server announced an impossible size (9223372036854775000 bytes)", u"服务器声明的文件大小不合理"},
    {"changed during the download", Failure::FileChanged, 0,
     u"the file changed on the server during the download", u"服务器上的文件在下载中改变了，请重试"},
    {"keeps changing", Failure::KeepsChanging, 0, u"the server keeps answering with another file",
     u"服务器上的文件不断改变，已停止"},
    {"out of memory", Failure::OutOfMemory, 0, u"out of memory", u"内存不足"},
    // An https download is never followed to an http address.
    {"redirect to http", Failure::InsecureRedirect, 0,
     u"Unsupported protocol: Protocol \"http\" not supported or disabled in libcurl",
     u"已拒绝转到不安全（非 HTTPS）地址的重定向"},
    {"not found", Failure::HttpStatus, 404, u"HTTP 404", u"服务器上没有这个文件（HTTP 404）"},
    {"gone", Failure::HttpStatus, 410, u"HTTP 410", u"服务器上没有这个文件（HTTP 410）"},
    {"unauthorised", Failure::HttpStatus, 401, u"HTTP 401", u"服务器拒绝了下载（HTTP 401）"},
    {"forbidden", Failure::HttpStatus, 403, u"HTTP 403", u"服务器拒绝了下载（HTTP 403）"},
    {"server error", Failure::HttpStatus, 500, u"HTTP 500", u"服务器出错，请稍后重试（HTTP 500）"},
    {"unavailable", Failure::HttpStatus, 503, u"HTTP 503", u"服务器出错，请稍后重试（HTTP 503）"},
    {"other status", Failure::HttpStatus, 416, u"HTTP 416", u"服务器回答了错误（HTTP 416）"},
    {"unexpected status", Failure::HttpStatus, 204, u"unexpected HTTP status 204",
     u"服务器回答了错误（HTTP 204）"},
    {"receive time-out", Failure::TimedOut, 0, u"receive time-out", u"网络超时，请检查网络后重试"},
    {"connect time-out", Failure::TimedOut, 0, u"connect time-out", u"网络超时，请检查网络后重试"},
    {"disk full", Failure::DiskFull, 0, u"disk full: /x", u"磁盘空间不足"},
    {"no such host", Failure::CannotResolve, 0, u"Couldn't resolve host name: x",
     u"找不到服务器，请检查网络或地址"},
    {"refused", Failure::CannotConnect, 0, u"Couldn't connect to server", u"无法连接服务器"},
    {"not a download address", Failure::UnsupportedAddress, 0, u"unsupported address: mailto:x",
     u"下载地址无效"},
    // The component's reason says what went wrong where general words would not.
    {"untrusted certificate", Failure::Tls, 0,
     u"SSL peer certificate or SSH remote key was not OK: SSL certificate problem: unable to get local "
     u"issuer "
     u"certificate",
     u"下载失败：SSL peer certificate or SSH remote key was not OK: SSL certificate problem: unable to get "
     u"local issuer certificate"},
    {"larger than allowed", Failure::TooLarge, 0, u"the server sent more than the 1000 bytes allowed",
     u"下载失败：the server sent more than the 1000 bytes allowed"},
    // Words in the reason decide nothing: this folder's name is no refused connection.
    {"local file", Failure::LocalFile, 0, u"cannot open /data/connect/x.part: Permission denied",
     u"下载失败：cannot open /data/connect/x.part: Permission denied"},
    {"https itself unsupported", Failure::Other, 0,
     u"Unsupported protocol: Protocol \"https\" not supported or disabled in libcurl",
     u"下载失败：Unsupported protocol: Protocol \"https\" not supported or disabled in libcurl"},
    {"anything else", Failure::Other, 0, u"Server returned nothing (no headers, no data)",
     u"下载失败：Server returned nothing (no headers, no data)"},
};

} // namespace

class TestCatalogueFaults : public QObject
{
    Q_OBJECT

private slots:
    void failureWords_data();
    void failureWords();
    void failureWordsCoverEveryKind();
    void init();
    void cleanup();
    void failureInWords_data();
    void failureInWords();
    void resetsGiveTheFile();
    void changedFileIsFetchedWhole_data();
    void changedFileIsFetchedWhole();

private:
    DownloadRow *pressAndGetRow(CatalogueEnv &env);
    static QString statusText(DownloadRow *row) { return row->controls().status->text(); }

    std::unique_ptr<FaultServer> m_server;
};

void TestCatalogueFaults::init()
{
    m_server = std::make_unique<FaultServer>();
}

void TestCatalogueFaults::cleanup()
{
    m_server.reset();
}

DownloadRow *TestCatalogueFaults::pressAndGetRow(CatalogueEnv &env)
{
    env.pages()->setCurrentPage(0);
    QTest::mouseClick(env.entryButton(QString::fromUtf8(Entry)), Qt::LeftButton);
    if (!env.downloads() || !env.downloads()->window())
        return nullptr;
    return env.downloads()->window()->row(QString::fromUtf8(Entry));
}

void TestCatalogueFaults::failureWords_data()
{
    QTest::addColumn<Failure>("kind");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("words");
    for (const FailureWords &f : failureWordsTable)
        QTest::newRow(f.row) << f.kind << f.status << QString::fromUtf16(f.reason)
                             << QString::fromUtf16(f.words);
}

void TestCatalogueFaults::failureWords()
{
    QFETCH(Failure, kind);
    QFETCH(int, status);
    QFETCH(QString, reason);
    QFETCH(QString, words);
    QCOMPARE(DownloadJob::describeFailure(kind, status, reason), words);
}

// A kind the component gains gets its words, or the reason, on purpose: the table has a row
// for every kind a failed task can have.
void TestCatalogueFaults::failureWordsCoverEveryKind()
{
    int kinds = 0;
    for (auto k = int32_t(Failure::Other); std::strcmp(dl::failureName(Failure(k)), dl::NotAKind) != 0; ++k) {
        const auto kind = Failure(k);
        const bool covered = std::any_of(std::begin(failureWordsTable), std::end(failureWordsTable),
                                         [kind](const FailureWords &f) { return f.kind == kind; });
        QVERIFY2(covered, dl::failureName(kind));
        ++kinds;
    }
    QVERIFY(kinds >= int32_t(Failure::OutOfMemory));
}

// Answers that can never give the whole file: the row ends failed, with the reason in the
// user's words, and nothing is left under the file's final name.
void TestCatalogueFaults::failureInWords_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("words");
    // Nothing more comes: the component's speed limit ends it (the program sets no smaller one).
    QTest::newRow("promises more than it sends, then holds") << u"stall"_s << u"下载速度过慢，已停止"_s;
    QTest::newRow("stalls mid-body, also when resumed") << u"stall mid-body"_s << u"下载速度过慢，已停止"_s;
    // The answers disagree about the file's size.
    QTest::newRow("body shorter than its Content-Length") << u"short body"_s << u"服务器的回答前后不一致"_s;
    QTest::newRow("body longer than its Content-Length") << u"long body"_s << u"服务器的回答前后不一致"_s;
    // A size, a validator and ranges are announced, then the connection closes before any
    // byte of the body, every time.
    QTest::newRow("empty answer against an announced size")
        << u"no body"_s << u"服务器没有发来任何数据就结束了传输，已停止"_s;
    // The https address sends the download on to an http one, which is never followed.
    QTest::newRow("https redirects to http")
        << u"redirect to http"_s << u"已拒绝转到不安全（非 HTTPS）地址的重定向"_s;
}

void TestCatalogueFaults::failureInWords()
{
    QFETCH(QString, fault);
    QFETCH(QString, words);
    const std::string content = dltest::patternBytes(100 * 1024, 81);
    FaultServer::Behaviour b;
    b.etag = "w";
    if (fault == u"stall")
        b.stallAt = 0;
    else if (fault == u"stall mid-body")
        b.stallAt = 40 * 1024;
    else if (fault == u"short body")
        b.extraLength = 1000;
    else if (fault == u"long body")
        b.extraLength = -1000;
    else if (fault == u"no body")
        b.cutAfter = 0;
    m_server->setVersions({content});
    m_server->set(b);
    QVERIFY(m_server->start());

    // An https server of the test CA whose /file is a redirect to the misbehaving server's.
    const QByteArray tls = LAUNCHER_TEST_FIXTURES "/tls/";
    httplib::SSLServer tlsServer(QByteArray(tls + "server.pem").constData(),
                                 QByteArray(tls + "server.key").constData());
    QVERIFY(tlsServer.is_valid());
    const std::string plainFile = m_server->url("/file");
    tlsServer.Get("/file", [plainFile](const httplib::Request &, httplib::Response &res) {
        res.set_redirect(plainFile, 302);
    });
    dltest::HttpFixture secure(&tlsServer);
    QVERIFY(secure.start());

    QByteArray toml;
    if (fault == u"redirect to http") {
        toml = "[http]\nca_file = \"" + tls + "ca.pem\"\n" +
               entryToml(Entry, "https://127.0.0.1:" + std::to_string(secure.port()) + "/file");
    } else {
        toml = entryToml(Entry, plainFile);
    }
    CatalogueEnv env(toml);
    DownloadRow *row = pressAndGetRow(env);
    QVERIFY(row);
    QTRY_VERIFY_WITH_TIMEOUT(!row->job()->isActive(), 120000);
    QCOMPARE(row->job()->state(), DownloadJob::State::Failed);
    QVERIFY2(statusText(row).contains(words), qPrintable(statusText(row)));
    QVERIFY(row->controls().retry->isEnabled());
    QVERIFY(!row->controls().openFile->isEnabled());
    const QString finalPath = QDir(env.folder.path()).filePath(u"file"_s);
    QCOMPARE(row->job()->filePath(), finalPath);
    QVERIFY(!QFileInfo::exists(finalPath));
    if (fault == u"redirect to http")
        QCOMPARE(m_server->bytesSent(), int64_t(0));
}

// Connections reset at random places of the body: the file is complete all the same.
void TestCatalogueFaults::resetsGiveTheFile()
{
    const std::string content = dltest::patternBytes(3 * 1024 * 1024, 82);
    m_server->setVersions({content});
    FaultServer::Behaviour b;
    b.etag = "r";
    b.resetsWanted = 6;
    m_server->set(b);
    QVERIFY(m_server->start());

    CatalogueEnv env(entryToml(Entry, m_server->url("/file")));
    DownloadRow *row = pressAndGetRow(env);
    QVERIFY(row);
    QTRY_VERIFY_WITH_TIMEOUT(!row->job()->isActive(), 120000);
    QCOMPARE(row->job()->errorText(), QString());
    QCOMPARE(row->job()->state(), DownloadJob::State::Complete);
    QVERIFY(m_server->resets() >= 1);
    QVERIFY2(readFile(row->job()->filePath()) == toBytes(content), "byte-identical");
    QCOMPARE(QDir(env.folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"file"_s});
}

// The first attempt stops part-way (the program ends); the server's file then changes to
// another of the same size. The retry gives the new file whole, never the old head with the
// new tail, whether or not the server names its versions.
void TestCatalogueFaults::changedFileIsFetchedWhole_data()
{
    QTest::addColumn<QString>("validator");
    QTest::newRow("ETag") << u"etag"_s;
    QTest::newRow("Last-Modified") << u"date"_s;
    QTest::newRow("no validator") << QString();
}

void TestCatalogueFaults::changedFileIsFetchedWhole()
{
    QFETCH(QString, validator);
    const std::string older = dltest::patternBytes(600 * 1024, 83);
    const std::string newer = dltest::patternBytes(600 * 1024, 84);
    constexpr int64_t Held = 118280;
    m_server->setVersions({older});
    FaultServer::Behaviour b;
    if (validator == u"etag")
        b.etag = "c";
    else if (validator == u"date")
        b.lastModified = "Mon, 01 Jun 2026 10:00:00 GMT";
    b.stallAfter = Held;
    m_server->set(b);
    QVERIFY(m_server->start());

    CatalogueEnv env(entryToml(Entry, m_server->url("/file")));
    DownloadRow *row = pressAndGetRow(env);
    QVERIFY(row);
    DownloadJob *job = row->job();
    QTRY_COMPARE_WITH_TIMEOUT(job->bytesDone(), qint64(Held), 30000);
    // What the program's end runs first: the transfer stops, the data stays.
    QVERIFY(runExitRoutines() >= 1);
    QTRY_COMPARE_WITH_TIMEOUT(job->state(), DownloadJob::State::Cancelled, 30000);
    QCOMPARE(QFileInfo(job->filePath() + u".part"_s).size(), qint64(Held));

    m_server->setVersions({newer});
    b.stallAfter = -1;
    if (validator == u"etag")
        b.etag = "c-new";
    else if (validator == u"date")
        b.lastModified = "Tue, 02 Jun 2026 10:00:00 GMT";
    m_server->set(b);
    row->controls().retry->click();
    QTRY_VERIFY_WITH_TIMEOUT(!job->isActive(), 60000);
    QCOMPARE(job->errorText(), QString());
    QCOMPARE(job->state(), DownloadJob::State::Complete);
    QVERIFY2(readFile(job->filePath()) == toBytes(newer), "the new file, whole");
    QCOMPARE(QDir(env.folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"file"_s});
}

int main(int argc, char **argv)
{
    qputenv("LAUNCHER_NO_WEB", "1");
    QApplication app(argc, argv);
    TestCatalogueFaults test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_catalogue_faults.moc"
