// Entry records and the signed catalogue feed: which source wins, which feeds are
// refused (and that a refused one changes nothing), and a feed served over HTTPS
// turning a page entry into a checked download, kept for the next, offline start.

#include "catalogueenv.h"
#include "feedsource.h"
#include "testfiles.h"

#include "catalogue/configwarning.h"
#include "catalogue/feed.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QSignalSpy>

using namespace launcher;
using namespace Qt::StringLiterals;

using launcher::test::readFile;

namespace {

// The digest is lower-case hexadecimal, 64 characters long. The same form goes into the feed's
// records and into [catalogue.sha256] of the user's file, so one helper serves both.
QByteArray hexSha256(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// Waits for the feed loader of the env's main window to finish its refresh.
CatalogueFeedLoader *refreshedFeed(CatalogueEnv &env)
{
    // Null has two causes: the program has no loader, or its refresh did not end within 30 s. The
    // tests check the pointer before using it. A refused feed is also a finished refresh, so a
    // returned loader does not mean that the feed was accepted. The wait runs the event loop,
    // which lets the program go on working meanwhile.
    auto *loader = CatalogueFeedLoader::of(*env.app);
    if (!loader)
        return nullptr;
    if (!QTest::qWaitFor([&] { return loader->finished(); }, 30000))
        return nullptr;
    return loader;
}

// The box is looked up by its object name, so null means that nothing was refused aloud. The tests
// use the result both ways: refusals() requires the box, while the accepted feed and the missing
// feed require its absence.
QMessageBox *refusalBox(CatalogueEnv &env)
{
    return env.main()->findChild<QMessageBox *>(u"catalogueFeedRefused"_s);
}

// The built-in address of 迅雷, expected wherever neither feed nor user file sets one. One row of
// records_data() also writes it into the user's file, to show that a user's value wins even when
// it equals the default.
const QString ThunderPage = u"https://www.xunlei.com/"_s;

} // namespace

// QtTest pairs each slot with the slot of the same name ending in _data, and runs the test once
// for every row that one adds. The values a row expects from the feed are tied to the record its
// test builds, so a change in one needs the same change in the other.
class TestCatalogueFeed : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void records_data();
    void records();
    void recordSources_data();
    void recordSources();
    void installKeys_data();
    void installKeys();
    void pressReadsRecordsInForce_data();
    void pressReadsRecordsInForce();
    void feedForm_data();
    void feedForm();
    void refusals_data();
    void refusals();
    void feedTurnsPageIntoDownload();
    void configurationTurnsPageIntoDownload();
    void noFeedConfigured();

private:
    // Kept as a member so that the folder lives for the whole test. Assigning a new one in init()
    // destroys the one before, and QTemporaryDir then deletes its folder with any cached feed in
    // it.
    std::unique_ptr<QTemporaryDir> m_cache;
};

// QtTest calls this before every data row, not just once per test function. Without a new folder
// each time, the sequence number of a feed cached by one row could make the next row's feed look
// like a rollback.
void TestCatalogueFeed::init()
{
    // The user's cache folder of each test is its own.
    m_cache = std::make_unique<QTemporaryDir>();
    // The variable has to be set before a test builds its CatalogueEnv. The check below proves
    // that the program's cache folder follows the new value, so the tests do not write into the
    // real user's cache.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(m_cache->path()));
    QCOMPARE(feedCacheFolder(), QDir(m_cache->path()).filePath(u"launcher"_s));
}

void TestCatalogueFeed::records_data()
{
    // The first three columns are the input: the text of the user's file, whether a feed is in
    // force, and the entry looked up. The others are the record expected from them. A size of -1
    // is expected where no source in force states one.
    QTest::addColumn<QByteArray>("userToml");
    QTest::addColumn<bool>("withFeed");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("download");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("sha256");
    QTest::addColumn<qint64>("size");

    // The feed's address and checksum, and the size 1000 in the rows, repeat the record that
    // records() inserts by hand.
    const QString feedUrl = u"https://files.example.org/cy/thunder.exe"_s;
    const QString feedSha = QString(64, u'a');
    const QString userUrl = u"https://mirror.example.org/thunder.exe"_s;
    const QString userSha = QString(64, u'b');

    QTest::newRow("defaults: a vendor page")
        << QByteArray() << false << u"迅雷"_s << false << ThunderPage << QString() << qint64(-1);
    // The built-in record of an entry the package manifests cover is the imported one.
    const CatalogueRecord weChat = builtInPackageRecords().value(u"微信"_s);
    // The expected values for 微信 come from the built-in table, so the rows follow it when it
    // changes. They need an address and a checksum there: a failed check leaves this function at
    // once, and the rows below are not added.
    QVERIFY(!weChat.address.isEmpty() && !weChat.sha256.isEmpty());
    QTest::newRow("defaults: a vendor file, checked")
        << QByteArray() << false << u"微信"_s << true << weChat.address << weChat.sha256 << qint64(-1);
    QTest::newRow("feed over defaults")
        << QByteArray() << true << u"迅雷"_s << true << feedUrl << feedSha << qint64(1000);
    // The feed of this test holds a record for 迅雷 alone, so 暴风影音 falls back to its built-in page
    // even though a feed is in force.
    QTest::newRow("feed leaves other entries") << QByteArray() << true << u"暴风影音"_s << false
                                               << u"https://www.baofeng.com/"_s << QString() << qint64(-1);
    // A checksum and a size describe one particular file. With the user's address the feed's size
    // 1000 becomes -1 and its checksum empty; kept, they would fail a good file from the mirror.
    // The kind stays the feed's, so the entry still downloads.
    QTest::newRow("user address over feed: its promises go")
        << QByteArray("[catalogue]\n\"迅雷\" = \"" + userUrl.toUtf8() + "\"\n") << true << u"迅雷"_s << true
        << userUrl << QString() << qint64(-1);
    // The user's own checksum belongs to the user's address and is kept. The size is still -1,
    // because the user states none and the feed's went with its address.
    QTest::newRow("user address and checksum over feed")
        << QByteArray("[catalogue]\n\"迅雷\" = \"" + userUrl.toUtf8() +
                      "\"\n[catalogue.sha256]\n\"迅雷\" = \"" + userSha.toUtf8() + "\"\n")
        << true << u"迅雷"_s << true << userUrl << userSha << qint64(-1);
    // The address alone would not bring the page back: the kind would stay the feed's, which is a
    // download. Hence the second table with the kind "page".
    QTest::newRow("user pins the built-in address over feed")
        << QByteArray("[catalogue]\n\"迅雷\" = \"" + ThunderPage.toUtf8() +
                      "\"\n[catalogue.kind]\n\"迅雷\" = \"page\"\n")
        << true << u"迅雷"_s << false << ThunderPage << QString() << qint64(-1);
    // The kind decides only whether a press downloads. Address, checksum and size stay the feed's,
    // although a page makes no use of the last two.
    QTest::newRow("user kind over feed") << QByteArray("[catalogue.kind]\n\"迅雷\" = \"page\"\n") << true
                                         << u"迅雷"_s << false << feedUrl << feedSha << qint64(1000);
    QTest::newRow("user size over feed") << QByteArray("[catalogue.size]\n\"迅雷\" = 77\n") << true
                                         << u"迅雷"_s << true << feedUrl << feedSha << qint64(77);
    // The kind is not worked out from the address: 迅雷 is a page by default, and an address ending
    // in .exe does not change that. The user's file has to say "download" itself.
    QTest::newRow("user file alone makes a download")
        << QByteArray("[catalogue]\n\"迅雷\" = \"" + userUrl.toUtf8() +
                      "\"\n[catalogue.kind]\n\"迅雷\" = \"download\"\n[catalogue.size]\n\"迅雷\" = 10\n")
        << false << u"迅雷"_s << true << userUrl << QString() << qint64(10);
    QTest::newRow("user file alone makes a page")
        << QByteArray("[catalogue.kind]\n\"微信\" = \"page\"\n") << false << u"微信"_s << false
        << weChat.address << weChat.sha256 << qint64(-1);
    // 谷歌浏览器 is a download by default, so a file that sets just its address still gives a download.
    // No checksum is expected, because none is given for the new address.
    QTest::newRow("earlier form: an address alone keeps the kind")
        << QByteArray("[catalogue]\n\"谷歌浏览器\" = \"" + userUrl.toUtf8() + "\"\n") << false
        << u"谷歌浏览器"_s << true << userUrl << QString() << qint64(-1);
    // The value "exe" is passed over and the default kind stays. It is no parse error either,
    // since records() requires an empty error list for every row.
    QTest::newRow("an unknown kind is no kind")
        << QByteArray("[catalogue.kind]\n\"迅雷\" = \"exe\"\n") << false << u"迅雷"_s << false << ThunderPage
        << QString() << qint64(-1);
    // In the user's file the dots of an entry's name are written as underscores: the key 3_9_x防撤
    // sets the entry 3.9.x防撤. The lookup by name uses the form with dots.
    QTest::newRow("the designed web page can download")
        << QByteArray("[catalogue]\n\"3_9_x防撤\" = \"" + userUrl.toUtf8() +
                      "\"\n[catalogue.kind]\n\"3_9_x防撤\" = \"download\"\n")
        << false << u"3.9.x防撤"_s << true << userUrl << QString() << qint64(-1);
}

void TestCatalogueFeed::records()
{
    QFETCH(QByteArray, userToml);
    QFETCH(bool, withFeed);
    QFETCH(QString, entry);
    QFETCH(bool, download);
    QFETCH(QString, address);
    QFETCH(QString, sha256);
    QFETCH(qint64, size);
    QStringList errors;
    const Config config = Config::fromText(userToml, u"test"_s, &errors);
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
    CatalogueFeedRecords feed;
    // The members are kind, address, checksum, size and version, in that order. No sources are
    // given because this test compares values only; recordSources() sets them for its own feed.
    feed.insert(u"迅雷"_s, {EntryKind::Download, u"https://files.example.org/cy/thunder.exe"_s,
                            QString(64, u'a'), 1000, u"12.1"_s});
    const CatalogueEntry *e = findCatalogueEntry(entry);
    QVERIFY(e);
    // A null pointer stands for having no feed at all, which is how the rows without one are
    // resolved.
    const CatalogueRecord record = catalogueRecord(config, *e, withFeed ? &feed : nullptr);
    QCOMPARE(record.kind == EntryKind::Download, download);
    QCOMPARE(record.address, address);
    // A null and an empty QString compare equal, so QString() in a row matches either.
    QCOMPARE(record.sha256, sha256);
    QCOMPARE(record.size, size);
}

void TestCatalogueFeed::recordSources_data()
{
    // Which source each value of 迅雷's record comes from: the defaults make it a page,
    // the feed a checked download, the user's file may set any value over both.
    QTest::addColumn<QByteArray>("userToml");
    // The five int columns hold the expected RecordSource of each value. They are independent of
    // each other, since one record can mix values from several sources.
    QTest::addColumn<bool>("withFeed");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("sha256");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("version");
    const int def = int(RecordSource::Default);
    const int feed = int(RecordSource::Feed);
    const int user = int(RecordSource::UserFile);
    const QByteArray userSha = QByteArray(64, 'b');

    QTest::newRow("defaults alone") << QByteArray() << false << def << def << def << def << def;
    QTest::newRow("feed over defaults") << QByteArray() << true << feed << feed << feed << feed << feed;
    // Checksum, size and version count as the user's although the file sets none of them: they go
    // with the address, and their source says who made them empty. The kind does not depend on the
    // address and stays the feed's.
    QTest::newRow("user address over feed takes the promises with it")
        << QByteArray("[catalogue]\n\"迅雷\" = \"https://mirror.example.org/t.exe\"\n") << true << feed
        << user << user << user << user;
    // The address equals the built-in one, yet its source is the user's file. The source records
    // who set the value and is not found by comparing it with the default.
    QTest::newRow("user pins the built-in address over feed")
        << QByteArray("[catalogue]\n\"迅雷\" = \"https://www.xunlei.com/\"\n") << true << feed << user << user
        << user << user;
    QTest::newRow("user kind over feed") << QByteArray("[catalogue.kind]\n\"迅雷\" = \"page\"\n") << true
                                         << user << feed << feed << feed << feed;
    QTest::newRow("user kind over defaults") << QByteArray("[catalogue.kind]\n\"迅雷\" = \"download\"\n")
                                             << false << user << def << def << def << def;
    // A value that is not understood is treated as absent, so the next source down decides. Here
    // that is the feed; with no feed it would be the default.
    QTest::newRow("an unknown user kind leaves the feed's")
        << QByteArray("[catalogue.kind]\n\"迅雷\" = \"exe\"\n") << true << feed << feed << feed << feed
        << feed;
    QTest::newRow("user checksum over feed")
        << QByteArray("[catalogue.sha256]\n\"迅雷\" = \"" + userSha + "\"\n") << true << feed << feed << user
        << feed << feed;
    // "abc" has 3 characters where a SHA-256 has 64 hexadecimal digits. It is passed over and the
    // feed's checksum stays in force, so a mistyped line does not switch the check off.
    QTest::newRow("a user checksum that is none leaves the feed's")
        << QByteArray("[catalogue.sha256]\n\"迅雷\" = \"abc\"\n") << true << feed << feed << feed << feed
        << feed;
    QTest::newRow("user size and version over feed")
        << QByteArray("[catalogue.size]\n\"迅雷\" = 77\n[catalogue.version]\n\"迅雷\" = \"13\"\n") << true
        << feed << feed << feed << user << user;
    QTest::newRow("user address and checksum over feed")
        << QByteArray("[catalogue]\n\"迅雷\" = "
                      "\"https://mirror.example.org/t.exe\"\n[catalogue.sha256]\n\"迅雷\" = \"" +
                      userSha + "\"\n")
        << true << feed << user << user << user << user;
}

void TestCatalogueFeed::recordSources()
{
    QFETCH(QByteArray, userToml);
    QFETCH(bool, withFeed);
    QFETCH(int, kind);
    QFETCH(int, address);
    QFETCH(int, sha256);
    QFETCH(int, size);
    QFETCH(int, version);
    QStringList errors;
    const Config config = Config::fromText(userToml, u"test"_s, &errors);
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
    CatalogueFeedRecords feed;
    // The sources are set by hand here because this feed does not pass through
    // parseCatalogueFeed(). The expected columns with the feed as source rest on this mark.
    feed.insert(u"迅雷"_s,
                {EntryKind::Download, u"https://files.example.org/cy/thunder.exe"_s, QString(64, u'a'), 1000,
                 u"12.1"_s, CatalogueRecord::Sources::all(RecordSource::Feed)});
    // The whole table, resolved once, as a press reads it.
    const CatalogueRecords records(config, withFeed ? &feed : nullptr);
    const CatalogueEntry *thunder = findCatalogueEntry(u"迅雷");
    QVERIFY(thunder);
    const CatalogueRecord &record = records.of(*thunder);
    QCOMPARE(int(record.from.kind), kind);
    QCOMPARE(int(record.from.address), address);
    QCOMPARE(int(record.from.sha256), sha256);
    QCOMPARE(int(record.from.size), size);
    QCOMPARE(int(record.from.version), version);
    // A value is the feed's exactly where its source is.
    QCOMPARE(record.address == feed.value(u"迅雷"_s).address, address == int(RecordSource::Feed));
    // This works because no row gives the user's file a value equal to the feed's: the user's
    // checksum is 64 times b against the feed's a, and the user's size is 77 against 1000. A new
    // row that repeats a feed value would fail here.
    QCOMPARE(record.sha256 == QString(64, u'a'), sha256 == int(RecordSource::Feed));
    QCOMPARE(record.size == 1000, size == int(RecordSource::Feed));
    // Every entry finds its own record in the table, a copy of an entry as well.
    for (const CatalogueEntry &e : catalogueEntries()) {
        const CatalogueRecord own = catalogueRecord(config, e, withFeed ? &feed : nullptr);
        // The copy lies at another place in memory, so the table has to find its record by what
        // the entry holds and not by the entry's address.
        const CatalogueEntry copy = e;
        for (const CatalogueRecord *found : {&records.of(e), &records.of(copy)}) {
            QCOMPARE(found->address, own.address);
            QCOMPARE(found->kind, own.kind);
            QCOMPARE(found->sha256, own.sha256);
            QCOMPARE(found->size, own.size);
            QVERIFY(found->from == own.from);
        }
    }
}

void TestCatalogueFeed::installKeys_data()
{
    // How an entry's file installs and its vendor's page, from each source.
    QTest::addColumn<QByteArray>("userToml");
    QTest::addColumn<bool>("withFeed");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("installerType");
    QTest::addColumn<QString>("silent");
    QTest::addColumn<QString>("scope");
    QTest::addColumn<QString>("productCode");
    QTest::addColumn<QString>("page");
    // There are two source columns because the install keys share one source, while the page has
    // its own and can come from elsewhere.
    QTest::addColumn<int>("installFrom");
    QTest::addColumn<int>("pageFrom");
    const int def = int(RecordSource::Default);
    const int feed = int(RecordSource::Feed);
    const int user = int(RecordSource::UserFile);
    const QString feedPage = u"https://www.xunlei.com/"_s;

    // Unlike the rows of records_data(), this one writes out the built-in values. An import that
    // changes how 微信 installs has to change this row as well.
    QTest::newRow("built in: the record imported from the package manifests")
        << QByteArray() << false << u"微信"_s << u"nullsoft"_s << u"/S"_s << u"machine"_s << u"Weixin"_s
        << u"https://pc.weixin.qq.com/"_s << def << def;
    QTest::newRow("built in: a page entry says nothing of installing")
        << QByteArray() << false << u"迅雷"_s << QString() << QString() << QString() << QString() << QString()
        << def << def;
    QTest::newRow("feed") << QByteArray() << true << u"迅雷"_s << u"inno"_s << u"/VERYSILENT"_s << u"user"_s
                          << u"Thunder_is1"_s << feedPage << feed << feed;
    // The keys are merged one by one: only silent changes to /SILENT, and type, scope and product
    // code stay the feed's. The shared source becomes the user's as soon as one of the keys is the
    // user's.
    QTest::newRow("user's switches over the feed's, key by key")
        << QByteArray("[catalogue.silent]\n\"迅雷\" = \"/SILENT\"\n") << true << u"迅雷"_s << u"inno"_s
        << u"/SILENT"_s << u"user"_s << u"Thunder_is1"_s << feedPage << user << feed;
    // "everyone" is no known scope and counts as not set. The feed's scope stays, and since
    // nothing was taken from the user's file the source stays the feed's too.
    QTest::newRow("a user scope it does not know leaves the feed's")
        << QByteArray("[catalogue.scope]\n\"迅雷\" = \"everyone\"\n") << true << u"迅雷"_s << u"inno"_s
        << u"/VERYSILENT"_s << u"user"_s << u"Thunder_is1"_s << feedPage << feed << feed;
    // Switches and product code belong to the feed's installer and could be wrong for the file at
    // the new address, so they are emptied, with the user's file as their source. The page is the
    // vendor's whichever file is downloaded, and stays the feed's.
    QTest::newRow("user address drops how the other file installs, keeps the page")
        << QByteArray("[catalogue]\n\"迅雷\" = \"https://mirror.example.org/t.exe\"\n") << true << u"迅雷"_s
        << QString() << QString() << QString() << QString() << feedPage << user << feed;
    // The type is written "MSI" and expected as "msi". Silent and scope stay empty and are not
    // filled from the feed, since the feed's /VERYSILENT was meant for another installer.
    QTest::newRow("user address with its own install keys")
        << QByteArray("[catalogue]\n\"迅雷\" = \"https://mirror.example.org/t.msi\"\n"
                      "[catalogue.installer_type]\n\"迅雷\" = \"MSI\"\n[catalogue.product_code]\n"
                      "\"迅雷\" = \"{11111111-2222-3333-4444-555555555555}\"\n")
        << true << u"迅雷"_s << u"msi"_s << QString() << QString()
        << u"{11111111-2222-3333-4444-555555555555}"_s << feedPage << user << feed;
    QTest::newRow("user page over the feed's")
        << QByteArray("[catalogue.page]\n\"迅雷\" = \"https://dl.xunlei.com/\"\n") << true << u"迅雷"_s
        << u"inno"_s << u"/VERYSILENT"_s << u"user"_s << u"Thunder_is1"_s << u"https://dl.xunlei.com/"_s
        << feed << user;
    // A page has to be a web address, so the ftp one is passed over and the feed's page stays,
    // with the feed as its source.
    QTest::newRow("a user page that is no web address leaves the feed's")
        << QByteArray("[catalogue.page]\n\"迅雷\" = \"ftp://x.example/\"\n") << true << u"迅雷"_s << u"inno"_s
        << u"/VERYSILENT"_s << u"user"_s << u"Thunder_is1"_s << feedPage << feed << feed;
}

void TestCatalogueFeed::installKeys()
{
    QFETCH(QByteArray, userToml);
    QFETCH(bool, withFeed);
    QFETCH(QString, entry);
    QFETCH(QString, installerType);
    QFETCH(QString, silent);
    QFETCH(QString, scope);
    QFETCH(QString, productCode);
    QFETCH(QString, page);
    QFETCH(int, installFrom);
    QFETCH(int, pageFrom);
    QStringList errors;
    const Config config = Config::fromText(userToml, u"test"_s, &errors);
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
    // The user's keys are settings the program knows.
    const QStringList unknown = config.unknownKeys(isUnlistedSetting);
    // A key the program does not know would be reported here, so a new [catalogue.…] table used in
    // a row must also be known to isUnlistedSetting.
    QVERIFY2(unknown.isEmpty(), qPrintable(unknown.join(u'\n')));
    // The feed's record read from its JSON, as the program reads it.
    const FeedCheck check = parseCatalogueFeed(
        feedJson(1, "\"迅雷\": {\"kind\": \"download\", \"url\": \"https://files.example.org/t.exe\", "
                    "\"installer_type\": \"Inno\", \"silent\": \" /VERYSILENT \", \"scope\": \"user\", "
                    "\"product_code\": \"Thunder_is1\", \"page\": \"https://www.xunlei.com/\"}"));
    // The feed says "Inno" and pads " /VERYSILENT " with blanks, while the rows expect inno and
    // /VERYSILENT. This also checks that letter case and outer blanks are evened out on the way
    // into the record.
    QCOMPARE(check.error, FeedError::None);
    const CatalogueEntry *e = findCatalogueEntry(entry);
    QVERIFY(e);
    const CatalogueRecord record = catalogueRecord(config, *e, withFeed ? &check.feed.records : nullptr);
    QCOMPARE(record.install.installerType, installerType);
    QCOMPARE(record.install.silent, silent);
    QCOMPARE(record.install.scope, scope);
    QCOMPARE(record.install.productCode, productCode);
    QCOMPARE(record.page, page);
    QCOMPARE(int(record.from.install), installFrom);
    QCOMPARE(int(record.from.page), pageFrom);
}

void TestCatalogueFeed::pressReadsRecordsInForce_data()
{
    QTest::addColumn<QByteArray>("userToml");
    QTest::addColumn<int>("promiseSource");
    QTest::newRow("the feed's checksum") << QByteArray() << int(PromiseSource::CatalogueFeed);
    // The user's checksum, the same as the feed's, is still the user's.
    QTest::newRow("the user's checksum")
        << QByteArray("[catalogue.sha256]\n\"迅雷\" = \"@\"\n") << int(PromiseSource::Configuration);
}

// A press must use the records resolved when the feed was accepted. The test follows them from the
// configuration's record, through the feed's, to the job that the press starts, and counts how
// often they were resolved.
void TestCatalogueFeed::pressReadsRecordsInForce()
{
    QFETCH(QByteArray, userToml);
    QFETCH(int, promiseSource);
    FeedKey key;
    FeedServer server;
    LocalServer files;
    const QByteArray installer(100 * 1024, 'R');
    files.server().Get("/cy/thunder.exe", [&](const httplib::Request &, httplib::Response &res) {
        res.set_content(installer.constData(), size_t(installer.size()), "application/octet-stream");
    });
    files.start();
    const QString fileUrl = QString::fromUtf8(files.url("/cy/thunder.exe"));
    // The record holds the address, checksum and size of the file really served, so the file
    // server has to be running and the installer made before the feed is written.
    const QByteArray feed = feedJson(
        4, "\"迅雷\": " + feedRecord(u"download"_s, fileUrl, hexSha256(installer), installer.size()));
    // The signature is made over exactly these bytes. Any change to the feed has to come before
    // the signing, or the program refuses it.
    server.set(feed, key.sign(feed));
    // The "@" in the row stands for the checksum, which is not known until the installer exists.
    // The row with an empty user file holds no "@" and stays empty.
    userToml.replace("@", hexSha256(installer));

    CatalogueEnv env(feedToml(server, key) + userToml);
    auto *loader = CatalogueFeedLoader::of(*env.app);
    QVERIFY(loader);
    // The spy has to be in place before refreshedFeed() runs the event loop; connected later, it
    // could miss the one signal that is counted below.
    QSignalSpy resolved(loader, &CatalogueFeedLoader::entryRecordsChanged);
    const CatalogueEntry *thunder = findCatalogueEntry(u"迅雷");
    QVERIFY(thunder);
    // The feed is read once the window has painted: until then the configuration's
    // records are in force.
    QVERIFY(!loader->finished());
    QCOMPARE(loader->entryRecords().of(*thunder).address, ThunderPage);
    QCOMPARE(loader->entryRecords().of(*thunder).from.address, RecordSource::Default);
    QVERIFY(refreshedFeed(env));
    // Resolved again once, when the feed was accepted; a press reads what that gave.
    QCOMPARE(resolved.count(), 1);
    const CatalogueRecord &record = loader->entryRecords().of(*thunder);
    QCOMPARE(record.address, fileUrl);
    QCOMPARE(record.from.address, RecordSource::Feed);
    env.pages()->setCurrentPage(0);
    QTest::mouseClick(env.entryButton(u"迅雷"_s), Qt::LeftButton);
    // An entry that is still a page would have its address recorded here. An empty list shows that
    // the press took the feed's record and opened no page.
    QVERIFY(env.services->opened.isEmpty());
    DownloadJob *job = env.downloads()->job(u"迅雷"_s);
    QVERIFY(job);
    QCOMPARE(job->address(), fileUrl);
    // Both rows end with the same checksum, so its value cannot show whose it was. Only the source
    // kept with the job tells them apart.
    QCOMPARE(int(job->saved().sha256Source), promiseSource);
    QTRY_VERIFY_WITH_TIMEOUT(!job->isActive(), 30000);
    QCOMPARE(job->state(), DownloadJob::State::Complete);
    // Still one: neither the press nor the finished download resolved the records again.
    QCOMPARE(resolved.count(), 1);
}

void TestCatalogueFeed::feedForm_data()
{
    QTest::addColumn<QByteArray>("feed");
    QTest::addColumn<bool>("valid");
    // A record of kind and url alone. Checksum, size and version may be absent; a member that is
    // present has to have the right type.
    const QByteArray ok = feedRecord(u"download"_s, u"https://x.example/a.exe"_s);
    QTest::newRow("smallest") << feedJson(1, QByteArray()) << true;
    QTest::newRow("record with all members")
        << feedJson(
               2, "\"迅雷\": {\"kind\": \"download\", \"url\": \"https://x.example/a.exe\", \"sha256\": \"" +
                      QByteArray(64, 'C') + "\", \"size\": 5, \"version\": \"1\"}")
        << true;
    // A name that is not in the catalogue does not refuse the feed, so the records beside it stay
    // usable.
    QTest::newRow("unknown entry is no error") << feedJson(3, "\"无此项\": " + ok) << true;
    QTest::newRow("expiry with zone") << feedJson(3, "", ", \"expires\": \"2999-01-01T00:00:00Z\"") << true;
    // Without a zone the time would mean another moment on each computer, so such an expiry makes
    // the feed malformed and is not read as local time.
    QTest::newRow("expiry without zone")
        << feedJson(3, "", ", \"expires\": \"2999-01-01T00:00:00\"") << false;
    QTest::newRow("not JSON") << QByteArray("{\"sequence\": 1,") << false;
    QTest::newRow("an array") << QByteArray("[1]") << false;
    QTest::newRow("no sequence") << QByteArray("{\"entries\": {}}") << false;
    // The sequence has to be a whole number from 1 up. This row and the next two try the text "4",
    // then 0, then 1.5, and each refuses the feed.
    QTest::newRow("sequence as text") << QByteArray("{\"sequence\": \"4\", \"entries\": {}}") << false;
    QTest::newRow("sequence zero") << feedJson(0, QByteArray()) << false;
    QTest::newRow("sequence with a fraction") << QByteArray("{\"sequence\": 1.5, \"entries\": {}}") << false;
    QTest::newRow("entries as a list") << QByteArray("{\"sequence\": 1, \"entries\": []}") << false;
    // One bad record refuses the whole feed; it is not skipped while the others are used. This
    // holds for all the broken records below.
    QTest::newRow("record as text") << feedJson(1, "\"迅雷\": \"https://x.example/a.exe\"") << false;
    QTest::newRow("kind unknown") << feedJson(1,
                                              "\"迅雷\": " + feedRecord(u"exe"_s, u"https://x.example/a"_s))
                                  << false;
    QTest::newRow("no url") << feedJson(1, "\"迅雷\": {\"kind\": \"page\"}") << false;
    QTest::newRow("url as number") << feedJson(1, "\"迅雷\": {\"kind\": \"page\", \"url\": 5}") << false;
    QTest::newRow("url of another scheme")
        << feedJson(1, "\"迅雷\": " + feedRecord(u"page"_s, u"file:///etc/passwd"_s)) << false;
    QTest::newRow("size as text")
        << feedJson(1,
                    "\"迅雷\": {\"kind\": \"download\", \"url\": \"https://x.example/a\", \"size\": \"5\"}")
        << false;
    QTest::newRow("negative size")
        << feedJson(1, "\"迅雷\": {\"kind\": \"download\", \"url\": \"https://x.example/a\", \"size\": -5}")
        << false;
    // A feed is held to a stricter rule than the user's file: there a checksum of the wrong length
    // is passed over, here it refuses the feed.
    QTest::newRow("short checksum")
        << feedJson(
               1, "\"迅雷\": {\"kind\": \"download\", \"url\": \"https://x.example/a\", \"sha256\": \"ab\"}")
        << false;
    QTest::newRow("record with how its file installs")
        << feedJson(1, "\"迅雷\": {\"kind\": \"download\", \"url\": \"https://x.example/a.exe\", "
                       "\"installer_type\": \"nullsoft\", \"silent\": \"/S\", \"scope\": \"user\", "
                       "\"architecture\": \"x64\", \"product_code\": \"迅雷\", \"display_name\": \"迅雷\", "
                       "\"page\": \"https://www.xunlei.com/\"}")
        << true;
    // A newer publisher may name kinds this program does not know yet: left unused.
    QTest::newRow("an installer type it does not know")
        << feedJson(1, "\"迅雷\": {\"kind\": \"download\", \"url\": \"https://x.example/a\", "
                       "\"installer_type\": \"msix\", \"scope\": \"everyone\"}")
        << true;
    QTest::newRow("a page of another scheme")
        << feedJson(1, "\"迅雷\": {\"kind\": \"page\", \"url\": \"https://x.example/\", \"page\": "
                       "\"file:///etc/passwd\"}")
        << true;
    // A value of the right type that is not known is tolerated, as with "msix" above. A value of
    // the wrong type, here a list where text belongs, refuses the feed.
    QTest::newRow("silent as a list")
        << feedJson(
               1,
               "\"迅雷\": {\"kind\": \"download\", \"url\": \"https://x.example/a\", \"silent\": [\"/S\"]}")
        << false;
    QTest::newRow("product code as number")
        << feedJson(
               1, "\"迅雷\": {\"kind\": \"download\", \"url\": \"https://x.example/a\", \"product_code\": 7}")
        << false;
    QTest::newRow("page as object")
        << feedJson(1, "\"迅雷\": {\"kind\": \"page\", \"url\": \"https://x.example/\", \"page\": {}}")
        << false;
    // The new keys change nothing of the old rules.
    QTest::newRow("install keys do not stand for a url")
        << feedJson(
               1, "\"迅雷\": {\"kind\": \"download\", \"page\": \"https://x.example/\", \"silent\": \"/S\"}")
        << false;
    QTest::newRow("install keys do not save a short checksum")
        << feedJson(
               1, "\"迅雷\": {\"kind\": \"download\", \"url\": \"https://x.example/a\", \"sha256\": \"ab\", "
                  "\"installer_type\": \"inno\"}")
        << false;
    QTest::newRow("version as number")
        << feedJson(1, "\"迅雷\": {\"kind\": \"download\", \"url\": \"https://x.example/a\", \"version\": 2}")
        << false;
}

void TestCatalogueFeed::feedForm()
{
    QFETCH(QByteArray, feed);
    QFETCH(bool, valid);
    // Only accepted or not is compared here. Which error a refused feed gives is checked in
    // refusals().
    QCOMPARE(parseCatalogueFeed(feed).error == FeedError::None, valid);
}

void TestCatalogueFeed::refusals_data()
{
    // A feed of sequence 5 was accepted before; the server now offers another.
    QTest::addColumn<QString>("offer");
    QTest::addColumn<int>("error");
    // A missing signature and one that cannot be decoded give the same error. BadSignature is kept
    // for one that can be read but does not fit the bytes or the key.
    QTest::newRow("unsigned") << u"unsigned"_s << int(FeedError::Unsigned);
    QTest::newRow("signature not base64") << u"garbled signature"_s << int(FeedError::Unsigned);
    QTest::newRow("tampered byte") << u"tampered"_s << int(FeedError::BadSignature);
    QTest::newRow("other key") << u"other key"_s << int(FeedError::BadSignature);
    QTest::newRow("lower sequence") << u"lower"_s << int(FeedError::Rollback);
    // A feed with the accepted number 5 but other content counts as a rollback, so a publisher has
    // to raise the sequence with every change.
    QTest::newRow("same sequence, other records") << u"same sequence"_s << int(FeedError::Rollback);
    QTest::newRow("expired") << u"expired"_s << int(FeedError::Expired);
    QTest::newRow("malformed JSON") << u"malformed"_s << int(FeedError::Malformed);
    QTest::newRow("wrong types") << u"wrong types"_s << int(FeedError::Malformed);
}

void TestCatalogueFeed::refusals()
{
    QFETCH(QString, offer);
    QFETCH(int, error);
    FeedKey key;
    FeedKey other;
    FeedServer server;
    const QString acceptedPage = u"https://www.example.org/thunder-accepted"_s;
    const QByteArray accepted = feedJson(5, "\"迅雷\": " + feedRecord(u"page"_s, acceptedPage));
    // The accepted feed goes straight into the cache before the program starts, signed with the
    // key the program is configured with. The program then starts with sequence 5 in force,
    // without an earlier run.
    QVERIFY(writeFeedCache(feedCacheFolder(), {accepted, key.sign(accepted), {}, {}}));
    const QByteArray cacheBefore = readFile(QDir(feedCacheFolder()).filePath(u"catalogue-feed.json"_s));
    QVERIFY(!cacheBefore.isEmpty());

    const QByteArray newer =
        feedJson(6, "\"迅雷\": " + feedRecord(u"page"_s, u"https://www.example.org/new"_s));
    // The starting point is a feed that would be accepted: sequence 6, signed with the right key.
    // Each branch below spoils one thing, so the error can be put down to that alone.
    QByteArray bytes = newer;
    QByteArray signature = key.sign(newer);
    if (offer == u"unsigned") {
        signature = QByteArray();
    } else if (offer == u"garbled signature") {
        signature = "not base64 at all!";
    } else if (offer == u"tampered") {
        // One letter changes and the signature stays that of the unchanged bytes. The feed is
        // still well-formed JSON, so only the signature check can catch it. Writing to bytes
        // detaches it from newer, which keeps its text.
        bytes[bytes.indexOf("new")] = 'N';
    } else if (offer == u"other key") {
        signature = other.sign(newer);
    } else if (offer == u"lower") {
        bytes = feedJson(4, "\"迅雷\": " + feedRecord(u"page"_s, u"https://www.example.org/old"_s));
        signature = key.sign(bytes);
    } else if (offer == u"same sequence") {
        bytes = feedJson(5, "\"迅雷\": " + feedRecord(u"page"_s, u"https://www.example.org/other"_s));
        signature = key.sign(bytes);
    } else if (offer == u"expired") {
        // The sequence 7 is above 5 and the signature is right, which leaves the past expiry as
        // the only reason to refuse.
        bytes = feedJson(7, "\"迅雷\": " + feedRecord(u"page"_s, u"https://www.example.org/late"_s),
                         ", \"expires\": \"2001-01-01T00:00:00Z\"");
        signature = key.sign(bytes);
    } else if (offer == u"malformed") {
        // The broken text is signed with the right key, so the refusal comes from reading the JSON
        // and not from the signature. The same goes for the wrong types below.
        bytes = "{\"sequence\": 8, \"entries\": {";
        signature = key.sign(bytes);
    } else if (offer == u"wrong types") {
        bytes = "{\"sequence\": 9, \"entries\": {\"迅雷\": {\"kind\": \"page\", \"url\": [\"https://x\"]}}}";
        signature = key.sign(bytes);
    }
    server.set(bytes, signature);

    CatalogueEnv env(feedToml(server, key));
    CatalogueFeedLoader *loader = refreshedFeed(env);
    QVERIFY(loader);
    QCOMPARE(loader->refusal(), feedErrorText(FeedError(error)));
    // Said in the program, over the main window, without blocking it.
    QMessageBox *box = refusalBox(env);
    QVERIFY(box);
    QVERIFY(box->isVisible());
    QVERIFY(!box->isModal());
    QVERIFY2(box->text().contains(feedErrorText(FeedError(error))), qPrintable(box->text()));
    // The feed accepted before stays in force, and in the cache as it was.
    QCOMPARE(loader->sequence(), qint64(5));
    // The comparison is byte for byte: a refused feed may not even rewrite the cache with the same
    // records.
    QCOMPARE(readFile(QDir(feedCacheFolder()).filePath(u"catalogue-feed.json"_s)), cacheBefore);
    env.pages()->setCurrentPage(0);
    QTest::mouseClick(env.entryButton(u"迅雷"_s), Qt::LeftButton);
    // The press comes after the refusal and with the box still open. Exactly one page is opened,
    // that of sequence 5, and none from the refused feed.
    QCOMPARE(env.services->opened, QStringList{acceptedPage});
}

// Three starts of the program share one cache folder, since init() runs once before them: the
// first fetches the feed, the second asks whether it changed, and the third cannot reach the
// server.
void TestCatalogueFeed::feedTurnsPageIntoDownload()
{
    FeedKey key;
    FeedServer server;
    LocalServer files;
    const QByteArray installer(300 * 1024, 'T');
    files.server().Get("/cy/thunder-setup.exe", [&](const httplib::Request &, httplib::Response &res) {
        res.set_content(installer.constData(), size_t(installer.size()), "application/octet-stream");
    });
    files.start();
    const QString fileUrl = QString::fromUtf8(files.url("/cy/thunder-setup.exe"));
    const QByteArray feed = feedJson(
        3, "\"迅雷\": " + feedRecord(u"download"_s, fileUrl, hexSha256(installer), installer.size()));
    server.set(feed, key.sign(feed));

    {
        // The inner block ends this run of the program before the next one starts, so what the
        // second run knows of the feed comes from the cache folder.
        CatalogueEnv env(feedToml(server, key));
        CatalogueFeedLoader *loader = refreshedFeed(env);
        QVERIFY(loader);
        QCOMPARE(loader->refusal(), QString());
        QVERIFY(!refusalBox(env));
        QCOMPARE(loader->sequence(), qint64(3));
        env.pages()->setCurrentPage(0);
        QTest::mouseClick(env.entryButton(u"迅雷"_s), Qt::LeftButton);
        QVERIFY(env.services->opened.isEmpty());
        DownloadJob *job = env.downloads()->job(u"迅雷"_s);
        QVERIFY(job);
        QTRY_VERIFY_WITH_TIMEOUT(!job->isActive(), 30000);
        QCOMPARE(job->state(), DownloadJob::State::Complete);
        // The file takes its name from the last part of the address, /cy/thunder-setup.exe.
        QCOMPARE(job->filePath(), QDir(env.folder.path()).filePath(u"thunder-setup.exe"_s));
        QVERIFY(readFile(job->filePath()) == installer);
    }
    // The next start asks with the feed's ETag; the server has nothing newer.
    {
        CatalogueEnv env(feedToml(server, key));
        CatalogueFeedLoader *loader = refreshedFeed(env);
        QVERIFY(loader);
        QCOMPARE(loader->sequence(), qint64(3));
        QCOMPARE(loader->refusal(), QString());
    }
    // The server noted one condition for each of the two requests. The first is empty because
    // nothing was cached yet; the second is the ETag with its quotation marks, which belong to the
    // value.
    const std::vector<std::string> conditions = server.conditions();
    QCOMPARE(conditions.size(), size_t(2));
    QCOMPARE(conditions[0], std::string());
    QCOMPARE(conditions[1], std::string("\"1\""));

    // Offline (no server at that address): the cached feed still holds.
    QByteArray offline = feedToml(server, key);
    // Only the feed's address changes; the key stays the same, so the cached feed's signature
    // still fits.
    offline.replace(server.url("/feed.json").toUtf8(), "https://127.0.0.1:9/feed.json");
    CatalogueEnv env(offline);
    CatalogueFeedLoader *loader = refreshedFeed(env);
    QVERIFY(loader);
    QCOMPARE(loader->sequence(), qint64(3));
    // A server that cannot be reached is no refusal: nothing was offered that could be refused, so
    // the user is told nothing and sequence 3 stays in force.
    QCOMPARE(loader->refusal(), QString());
    QVERIFY(loader->records());
    QCOMPARE(loader->records()->value(u"迅雷"_s).address, fileUrl);
}

void TestCatalogueFeed::configurationTurnsPageIntoDownload()
{
    LocalServer files;
    const QByteArray installer(200 * 1024, 'K');
    files.server().Get("/cy/kuwo.exe", [&](const httplib::Request &, httplib::Response &res) {
        res.set_content(installer.constData(), size_t(installer.size()), "application/octet-stream");
    });
    files.start();
    // The same file is served in both rounds and only the promised checksum differs. Each round
    // builds its own CatalogueEnv, so the file saved in the first is not in the folder checked in
    // the second.
    for (const bool matching : {true, false}) {
        // 64 times f is a well-formed checksum that does not fit the file. A malformed one would
        // not do here: it would be passed over, and the download would complete unchecked.
        const QByteArray sha = matching ? hexSha256(installer) : QByteArray(64, 'f');
        CatalogueEnv env(
            "[catalogue]\n\"酷我音乐\" = \"" + files.url("/cy/kuwo.exe") +
            "\"\n[catalogue.kind]\n\"酷我音乐\" = \"download\"\n[catalogue.sha256]\n\"酷我音乐\" = \"" + sha +
            "\"\n");
        env.pages()->setCurrentPage(0);
        QTest::mouseClick(env.entryButton(u"酷我音乐"_s), Qt::LeftButton);
        QVERIFY(env.services->opened.isEmpty());
        DownloadJob *job = env.downloads()->job(u"酷我音乐"_s);
        QVERIFY(job);
        QTRY_VERIFY_WITH_TIMEOUT(!job->isActive(), 30000);
        // Hidden files are listed too, so a partial file left under a dotted name would show up as
        // well.
        const QStringList files = QDir(env.folder.path()).entryList(QDir::Files | QDir::Hidden);
        if (matching) {
            QCOMPARE(job->state(), DownloadJob::State::Complete);
            QCOMPARE(files, QStringList{u"kuwo.exe"_s});
            QVERIFY(readFile(job->filePath()) == installer);
        } else {
            QCOMPARE(job->state(), DownloadJob::State::Failed);
            QVERIFY2(job->errorText().contains(u"校验失败"), qPrintable(job->errorText()));
            // After a failed check the folder is empty: neither the finished name nor a partial
            // file stays behind, although the whole file had arrived.
            QCOMPARE(files, QStringList());
        }
    }
}

void TestCatalogueFeed::noFeedConfigured()
{
    // Without an address nothing is fetched, nothing is cached, nothing is said.
    CatalogueEnv env;
    // The loader exists and finishes even without an address, so waiting for it does not run into
    // the 30 s limit.
    CatalogueFeedLoader *loader = refreshedFeed(env);
    QVERIFY(loader);
    QVERIFY(!loader->records());
    QCOMPARE(loader->refusal(), QString());
    QVERIFY(!refusalBox(env));
    // Not even the folder is made. init() creates only the temporary folder around it, so its
    // existence would mean that the program had written something.
    QVERIFY(!QFileInfo::exists(feedCacheFolder()));
}

int main(int argc, char **argv)
{
    // The variable is set before the application and the test object exist, so it holds for
    // everything the tests start.
    qputenv("LAUNCHER_NO_WEB", "1");
    QApplication app(argc, argv);
    TestCatalogueFeed test;
    // qExec returns the number of failed tests, which makes the exit code 0 only when none failed.
    return QTest::qExec(&test, argc, argv);
}

#include "test_catalogue_feed.moc"
