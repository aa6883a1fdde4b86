/*
 * Checks how a configuration is put together from built-in defaults and a user's TOML file laid
 * over them key by key. Values come out through typed getters that take a dotted path, and the
 * cases pin what each getter gives when the key is absent or holds another type. Text that cannot
 * be used must leave the defaults whole and yield one error with file, line and key. Cases that
 * need a file write it into a temporary folder shared by the run, and the standard paths are
 * switched to test mode before the first case.
 */
#include "platform/config.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace launcher;
using namespace Qt::StringLiterals;

class TestConfig : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void defaults_data();
    void defaults();
    void builtInSections();
    void userFileOverridesKeyByKey();
    void chineseKeysAndLists();
    void badFile_data();
    void badFile();
    void missingUserFileIsNoError();
    void defaultUserFile();

private:
    QString writeFile(const QString &name, const QByteArray &text);
    QTemporaryDir m_dir;
};

void TestConfig::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Has to come before defaultUserFile(), which creates and deletes launcher.toml in the
    // configuration folder; without test mode that would be the real user's file.
    QStandardPaths::setTestModeEnabled(true);
}

// Gives the full path, or an empty string if opening or writing fails, so callers check isEmpty()
// before loading. Truncating lets badFile() reuse one name for its rows without a tail of a longer
// earlier text. The destructor closes the file on return, which puts the text on disk before the
// caller loads it.
QString TestConfig::writeFile(const QString &name, const QByteArray &text)
{
    const QString path = m_dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size())
        return QString();
    return path;
}

void TestConfig::defaults_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");

    QTest::newRow("title") << u"general.product_title"_s << u"软件助手"_s;
    QTest::newRow("slogan not configured") << u"general.slogan_url"_s << QString();
    QTest::newRow("card QQ") << u"cards.default_qq"_s << u"10001"_s;
    QTest::newRow("card name") << u"cards.default_name"_s << u"QQ用户"_s;
    QTest::newRow("host A not configured") << u"api.host_a"_s << QString();
    QTest::newRow("missing key") << u"general.nothing"_s << QString();
    QTest::newRow("missing section") << u"nothing.at_all"_s << QString();
    // The key exists as the integer 67108864, but string() does not turn it into text.
    QTest::newRow("integer is no string") << u"http.max_bytes"_s << QString();
    QTest::newRow("table is no string") << u"http"_s << QString();
}

void TestConfig::defaults()
{
    QFETCH(QString, key);
    QFETCH(QString, text);
    const Config config;
    // QCOMPARE takes a null and an empty QString as equal, so the rows expecting QString() pass
    // for an empty value as well as for an absent one.
    QCOMPARE(config.string(key), text);
}

void TestConfig::builtInSections()
{
    const Config config;
    // The empty path stands for the root, so keys() lists the top-level tables.
    const QStringList sections = config.keys(u"");
    for (const auto section :
         {"general", "http", "api", "cards", "catalogue", "videoparse", "music", "update", "about"})
        QVERIFY2(sections.contains(QLatin1StringView(section)), section);
    // The fallback of -1 differs from the expected values, so an absent key cannot pass for a
    // default.
    QCOMPARE(config.integer(u"http.connect_timeout_ms", -1), 10000);
    QCOMPARE(config.integer(u"http.total_timeout_ms", -1), 30000);
    QCOMPARE(config.integer(u"http.max_bytes", -1), 67108864);
    QCOMPARE(config.integer(u"http.proxy", -1), -1); // a string, not an integer
    QCOMPARE(config.integer(u"nothing", 42), 42);
    QVERIFY(config.contains(u"http.ca_file"));
    QVERIFY(!config.contains(u"http.nothing"));
}

void TestConfig::userFileOverridesKeyByKey()
{
    const QString file = writeFile(u"launcher.toml"_s, "[http]\n"
                                                       "total_timeout_ms = 5000\n"
                                                       "[api]\n"
                                                       "host_a = \"a.example\"\n"
                                                       "[music]\n"
                                                       "enabled = false\n"
                                                       "[extra]\n"
                                                       "flag = true\n");
    QVERIFY(!file.isEmpty());
    QStringList errors;
    const Config config = Config::load(file, &errors);
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
    QCOMPARE(config.integer(u"http.total_timeout_ms", -1), 5000);
    QCOMPARE(config.integer(u"http.connect_timeout_ms", -1), 10000); // same table, kept
    QCOMPARE(config.string(u"api.host_a"), u"a.example"_s);
    // Setting host_a leaves its neighbour in the same table at the default.
    QCOMPARE(config.string(u"api.host_b"), QString());
    QCOMPARE(config.string(u"general.product_title"), u"软件助手"_s);
    // The fallbacks here and on the next line are the opposite of the values in the file, so a
    // getter that missed the file would fail.
    QCOMPARE(config.boolean(u"music.enabled", true), false);
    QCOMPARE(config.boolean(u"extra.flag", false), true);
    QCOMPARE(config.boolean(u"extra.missing", true), true);

    // Copies share nothing that one of them could change.
    const Config copy = config;
    QCOMPARE(copy.string(u"api.host_a"), u"a.example"_s);
    // A fresh Config still has the empty default: loading the user file did not write into
    // defaults shared between objects.
    QCOMPARE(Config().string(u"api.host_a"), QString());
}

void TestConfig::chineseKeysAndLists()
{
    QStringList errors;
    // TOML allows only ASCII letters, digits, dashes and underscores in bare keys, hence the
    // quotes around the Chinese names. The lookup path leaves the quotes out: extra.图片.原神图片 steps
    // from [extra] into its sub-table and then to the key.
    const Config config =
        Config::fromText("[extra]\n"
                         "\"办公软件\" = [\"https://a.example/1\", \"https://a.example/2\"]\n"
                         "\"Office2010\" = \"https://vendor.example/office\"\n"
                         "[extra.\"图片\"]\n"
                         "\"原神图片\" = \"/api/ys\"\n",
                         u"inline"_s, &errors);
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
    QCOMPARE(config.stringList(u"extra.办公软件"),
             QStringList({u"https://a.example/1"_s, u"https://a.example/2"_s}));
    // A lone string reads as a list of one, while string() still returns the same value as text.
    QCOMPARE(config.stringList(u"extra.Office2010"), QStringList({u"https://vendor.example/office"_s}));
    QCOMPARE(config.string(u"extra.Office2010"), u"https://vendor.example/office"_s);
    QCOMPARE(config.string(u"extra.图片.原神图片"), u"/api/ys"_s);
    // Keys built at run time.
    const QString caption = u"Office2010"_s;
    QCOMPARE(config.string(u"extra."_s + caption), u"https://vendor.example/office"_s);
    // The names come back sorted, not in file order (办公软件 was written first), and a sub-table is
    // listed among the plain keys.
    QCOMPARE(config.keys(u"extra"), QStringList({u"Office2010"_s, u"办公软件"_s, u"图片"_s}));
    QVERIFY(config.stringList(u"extra.missing").isEmpty());
}

void TestConfig::badFile_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("key");

    QTest::newRow("unterminated string")
        << QByteArray("[api]\nhost_a = \"a.example\"\nhost_b = \"b.example\n") << 3 << u"api.host_b"_s;
    QTest::newRow("missing value") << QByteArray("[http]\n\nproxy =\n") << 3 << u"http.proxy"_s;
    QTest::newRow("duplicate key") << QByteArray("[api]\nhost_a = \"x\"\nhost_a = \"y\"\n") << 3
                                   << u"api.host_a"_s;
    // This is well-formed TOML; it fails because the built-in value is an integer. The valid
    // host_a before it must be dropped as well.
    QTest::newRow("wrong type") << QByteArray(
                                       "[api]\nhost_a = \"x\"\n[http]\nconnect_timeout_ms = \"fast\"\n")
                                << 4 << u"http.connect_timeout_ms"_s;
    QTest::newRow("top-level key") << QByteArray("title = \n") << 1 << u"title"_s;
    QTest::newRow("bad table header")
        << QByteArray("[general]\nproduct_title = \"x\"\n[api\n") << 3 << u"api"_s;
    // The integer 5 meets a default that is a string.
    QTest::newRow("table where a value was")
        << QByteArray("[general]\nproduct_title = 5\n") << 2 << u"general.product_title"_s;
}

void TestConfig::badFile()
{
    QFETCH(QByteArray, text);
    QFETCH(int, line);
    QFETCH(QString, key);
    const QString file = writeFile(u"bad.toml"_s, text);
    QVERIFY(!file.isEmpty());
    QStringList errors;
    // Must be announced before load(). An announced message that never arrives fails the test, so
    // load() has to log a warning naming the file besides filling the error list.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"bad\\.toml"_s));
    const Config config = Config::load(file, &errors);
    QCOMPARE(errors.size(), 1);
    const QString message = errors.first();
    // For the first row the message starts with the path of bad.toml followed by ":3:", and it
    // holds "api.host_b" in double quotes.
    QVERIFY2(message.startsWith(file + u':' + QString::number(line) + u':'), qPrintable(message));
    QVERIFY2(message.contains(u'"' + key + u'"'), qPrintable(message));
    // Nothing of the bad file is taken: the defaults only.
    QCOMPARE(config.string(u"api.host_a"), QString());
    QCOMPARE(config.integer(u"http.connect_timeout_ms", -1), 10000);
    QCOMPARE(config.string(u"general.product_title"), u"软件助手"_s);
}

void TestConfig::missingUserFileIsNoError()
{
    QStringList errors;
    const Config config = Config::load(m_dir.filePath(u"absent.toml"_s), &errors);
    QVERIFY(errors.isEmpty());
    QCOMPARE(config.string(u"cards.default_qq"), u"10001"_s);
}

void TestConfig::defaultUserFile()
{
    QCOMPARE(Config::defaultUserFile(),
             QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + u"/launcher.toml"_s);
    // In test mode that folder is a test folder: a file there is the user file.
    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
    QFile file(Config::defaultUserFile());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("[cards]\ndefault_qq = \"12345\"\n");
    // Closing flushes the buffered text; load() opens the path on its own and could otherwise find
    // the file still empty.
    file.close();
    QStringList errors;
    // An empty name makes load() turn to the default user file.
    const Config config = Config::load(QString(), &errors);
    // Removed before the comparisons, because a failing one returns at once and would leave the
    // file for the next run.
    QVERIFY(file.remove());
    QVERIFY(errors.isEmpty());
    QCOMPARE(config.string(u"cards.default_qq"), u"12345"_s);
}

// Needs only a QCoreApplication, so these tests run without a display.
QTEST_GUILESS_MAIN(TestConfig)
#include "test_config.moc"
