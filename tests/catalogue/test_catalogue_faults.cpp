// Catalogue downloads, started by a click on the entry and followed in the downloads list,
// against a server that misbehaves on purpose (faultserver.h): a failed download leaves no
// file under its final name and its row says why in words; a download that completes, after
// whatever the server did, gives the server's file byte for byte.

#include "../download/faultserver.h"
#include "../download/httpfixture.h" // HttpFixture, patternBytes
#include "catalogueenv.h"

#include "platform/exitroutines.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>

using namespace launcher;
using namespace Qt::StringLiterals;
using dltest::FaultServer;

namespace {

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray toBytes(const std::string &s)
{
    return QByteArray(s.data(), qsizetype(s.size()));
}

QByteArray entryToml(const char *key, const std::string &address)
{
    return QByteArray("[catalogue]\n\"") + key + "\" = \"" + toBytes(address) + "\"\n";
}

const char *const Entry = "微信";

} // namespace

class TestCatalogueFaults : public QObject
{
    Q_OBJECT

private slots:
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
