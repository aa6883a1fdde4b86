/*
 * Tests the reading of TOML settings: built-in defaults, a user file laid over them, the messages
 * for bad files and the list of unknown keys. Text goes in through Config::load, from a file in a
 * temporary folder, or through Config::fromText with a made-up name, and comes back through
 * lookups by dotted path. The data functions supply the text and the expected line, key or
 * wording, and the test of the same name checks one row at a time. A file with an error must leave
 * the defaults as they were, so the failure tests check the values as well as the message. The
 * set-up has to switch the standard paths to test mode before the default user file is written.
 */
#include "core/config.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace launcher;
using namespace Qt::StringLiterals;

// Qt Test runs the private slots in the order declared here, initTestCase first, and pairs a test
// with its rows by the suffix _data. The tests share the temporary folder and the process-wide
// application settings, so a file name used twice is overwritten.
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
    void badCharacters_data();
    void badCharacters();
    void charactersInStrings_data();
    void charactersInStrings();
    void deepNesting_data();
    void deepNesting();
    void missingUserFileIsNoError();
    void defaultUserFile();
    void unknownKeys_data();
    void unknownKeys();
    void noUnknownKeysWithoutUserFile();

private:
    QString writeFile(const QString &name, const QByteArray &text);
    // Deleted with its contents when the test object goes; the files written by writeFile need no
    // clean-up of their own.
    QTemporaryDir m_dir;
};

// When a check fails here, Qt Test runs none of the tests, so later code may rely on the folder
// being there.
void TestConfig::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // From here on QStandardPaths gives test locations. Without this, defaultUserFile would
    // overwrite and then delete the real settings of whoever runs the tests.
    QStandardPaths::setTestModeEnabled(true);
}

// Returns the full path, or a null string when opening or writing fails, which callers check with
// isEmpty(). Truncate matters because the rows of one test reuse a name: a shorter text would
// otherwise keep the tail of the longer one before it. The file is closed on return, so the caller
// can load it at once.
QString TestConfig::writeFile(const QString &name, const QByteArray &text)
{
    const QString path = m_dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size())
        return QString();
    return path;
}

// An empty expected text stands for "no string here". A null QString compares equal to an empty
// one, so these rows do not tell a key that is absent from one that is set to nothing.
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
    // http.max_bytes exists as an integer, yet string() must give nothing rather than the digits
    // as text: lookups do not convert between types.
    QTest::newRow("integer is no string") << u"http.max_bytes"_s << QString();
    QTest::newRow("table is no string") << u"http"_s << QString();
}

void TestConfig::defaults()
{
    QFETCH(QString, key);
    QFETCH(QString, text);
    const Config config;
    QCOMPARE(config.string(key), text);
}

void TestConfig::builtInSections()
{
    const Config config;
    // The empty path names the root, so this lists the top-level tables.
    const QStringList sections = config.keys(u"");
    for (const auto section :
         {"general", "http", "api", "cards", "catalogue", "videoparse", "music", "update", "about"})
        QVERIFY2(sections.contains(QLatin1StringView(section)), section);
    // The second argument is what comes back when the key is missing or has another type. With -1
    // there, a lost default cannot pass for a real value.
    QCOMPARE(config.integer(u"http.connect_timeout_ms", -1), 10000);
    QCOMPARE(config.integer(u"http.total_timeout_ms", -1), 30000);
    // 64 * 1024 * 1024. The tests of bad characters compare with the same number, so a changed
    // default has to be changed there too.
    QCOMPARE(config.integer(u"http.max_bytes", -1), 67108864);
    QCOMPARE(config.integer(u"http.proxy", -1), -1); // a string, not an integer
    QCOMPARE(config.integer(u"nothing", 42), 42);
    QVERIFY(config.contains(u"http.ca_file"));
    QVERIFY(!config.contains(u"http.nothing"));
}

// The file sets one key of [http] and one of [api]; their neighbours must keep the built-in
// values, so the merge goes down to single keys and does not replace whole tables. [extra] is
// unknown to the defaults and is still readable.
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
    QCOMPARE(config.string(u"api.host_b"), QString());
    QCOMPARE(config.string(u"general.product_title"), u"软件助手"_s);
    // The fallback is the opposite of the expected value here and in the next check, which shows
    // that the value came from the file.
    QCOMPARE(config.boolean(u"music.enabled", true), false);
    QCOMPARE(config.boolean(u"extra.flag", false), true);
    QCOMPARE(config.boolean(u"extra.missing", true), true);

    // Copies share nothing that one of them could change.
    const Config copy = config;
    QCOMPARE(copy.string(u"api.host_a"), u"a.example"_s);
    // A Config made after the load still has no host_a: laying a user file over the defaults must
    // not write into defaults that other objects use.
    QCOMPARE(Config().string(u"api.host_a"), QString());
}

// Names outside ASCII have to be quoted in TOML but are looked up without quotes, as plain parts
// of the dotted path. The lookup splits at dots, as extra.图片.原神图片 shows by going through a nested
// table.
void TestConfig::chineseKeysAndLists()
{
    QStringList errors;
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
    // A single string is accepted where a list is asked for and gives a list of one.
    QCOMPARE(config.stringList(u"extra.Office2010"), QStringList({u"https://vendor.example/office"_s}));
    QCOMPARE(config.string(u"extra.Office2010"), u"https://vendor.example/office"_s);
    QCOMPARE(config.string(u"extra.图片.原神图片"), u"/api/ys"_s);
    // Keys built at run time.
    const QString caption = u"Office2010"_s;
    QCOMPARE(config.string(u"extra."_s + caption), u"https://vendor.example/office"_s);
    // Not the order of the file, where 办公软件 comes first. The expected order agrees with the code
    // points: O is U+004F, 办 U+529E, 图 U+56FE. The nested table 图片 counts as a key as well.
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
    // Correct TOML, refused because the default for this key is an integer. The type check
    // therefore needs the line of a value even after parsing has succeeded.
    QTest::newRow("wrong type") << QByteArray(
                                       "[api]\nhost_a = \"x\"\n[http]\nconnect_timeout_ms = \"fast\"\n")
                                << 4 << u"http.connect_timeout_ms"_s;
    QTest::newRow("top-level key") << QByteArray("title = \n") << 1 << u"title"_s;
    // The header is never closed, so the key in the message is what was read of it, "api", without
    // the table before it.
    QTest::newRow("bad table header")
        << QByteArray("[general]\nproduct_title = \"x\"\n[api\n") << 3 << u"api"_s;
    // An integer where the default is a string: the same type check as for connect_timeout_ms, the
    // other way round.
    QTest::newRow("table where a value was")
        << QByteArray("[general]\nproduct_title = 5\n") << 2 << u"general.product_title"_s;
}

// The message has to read like a compiler's, path:line: and then the key in quotes, for example
// …/bad.toml:3: with "api.host_b" further on.
void TestConfig::badFile()
{
    QFETCH(QByteArray, text);
    QFETCH(int, line);
    QFETCH(QString, key);
    const QString file = writeFile(u"bad.toml"_s, text);
    QVERIFY(!file.isEmpty());
    QStringList errors;
    // Has to come before the load. Qt Test fails the test if the message does not arrive, so this
    // also checks that the error is logged as well as put into the list.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"bad\\.toml"_s));
    const Config config = Config::load(file, &errors);
    QCOMPARE(errors.size(), 1);
    const QString message = errors.first();
    QVERIFY2(message.startsWith(file + u':' + QString::number(line) + u':'), qPrintable(message));
    QVERIFY2(message.contains(u'"' + key + u'"'), qPrintable(message));
    // Nothing of the bad file is taken: the defaults only.
    QCOMPARE(config.string(u"api.host_a"), QString());
    // Several rows set a valid host_a before the faulty line. It must be dropped too, so values
    // may be merged only once the whole text has been accepted.
    QCOMPARE(config.integer(u"http.connect_timeout_ms", -1), 10000);
    QCOMPARE(config.string(u"general.product_title"), u"软件助手"_s);
}

// An empty key means that the message is not checked for one. The bytes are written as escapes
// where an editor could hide or change them; the other letters rely on the source being UTF-8.
void TestConfig::badCharacters_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("key");
    // What the message says about the character.
    QTest::addColumn<QString>("what");

    // Each named by the character at fault, where the parser stopped; among them text the
    // TOML library once tripped over instead of reporting it.
    // A quote inside a bare value starts no string.
    QTest::newRow("quote inside a bare value") << QByteArray("[http]\nmax_bytes =0\"\xc9\x99\n") << 2
                                               << QString() << u"allowed only in quoted strings"_s;
    // Nor one after a dot there; past the text check, the library's white-space class
    // meets the letter, which it must report, not treat as impossible.
    QTest::newRow("quote after a dot in a bare value")
        << QByteArray("e = \"\"\"\nx\\\n  y\"\"\"\nb = '''Z'''\nc "
                      "=-e--qr4-u----eeeeeeepreeeeeeeee\".\"eeeeeeee+.eeeee--eeeeeeeee\xc7\x87"
                      "1efe\n")
        << 5 << u"c"_s << u"expected"_s;
    QTest::newRow("control character in a table header")
        << QByteArray("[general]\n[\x01]\n") << 2 << u"\x01"_s << u"table header must start with a name"_s;
    QTest::newRow("control character in a string")
        << QByteArray("[general]\nproduct_title = \"a\x01\"\n") << 2 << u"general.product_title"_s
        << u"control character U+0001"_s;
    QTest::newRow("bracket in a table header")
        << QByteArray("[general]\n[(ttp]\n") << 2 << u"(ttp"_s << u"table header must start with a name"_s;
    // The header breaks off before a name, so there is no key to expect, only the line and the
    // wording.
    QTest::newRow("line break in a table header")
        << QByteArray("[general]\n[[ \n") << 2 << u""_s << u"table header must start with a name"_s;
    QTest::newRow("colons where a time's digits belong")
        << QByteArray("[general]\nproduct_title = \"x\"\nc = 8341-05-27T::030720Z\n") << 3 << u"general.c"_s
        << u"the TOML reader cannot read this line"_s;
    // The letter is the Cyrillic Т, which looks like the Latin T; the code point in the message is
    // what tells them apart.
    QTest::newRow("letter after a number")
        << QByteArray("[http]\nmax_bytes = 2Т\n") << 2 << u"http.max_bytes"_s << u"'Т' (U+0422)"_s;
    QTest::newRow("kana after a value") << QByteArray("[general]\nproduct_title = \"x\" あ\n") << 2
                                        << u"general.product_title"_s << u"'あ' (U+3042)"_s;
    QTest::newRow("letter on a line of its own")
        << QByteArray("[general]\n\nΩ\n") << 3 << u"general.Ω"_s << u"'Ω' (U+03A9)"_s;
    // In a multi-line string a backslash followed by blanks must end its line. Here a letter
    // follows the blank, so this is neither a line continuation nor an escape.
    QTest::newRow("letter after a backslash and blanks")
        << QByteArray("[general]\nproduct_title = \"\"\"a\\ é\"\"\"\n") << 2 << u"general.product_title"_s
        << u"backslash"_s;
    QTest::newRow("letter escaped in a multi-line string")
        << QByteArray("[general]\nproduct_title = \"\"\"a\\é\"\"\"\n") << 2 << u"general.product_title"_s
        << u"\\é"_s;
    QTest::newRow("not UTF-8") << QByteArray("[general]\nproduct_title = \"\xff\"\n") << 2
                               << u"general.product_title"_s << u"not UTF-8"_s;
    // The parser reads ahead in blocks and places such bytes on the line before.
    QTest::newRow("not UTF-8 at the start of a line")
        << QByteArray("[general]\nproduct_title = \"x\"\n\xc3\n") << 3 << QString() << u"not UTF-8"_s;
    // These three bytes would encode U+D800, half of a UTF-16 pair, which UTF-8 forbids. They
    // stand in a comment, so the check of the encoding covers text that carries no value.
    QTest::newRow("surrogate in UTF-8")
        << QByteArray("[general]\n\n# \xed\xa0\x80\n") << 3 << QString() << u"not UTF-8"_s;
    QTest::newRow("letter where a key belongs")
        << QByteArray("[general]\na.\xce\xa9 = 1\n") << 2 << u"general.a.Ω"_s << u"'Ω' (U+03A9)"_s;
    QTest::newRow("letter where a value belongs") << QByteArray("[general]\nproduct_title = \xd0\x96\n") << 2
                                                  << u"general.product_title"_s << u"'Ж' (U+0416)"_s;
    QTest::newRow("control character after a value") << QByteArray("[http]\nmax_bytes = 1\x02\n") << 2
                                                     << u"http.max_bytes"_s << u"control character U+0002"_s;
    QTest::newRow("carriage return alone") << QByteArray("[general]\r\nproduct_title = \"x\"\r[http]\r\n")
                                           << 2 << u"general.product_title"_s << u"U+000D"_s;
    QTest::newRow("delete in a comment") << QByteArray("[general]\nproduct_title = \"x\" # \x7f\n") << 2
                                         << u"general.product_title"_s << u"U+007F"_s;
}

// The name given to fromText serves as the label in front of the line number, in the list and in
// the log alike; no file of that name exists.
void TestConfig::badCharacters()
{
    QFETCH(QByteArray, text);
    QFETCH(int, line);
    QFETCH(QString, key);
    QFETCH(QString, what);
    QStringList errors;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^chars\\.toml:"_s));
    const Config config = Config::fromText(text, u"chars.toml"_s, &errors);
    QCOMPARE(errors.size(), 1);
    const QString message = errors.first();
    QVERIFY2(message.startsWith(u"chars.toml:"_s + QString::number(line) + u':'), qPrintable(message));
    if (!key.isEmpty())
        QVERIFY2(message.contains(u"key \""_s + key + u'"'), qPrintable(message));
    QVERIFY2(message.contains(what), qPrintable(message));
    // Nothing of the file is taken: the defaults only.
    QCOMPARE(config.integer(u"http.max_bytes", -1), 67108864);
    QCOMPARE(config.string(u"general.product_title"), u"软件助手"_s);
}

// The counterpart of badCharacters: the same kinds of letters where TOML allows them. A check that
// is too strict fails here, one that is too loose fails there.
void TestConfig::charactersInStrings_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("title");

    QTest::newRow("basic string") << QByteArray("[general]\nproduct_title = \"Тест あ\"\n") << u"Тест あ"_s;
    QTest::newRow("literal string") << QByteArray("[general]\nproduct_title = 'Тест'\n") << u"Тест"_s;
    // Quotes make the difference: the bare Ω in badCharacters_data is an error, the quoted one is
    // a key like any other.
    QTest::newRow("quoted key") << QByteArray("[general]\n\"Ω\" = 1\nproduct_title = \"x\"\n") << u"x"_s;
    QTest::newRow("comment") << QByteArray("[general] # Тест\nproduct_title = \"x\" # あ\n") << u"x"_s;
    // The line break right after the opening quotes is not part of the string, so the title is the
    // letter alone.
    QTest::newRow("multi-line strings")
        << QByteArray("[general]\nproduct_title = \"\"\"\nТ\"\"\"\nslogan_url = '''\nЖ'''\n") << u"Т"_s;
    QTest::newRow("escaped quote before a letter")
        << QByteArray("[general]\nproduct_title = \"\\\"Т\"\n") << u"\"Т"_s;
    // Five quotes in a row: three close the string and the two before them belong to it.
    QTest::newRow("quotes at the end of a multi-line string")
        << QByteArray("[general]\nproduct_title = \"\"\"Т\"\"\"\"\"\n") << u"Т\"\""_s;
    // The backslash swallows the line break and the indentation after it, but the blank before it
    // stays: "a " and "Тб" join to "a Тб".
    QTest::newRow("line-ending backslash before a letter")
        << QByteArray("[general]\nproduct_title = \"\"\"a \\\n   Тб\"\"\"\n") << u"a Тб"_s;
    QTest::newRow("line-ending backslash, CR LF, before kana")
        << QByteArray("[general]\r\nproduct_title = \"\"\"a\\  \r\n\r\n あ\"\"\"\r\n") << u"aあ"_s;
    QTest::newRow("line-ending backslash, then a letter first on the next line")
        << QByteArray("[general]\nproduct_title = \"\"\"x\\\n\xd0\xa2\"\"\"\n") << u"xТ"_s;
    // U+1F600 takes four bytes in UTF-8 and two units in a QString, so code that steps one unit at
    // a time would split it.
    QTest::newRow("line-ending backslash before a character beyond 16 bits")
        << QByteArray("[general]\nproduct_title = \"\"\"a\\\n\xf0\x9f\x98\x80\"\"\"\n") << u"a😀"_s;
    // Lines inside an array may begin with a bracket. They must not be taken for table headers, or
    // the title after them would end up in the wrong table.
    QTest::newRow("arrays at the start of lines")
        << QByteArray("[extra]\na = [\n  [1, 2],\n  [ \"b\" ], { c = [\n[]] },\n]\n[general]\nproduct_title "
                      "= \"x\"\n")
        << u"x"_s;
    QTest::newRow("byte order mark") << QByteArray("\xef\xbb\xbf[general]\nproduct_title = \"x\"\n")
                                     << u"x"_s;
}

void TestConfig::charactersInStrings()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, title);
    QStringList errors;
    const Config config = Config::fromText(text, u"strings.toml"_s, &errors);
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
    QCOMPARE(config.string(u"general.product_title"), title);
}

void TestConfig::deepNesting_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("line"); // of the message; 0: the file is read
    QTest::addColumn<QString>("what");

    // A path of n names: "a.a.a…".
    const auto path = [](int n) {
        // path(3) gives "a.a.a". For 100000 names the text has 199999 bytes, still below 256 KiB,
        // so the depth limit is what stops these rows and not the size limit.
        QByteArray p = "a";
        for (int i = 1; i < n; ++i)
            p += ".a";
        return p;
    };
    // Far more levels than a thread's stack holds when each costs a few hundred bytes.
    const int deep = 100000;
    const QString tooDeep = u"nest deeper than 64 levels"_s;
    QTest::newRow("dotted table header") << "[general]\nproduct_title = \"x\"\n[" + path(deep) + "]\nb = 1\n"
                                         << 3 << tooDeep;
    QTest::newRow("header of an array of tables") << "\n[[" + path(deep) + "]]\n" << 2 << tooDeep;
    QTest::newRow("dotted key") << "[extra]\n" + path(deep) + " = 1\n" << 2 << tooDeep;
    // The three dotted names alone give 150 levels in 50 repeats, though no single part of the
    // text is deep: the levels of keys, tables and arrays have to be counted together.
    QTest::newRow("inline tables in arrays") << "[extra]\nv = " + QByteArray("[{a.b.c = ").repeated(50) +
                                                    "1" + QByteArray("}]").repeated(50) + "\n"
                                             << 2 << tooDeep;
    // The library's own limit on nested values stands before that.
    QTest::newRow("nested arrays") << "[extra]\nv = " + QByteArray(300, '[') + "\n"
                                   << 2 << u"nested value depth"_s;
    // The 63 names of the header and the key b make exactly 64, the last depth that is accepted.
    QTest::newRow("64 levels are read") << "[" + path(63) + "]\nb = 1\n" << 0 << QString();
    QTest::newRow("larger than a settings file")
        << "[general]\nproduct_title = \"x\"\n" + QByteArray('#' + QByteArray(62, 'x') + '\n').repeated(5000)
        << 4098 << u"past 256 KiB"_s;
}

void TestConfig::deepNesting()
{
    QFETCH(QByteArray, text);
    QFETCH(int, line);
    QFETCH(QString, what);
    QStringList errors;
    // Not for the row that is read without an error: a message announced here that does not come
    // would fail it.
    if (line > 0)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^deep\\.toml:"_s));
    const Config config = Config::fromText(text, u"deep.toml"_s, &errors);
    if (line == 0) {
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
        QCOMPARE(config.keys(u"a"), QStringList{u"a"_s});
        return;
    }
    QCOMPARE(errors.size(), 1);
    const QString message = errors.first();
    QVERIFY2(message.startsWith(u"deep.toml:"_s + QString::number(line) + u':'),
             qPrintable(message.left(200)));
    // Cut to 200 characters because the message may carry a key of many thousands; the start holds
    // the line number, the end the reason.
    QVERIFY2(message.contains(what), qPrintable(message.right(200)));
    QCOMPARE(config.string(u"general.product_title"), u"软件助手"_s);
    QVERIFY(config.keys(u"extra").isEmpty());
}

// Even a path given explicitly may lead nowhere: the defaults apply and the error list stays
// empty. No test here may create absent.toml.
void TestConfig::missingUserFileIsNoError()
{
    QStringList errors;
    const Config config = Config::load(m_dir.filePath(u"absent.toml"_s), &errors);
    QVERIFY(errors.isEmpty());
    QCOMPARE(config.string(u"cards.default_qq"), u"10001"_s);
}

void TestConfig::defaultUserFile()
{
    // The folder "launcher" right in the configuration folder, whatever the
    // organisation's name (tests/app/test_userconfig runs the program in a real one).
    QCoreApplication::setOrganizationName(u"launcher"_s);
    QCoreApplication::setApplicationName(u"launcher"_s);
    // The generic location contains neither the organisation's nor the application's name, so the
    // "launcher" folder expected below is added by the program itself.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QCOMPARE(Config::defaultUserFile(), folder + u"/launcher/launcher.toml"_s);
    // In test mode that folder is a test folder: a file there is the user file.
    QDir().mkpath(folder + u"/launcher"_s);
    QFile file(Config::defaultUserFile());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("[cards]\ndefault_qq = \"12345\"\n");
    file.close();
    QStringList errors;
    // A null path makes load() look in the default place.
    const Config config = Config::load(QString(), &errors);
    // Removed before the remaining checks, since a failing check returns at once and would leave
    // the file behind for the next run.
    QVERIFY(file.remove());
    QVERIFY(errors.isEmpty());
    QCOMPARE(config.string(u"cards.default_qq"), u"12345"_s);
}

void TestConfig::unknownKeys_data()
{
    QTest::addColumn<QByteArray>("text");
    // Keys the program reads although the defaults do not list them.
    QTest::addColumn<QStringList>("unlisted");
    // "line:key" of each message, in the order of the file.
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("all known") << QByteArray("[general]\nproduct_title = \"x\"\n[http]\nmax_bytes = 5\n")
                               << QStringList() << QStringList();
    QTest::newRow("typo in a key") << QByteArray("[http]\nmax_bytes = 5\nconect_timeout_ms = 5\n")
                                   << QStringList() << QStringList{u"3:http.conect_timeout_ms"_s};
    // Reported once, at the line of its header; a message for every key below it would bury the
    // one mistake.
    QTest::newRow("typo in a table: the table only")
        << QByteArray("[genral]\nproduct_title = \"x\"\nslogan_url = \"y\"\n") << QStringList()
        << QStringList{u"1:genral"_s};
    // [nothing.deeper] also creates its parent. The parent is the first unknown name on the path,
    // so it is reported, with the line of the header that made it.
    QTest::newRow("table made by a deeper header")
        << QByteArray("[general]\nproduct_title = \"x\"\n\n[nothing.deeper]\nx = 1\n") << QStringList()
        << QStringList{u"4:nothing"_s};
    QTest::newRow("dotted key") << QByteArray("general.titel = \"x\"\n") << QStringList()
                                << QStringList{u"1:general.titel"_s};
    // Sorted by name the order would be api, cards, music, so the messages have to be put in order
    // by line.
    QTest::newRow("in the order of the file")
        << QByteArray(
               "[music]\nzzz = 1\n[api]\nhost_a = \"a\"\naaa = 2\n[cards]\ndefault_qq = \"1\"\nqq = 3\n")
        << QStringList() << QStringList{u"2:music.zzz"_s, u"5:api.aaa"_s, u"8:cards.qq"_s};
    QTest::newRow("unlisted keys of a listed table")
        << QByteArray("[catalogue.sha256]\n\"微信\" = \"00\"\n\"微心\" = \"00\"\n")
        << QStringList{u"catalogue.sha256.微信"_s} << QStringList{u"3:catalogue.sha256.微心"_s};
    // The table itself must be among the accepted names, or the message would be 1:registry and
    // its keys would not be looked at one by one.
    QTest::newRow("unlisted table: its keys one by one")
        << QByteArray("[registry]\nfile = \"a\"\nfiel = \"b\"\n")
        << QStringList{u"registry"_s, u"registry.file"_s} << QStringList{u"3:registry.fiel"_s};
    QTest::newRow("array values are no keys")
        << QByteArray("[music]\nsongs = [\"a\", \"b\"]\n") << QStringList() << QStringList();
}

void TestConfig::unknownKeys()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, unlisted);
    QFETCH(QStringList, expected);
    const QString file = writeFile(u"unknown.toml"_s, text);
    QVERIFY(!file.isEmpty());
    QStringList errors;
    const Config config = Config::load(file, &errors);
    // Unknown keys are no errors: the file is used.
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
    // The function is asked about full dotted keys that the defaults do not have; returning true
    // accepts the key.
    const QStringList messages =
        config.unknownKeys([&](QStringView key) { return unlisted.contains(key.toString()); });
    QStringList found;
    // The first group is greedy, so colons within the path, such as that after a drive letter,
    // stay in it. A match is then shortened to line and key, for example 3:http.conect_timeout_ms.
    static const QRegularExpression form(u"^(.*):(\\d+): key \"([^\"]+)\": unknown key"_s);
    for (const QString &message : messages) {
        const QRegularExpressionMatch m = form.match(message);
        QVERIFY2(m.hasMatch(), qPrintable(message));
        QCOMPARE(m.captured(1), file);
        found << m.captured(2) + u':' + m.captured(3);
    }
    QCOMPARE(found, expected);
}

void TestConfig::noUnknownKeysWithoutUserFile()
{
    QVERIFY(Config().unknownKeys().isEmpty());
    QStringList errors;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"broken"_s));
    // A file with an error is not used at all, so none of its keys is unknown.
    const Config broken = Config::fromText("[genral]\nx = \n", u"broken"_s, &errors);
    QCOMPARE(errors.size(), 1);
    QVERIFY(broken.unknownKeys().isEmpty());
    // The rest of a file with an unknown key is used.
    const Config typo =
        Config::fromText("[genral]\nx = 1\n[general]\nproduct_title = \"我的\"\n", u"typo"_s, &errors);
    // The same list was passed again and still holds one error: the second call neither cleared it
    // nor added the unknown key to it.
    QCOMPARE(errors.size(), 1);
    QCOMPARE(typo.string(u"general.product_title"), u"我的"_s);
    QCOMPARE(typo.unknownKeys().size(), 1);
}

// Creates a QCoreApplication without a GUI, so these tests run without a display.
QTEST_GUILESS_MAIN(TestConfig)
#include "test_config.moc"
