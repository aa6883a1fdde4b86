// launcher-publish as a publisher uses it: a key pair, a feed record measured from a
// file or fetched from an address, a signature the launcher accepts and a changed
// byte it refuses, an update manifest; and the whole round trip: publish, sign, serve
// over HTTPS, start the launcher, which then downloads from the published address.

#include "catalogueenv.h"
#include "feedsource.h"
#include "testfiles.h"

#include "catalogue/feed.h"
#include "core/signeddata.h"

#include <QApplication>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

using namespace launcher;
using namespace Qt::StringLiterals;

using launcher::test::readFile;
using launcher::test::writeFile;

namespace {

// What one run of the tool left behind. A code of -1 means it gave no exit status of its own, so a
// check for "!= 0" accepts a crash or a timeout, while "> 0" accepts only a refusal by the tool
// itself.
struct Run
{
    int code = -1;
    QString out;
    QString err;
};

// Runs the built tool with the folder as its working directory, so relative names such as
// catalogue.json and publish.key land in the test's own temporary folder. The call blocks the test
// thread until the tool ends, so a server the tool fetches from must answer on another thread.
Run publish(const QString &folder, const QStringList &args)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral(LAUNCHER_PUBLISH), args);
    Run run;
    // False covers both a failed start and the 60 second limit. The caller then gets code -1 with
    // empty texts, and the QProcess destructor kills a tool that still runs.
    if (!process.waitForFinished(60000))
        return run;
    // After a crash exitCode() means nothing, so the crash is mapped to -1.
    run.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// Lowercase hex, the form in which the feed and the manifest carry their hashes.
QByteArray hexSha256(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

} // namespace

class TestPublish : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void keysAndSignatures();
    void entryFromAddress();
    void refusedUsage_data();
    void refusedUsage();
    void manifest();
    void roundTrip();

private:
    // Held by pointer so that init() can replace both folders; replacing one deletes the old
    // folder with its contents.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QTemporaryDir> m_cache;
};

// Qt Test calls this before each test function and each data row, so no key, feed or cached file
// passes from one to the next.
void TestPublish::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_cache = std::make_unique<QTemporaryDir>();
    // Set for the whole process: the launcher started in roundTrip() sees it, and the tool
    // inherits it as a child process.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(m_cache->path()));
}

// The steps build on each other: the key made first signs the feed that two entry runs have
// filled, and the sequence numbers 1 and 2 count those runs.
void TestPublish::keysAndSignatures()
{
    const QString dir = m_dir->path();
    Run run = publish(dir, {u"keygen"_s});
    QVERIFY2(run.code == 0, qPrintable(run.err));
    const QString key = QDir(dir).filePath(u"publish.key"_s);
    const QFileDevice::Permissions permissions = QFileInfo(key).permissions();
    QVERIFY(permissions.testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    // Nobody but the owner may read the private key. The flags are tested by mask, since Qt can
    // report its separate User flags as well and an exact comparison would then fail.
    QVERIFY(!(permissions & (QFileDevice::ExeOwner | QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                             QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther |
                             QFileDevice::ExeOther)));
    // The .pub file holds text; decoded, an Ed25519 public key is 32 raw bytes. It is kept for the
    // launcher's own check further down.
    const QByteArray publicKey = decodeEd25519PublicKey(QString::fromLatin1(readFile(key + u".pub"_s)));
    QCOMPARE(publicKey.size(), 32);
    // A second keygen never replaces the key.
    const QByteArray pem = readFile(key);
    QVERIFY(publish(dir, {u"keygen"_s}).code != 0);
    QCOMPARE(readFile(key), pem);

    // Size and hash in the record must come from this local file: 5000 bytes of 'S'. The address
    // is only written down beside them.
    QVERIFY(writeFile(QDir(dir).filePath(u"setup.exe"_s), QByteArray(5000, 'S')));
    run = publish(dir, {u"entry"_s, u"迅雷"_s, u"--file"_s, u"setup.exe"_s, u"--address"_s,
                        u"https://files.example.org/cy/setup.exe"_s, u"--version"_s, u"12.1"_s});
    QVERIFY2(run.code == 0, qPrintable(run.err));
    const QString feed = QDir(dir).filePath(u"catalogue.json"_s);
    // Parsing alone needs no signature, so the record can be read before the feed is signed.
    FeedCheck parsed = parseCatalogueFeed(readFile(feed));
    QCOMPARE(parsed.error, FeedError::None);
    QCOMPARE(parsed.feed.sequence, qint64(1));
    const CatalogueRecord record = parsed.feed.records.value(u"迅雷"_s);
    QCOMPARE(record.kind, EntryKind::Download);
    QCOMPARE(record.address, u"https://files.example.org/cy/setup.exe"_s);
    QCOMPARE(record.size, qint64(5000));
    QCOMPARE(record.sha256.toLatin1(), hexSha256(QByteArray(5000, 'S')));
    QCOMPARE(record.version, u"12.1"_s);
    // A page record; every edition raises the sequence.
    run = publish(
        dir, {u"entry"_s, u"暴风影音"_s, u"--kind"_s, u"page"_s, u"--url"_s, u"https://www.example.org/"_s});
    QVERIFY2(run.code == 0, qPrintable(run.err));
    parsed = parseCatalogueFeed(readFile(feed));
    QCOMPARE(parsed.feed.sequence, qint64(2));
    // The second entry run adds to the existing feed: the first record is still there, giving two.
    QCOMPARE(parsed.feed.records.size(), 2);
    QCOMPARE(parsed.feed.records.value(u"暴风影音"_s).kind, EntryKind::Page);

    // Signing has to follow the last entry run, because the signature covers the exact bytes of
    // the feed. It is written beside it as catalogue.json.sig.
    run = publish(dir, {u"sign"_s, u"catalogue.json"_s});
    QVERIFY2(run.code == 0, qPrintable(run.err));
    QCOMPARE(publish(dir, {u"verify"_s, u"catalogue.json"_s}).code, 0);
    // The launcher's own check takes it, and refuses a changed byte as the tool does.
    const QByteArray bytes = readFile(feed);
    const QByteArray signature = readFile(feed + u".sig"_s);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QCOMPARE(checkCatalogueFeed(bytes, signature, publicKey, 0, {}, now).error, FeedError::None);
    QByteArray changed = bytes;
    // The version "12.1" becomes "72.1". The length and the JSON stay valid, so only the signature
    // can give the change away.
    changed[changed.indexOf("12.1")] = '7';
    QCOMPARE(checkCatalogueFeed(changed, signature, publicKey, 0, {}, now).error, FeedError::BadSignature);
    // The signature file is left alone and still belongs to the unchanged bytes.
    QVERIFY(writeFile(feed, changed));
    Run bad = publish(dir, {u"verify"_s, u"catalogue.json"_s});
    QVERIFY(bad.code != 0);
    // A non-zero code could also be a crash, so the message has to name the signature as the
    // reason.
    QVERIFY2(bad.err.contains(u"BAD signature"), qPrintable(bad.err));
}

void TestPublish::entryFromAddress()
{
    LocalServer files;
    // 262161 bytes: the odd 17 at the end would be missing from size and hash if a last, partly
    // filled block were dropped.
    const QByteArray body(256 * 1024 + 17, 'F');
    files.server().Get("/cy/tool.exe", [&](const httplib::Request &, httplib::Response &res) {
        res.set_content(body.constData(), size_t(body.size()), "application/octet-stream");
    });
    files.start();
    const QString url = QString::fromUtf8(files.url("/cy/tool.exe"));
    // With --url and no --file the tool downloads the file to measure it, and --feed puts the
    // record in f.json instead of catalogue.json.
    const Run run =
        publish(m_dir->path(), {u"entry"_s, u"格式工厂"_s, u"--url"_s, url, u"--feed"_s, u"f.json"_s});
    QVERIFY2(run.code == 0, qPrintable(run.err));
    // Progress was shown on the way.
    QVERIFY2(run.err.contains(u"bytes"), qPrintable(run.err));
    const FeedCheck parsed = parseCatalogueFeed(readFile(QDir(m_dir->path()).filePath(u"f.json"_s)));
    QCOMPARE(parsed.error, FeedError::None);
    const CatalogueRecord record = parsed.feed.records.value(u"格式工厂"_s);
    QCOMPARE(record.address, url);
    QCOMPARE(record.size, qint64(body.size()));
    QCOMPARE(record.sha256.toLatin1(), hexSha256(body));

    // An address that fails leaves the feed as it was.
    const QByteArray before = readFile(QDir(m_dir->path()).filePath(u"f.json"_s));
    // The server has no handler for this path and answers 404. The name is one already in the
    // feed, so a careless update would damage a good record; comparing bytes also catches a raised
    // sequence.
    const Run missing =
        publish(m_dir->path(), {u"entry"_s, u"格式工厂"_s, u"--url"_s,
                                QString::fromUtf8(files.url("/none.exe")), u"--feed"_s, u"f.json"_s});
    QVERIFY(missing.code != 0);
    QCOMPARE(readFile(QDir(m_dir->path()).filePath(u"f.json"_s)), before);
}

void TestPublish::refusedUsage_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("no command") << QStringList();
    QTest::newRow("unknown command") << QStringList{u"publish"_s};
    QTest::newRow("file without address") << QStringList{u"entry"_s, u"迅雷"_s, u"--file"_s, u"x"_s};
    QTest::newRow("file and url") << QStringList{u"entry"_s, u"迅雷"_s,  u"--file"_s,
                                                 u"x"_s,     u"--url"_s, u"y"_s};
    QTest::newRow("unknown kind") << QStringList{u"entry"_s, u"迅雷"_s,  u"--kind"_s,
                                                 u"exe"_s,   u"--url"_s, u"y"_s};
    QTest::newRow("sign without key") << QStringList{u"sign"_s, u"nothing.json"_s};
    QTest::newRow("manifest without version")
        << QStringList{u"manifest"_s, u"--url"_s, u"https://x/"_s, u"--file"_s, u"x"_s};
}

void TestPublish::refusedUsage()
{
    QFETCH(QStringList, args);
    const Run run = publish(m_dir->path(), args);
    // Greater than zero, not just non-zero: the tool must end by itself with an error, which rules
    // out the -1 of a crash or timeout.
    QVERIFY(run.code > 0);
    QVERIFY(!run.err.isEmpty());
    // The folder is new for each row, so a feed found here could only come from the refused
    // command.
    QVERIFY(!QFileInfo::exists(QDir(m_dir->path()).filePath(u"catalogue.json"_s)));
}

// Needs no key pair: the manifest is made from the arguments and the measured program file, and is
// written as manifest.json in the working folder.
void TestPublish::manifest()
{
    const QByteArray program(70000, 'P');
    QVERIFY(writeFile(QDir(m_dir->path()).filePath(u"launcher-2.0"_s), program));
    const Run run = publish(m_dir->path(), {u"manifest"_s, u"--version"_s, u"2.0"_s, u"--url"_s,
                                            u"https://downloads.example.org/launcher-2.0"_s, u"--file"_s,
                                            u"launcher-2.0"_s, u"--text"_s, u"修复已知问题"_s});
    QVERIFY2(run.code == 0, qPrintable(run.err));
    const QJsonObject o =
        QJsonDocument::fromJson(readFile(QDir(m_dir->path()).filePath(u"manifest.json"_s))).object();
    QCOMPARE(o.value(u"version").toString(), u"2.0"_s);
    QCOMPARE(o.value(u"url").toString(), u"https://downloads.example.org/launcher-2.0"_s);
    QCOMPARE(o.value(u"text").toString(), u"修复已知问题"_s);
    // JSON numbers are read as doubles, which hold whole numbers exactly up to 2^53, far above the
    // 70000 here.
    QCOMPARE(qint64(o.value(u"size").toDouble()), qint64(program.size()));
    QCOMPARE(o.value(u"sha256").toString().toLatin1(), hexSha256(program));
}

// The order is fixed by what each step needs: the file server's address goes into the feed, the
// finished feed is signed, and the launcher's settings need the feed server's address and the new
// public key.
void TestPublish::roundTrip()
{
    const QString dir = m_dir->path();
    LocalServer files;
    const QByteArray installer(400 * 1024, 'R');
    files.server().Get("/cy/thunder.exe", [&](const httplib::Request &, httplib::Response &res) {
        res.set_content(installer.constData(), size_t(installer.size()), "application/octet-stream");
    });
    files.start();
    QVERIFY(writeFile(QDir(dir).filePath(u"thunder.exe"_s), installer));
    QCOMPARE(publish(dir, {u"keygen"_s}).code, 0);
    QCOMPARE(publish(dir, {u"entry"_s, u"迅雷"_s, u"--file"_s, u"thunder.exe"_s, u"--address"_s,
                           QString::fromUtf8(files.url("/cy/thunder.exe"))})
                 .code,
             0);
    QCOMPARE(publish(dir, {u"sign"_s, u"catalogue.json"_s}).code, 0);

    FeedServer server;
    // The feed is served byte for byte as signed; formatting it anew would break the signature.
    server.set(readFile(QDir(dir).filePath(u"catalogue.json"_s)),
               readFile(QDir(dir).filePath(u"catalogue.json.sig"_s)));
    // ca_file names the fixture authority for the local HTTPS servers. The key text is trimmed
    // because a line break inside a quoted TOML string would make the settings unreadable.
    const QByteArray toml = "[http]\nca_file = \"" LAUNCHER_TEST_FIXTURES
                            "/tls/ca.pem\"\n[catalogue]\nfeed_url = \"" +
                            server.url("/feed.json").toUtf8() + "\"\nfeed_public_key = \"" +
                            readFile(QDir(dir).filePath(u"publish.key.pub"_s)).trimmed() + "\"\n";
    CatalogueEnv env(toml);
    auto *loader = CatalogueFeedLoader::of(*env.app);
    QVERIFY(loader);
    // The wait keeps the event loop running while the feed loads. Being finished does not say the
    // feed was accepted, so the refusal text is compared next.
    QTRY_VERIFY_WITH_TIMEOUT(loader->finished(), 30000);
    QCOMPARE(loader->refusal(), QString());
    env.pages()->setCurrentPage(0);
    // The button is found by the same name the record was published under; that name ties the feed
    // to the catalogue entry.
    QTest::mouseClick(env.entryButton(u"迅雷"), Qt::LeftButton);
    // The vendor's page no longer opens: the published file arrives, checked.
    QVERIFY(env.services->opened.isEmpty());
    DownloadJob *job = env.downloads()->job(u"迅雷"_s);
    QVERIFY(job);
    // A job also stops being active when it fails, so its state is checked separately.
    QTRY_VERIFY_WITH_TIMEOUT(!job->isActive(), 30000);
    QCOMPARE(job->state(), DownloadJob::State::Complete);
    QCOMPARE(QFileInfo(job->filePath()).dir().absolutePath(), QDir(env.folder.path()).absolutePath());
    QVERIFY(readFile(job->filePath()) == installer);
}

int main(int argc, char **argv)
{
    // Set before the application exists, so that whatever reads it later finds it in place. This
    // is why main() is written out instead of using a Qt Test macro.
    qputenv("LAUNCHER_NO_WEB", "1");
    QApplication app(argc, argv);
    TestPublish test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_publish.moc"
