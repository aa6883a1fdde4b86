/*
 * Pins down how readIniValue and writeIniValue treat files, by preparing bytes, calling them and
 * comparing either the value read or the whole file byte for byte. Each test function, and each
 * row of a table-driven one, works in a temporary directory of its own, so no file passes from one
 * case to the next. A _data function fills the table that the test of the same name fetches by
 * column name. A write must keep the text of the other lines, and a refused write must leave the
 * file as it was.
 */
#include "core/ini.h"
#include "core/text.h"
#include "testfiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace launcher;
using namespace Qt::StringLiterals;

using launcher::test::readFile;

namespace {

// The destructor closes and so flushes the file, so the bytes can be read by path once this
// returns. The count is compared because write() may give -1 or fewer bytes than asked.
bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A file as a person writes it: odd spacing and case, comments, LF ends.
const QByteArray handWritten = "; music switch of the launcher\n"
                               "\n"
                               "  [music CONFIGURATION]  \n"
                               "  Configuration   =   1   \n"
                               "; volume 0-100\n"
                               "Volume=\t80\n"
                               "quoted = \"  spaced  \"\n"
                               "empty =\n"
                               "no equals sign\n"
                               "\n"
                               "[Window]\n"
                               "title=main=window\n"
                               "configuration=from another section\n";

} // namespace

class TestIni : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void readHandWritten_data();
    void readHandWritten();
    void writeCreatesFileAndSections();
    void writeKeepsEverythingElse();
    void writeAppendsNewKeyToItsSection();
    void roundTrip_data();
    void roundTrip();
    void readsWindowsFiles();
    void unwritablePathFails();
    void lineBreaksAreNotWritten_data();
    void lineBreaksAreNotWritten();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString path(const QString &name) const { return m_dir->filePath(name); }
};

// QtTest calls this before each test function and again before each row. Assigning the new object
// destroys the old one, which removes its directory with the files in it. When the check fails,
// QtTest does not go on to the test itself.
void TestIni::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestIni::readHandWritten_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");

    QTest::newRow("exact names") << u"Music configuration"_s << u"configuration"_s << u"1"_s;
    QTest::newRow("other case") << u"MUSIC configuration"_s << u"CONFIGURATION"_s << u"1"_s;
    // The line is "Volume=\t80": a tab after the equals sign is dropped like a space.
    QTest::newRow("value after tab") << u"music configuration"_s << u"volume"_s << u"80"_s;
    QTest::newRow("quotes removed, inside kept")
        << u"music configuration"_s << u"quoted"_s << u"  spaced  "_s;
    // A null QString compares equal to an empty one, so the table expects the same answer for an
    // empty value and for a key that is absent.
    QTest::newRow("empty value") << u"music configuration"_s << u"empty"_s << QString();
    QTest::newRow("line without equals is no key")
        << u"music configuration"_s << u"no equals sign"_s << QString();
    QTest::newRow("comment is no key") << u"music configuration"_s << u"; volume 0-100"_s << QString();
    // The first equals sign splits the line, so the second one stays in the value.
    QTest::newRow("value holding equals") << u"window"_s << u"title"_s << u"main=window"_s;
    // The key stands in both sections, as 1 in the first and as this text in the second, so the
    // section has to decide which line is read.
    QTest::newRow("same key in another section")
        << u"Window"_s << u"configuration"_s << u"from another section"_s;
    QTest::newRow("missing key") << u"Window"_s << u"volume"_s << QString();
    QTest::newRow("missing section") << u"Sound"_s << u"configuration"_s << QString();
}

void TestIni::readHandWritten()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    const QString file = path(u"hand.ini"_s);
    QVERIFY(writeAll(file, handWritten));
    QCOMPARE(readIniValue(file, section, key), value);
    // A file that does not exist reads as empty for each of these rows, like a missing key.
    QCOMPARE(readIniValue(path(u"missing.ini"_s), section, key), QString());
}

void TestIni::writeCreatesFileAndSections()
{
    const QString file = path(u"Music configuration.ini"_s);
    QVERIFY(writeIniValue(file, u"Music configuration"_s, u"configuration"_s, u"1"_s));
    QVERIFY(writeIniValue(file, u"Music configuration"_s, u"volume"_s, u"80"_s));
    QVERIFY(writeIniValue(file, u"Window"_s, u"title"_s, u"launcher main"_s));
    // Byte for byte what the Windows profile functions write for the same calls.
    QCOMPARE(readFile(file), QByteArray("[Music configuration]\r\nconfiguration=1\r\nvolume=80\r\n"
                                        "[Window]\r\ntitle=launcher main\r\n"));
    // Names in another case must find the section and key already there. The line is replaced
    // where it stands and both names keep their first spelling, so no second section or key
    // appears.
    QVERIFY(writeIniValue(file, u"music CONFIGURATION"_s, u"Configuration"_s, u"0"_s));
    QCOMPARE(readFile(file), QByteArray("[Music configuration]\r\nconfiguration=0\r\nvolume=80\r\n"
                                        "[Window]\r\ntitle=launcher main\r\n"));
}

void TestIni::writeKeepsEverythingElse()
{
    const QString file = path(u"hand.ini"_s);
    QVERIFY(writeAll(file, handWritten));
    // The changed line is rebuilt from key and value, so its own blanks go: "  Configuration   =
    // 1   " becomes "Configuration=0". The other lines keep their blanks, quotes and tab.
    QVERIFY(writeIniValue(file, u"MUSIC CONFIGURATION"_s, u"CONFIGURATION"_s, u"0"_s));
    // Only the one line changed (the key keeps its spelling); all lines end in CR LF.
    QCOMPARE(readFile(file), QByteArray("; music switch of the launcher\r\n"
                                        "\r\n"
                                        "  [music CONFIGURATION]  \r\n"
                                        "Configuration=0\r\n"
                                        "; volume 0-100\r\n"
                                        "Volume=\t80\r\n"
                                        "quoted = \"  spaced  \"\r\n"
                                        "empty =\r\n"
                                        "no equals sign\r\n"
                                        "\r\n"
                                        "[Window]\r\n"
                                        "title=main=window\r\n"
                                        "configuration=from another section\r\n"));
    QCOMPARE(readIniValue(file, u"Music configuration"_s, u"configuration"_s), u"0"_s);
    // The key of the same name under [Window] must not be touched by the write above.
    QCOMPARE(readIniValue(file, u"Window"_s, u"configuration"_s), u"from another section"_s);
}

void TestIni::writeAppendsNewKeyToItsSection()
{
    const QString file = path(u"hand.ini"_s);
    // Two edge cases in one input: a blank line before the next section, and a last line without a
    // line end. z=3 goes straight after x=1, ahead of the blank line. y=2 has to be ended first,
    // or the new key would join it as "y=2w=4".
    QVERIFY(writeAll(file, "[A]\nx=1\n\n[B]\ny=2"));
    QVERIFY(writeIniValue(file, u"a"_s, u"z"_s, u"3"_s));
    QVERIFY(writeIniValue(file, u"b"_s, u"w"_s, u"4"_s));
    QCOMPARE(readFile(file), QByteArray("[A]\r\nx=1\r\nz=3\r\n\r\n[B]\r\ny=2\r\nw=4\r\n"));
}

void TestIni::roundTrip_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    // Kept apart from the value written because blanks around a value are lost: "  x y  " reads
    // back as "x y". In the other rows the two are equal.
    QTest::addColumn<QString>("readBack");

    const QString section = u"设置"_s;
    const QString key = u"值"_s;
    QTest::newRow("digit") << section << key << u"1"_s << u"1"_s;
    QTest::newRow("Chinese") << section << key << u"背景音乐开"_s << u"背景音乐开"_s;
    QTest::newRow("blanks around are read trimmed") << section << key << u"  x y  "_s << u"x y"_s;
    QTest::newRow("empty") << section << key << QString() << QString();
    QTest::newRow("equals and semicolon") << section << key << u"a=b;c"_s << u"a=b;c"_s;
    // Names that only look odd read back the same.
    QTest::newRow("key with semicolon and bracket inside") << section << u"k;[x]"_s << u"1"_s << u"1"_s;
    QTest::newRow("key with blanks inside") << section << u"a \tb"_s << u"1"_s << u"1"_s;
    QTest::newRow("key ending with bracket") << section << u"k]"_s << u"1"_s << u"1"_s;
    QTest::newRow("empty key") << section << QString() << u"1"_s << u"1"_s;
    // Ending the name at the first closing bracket would leave just "a", and the lookup would
    // fail.
    QTest::newRow("section holding brackets") << u"a]b[c]"_s << key << u"1"_s << u"1"_s;
    QTest::newRow("section holding equals and semicolon") << u";a=b"_s << key << u"1"_s << u"1"_s;
    QTest::newRow("section with blanks around") << u" a "_s << key << u"1"_s << u"1"_s;
    QTest::newRow("empty section") << QString() << key << u"1"_s << u"1"_s;
}

void TestIni::roundTrip()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, readBack);
    const QString file = path(u"round.ini"_s);
    QVERIFY(writeIniValue(file, section, key, value));
    // This second write has to take over what the first one stored, so the value checked below has
    // survived a rewrite of the file beside another section.
    QVERIFY(writeIniValue(file, u"other"_s, u"k"_s, u"v"_s));
    QCOMPARE(readIniValue(file, section, key), readBack);
    QCOMPARE(readIniValue(file, u"OTHER"_s, u"K"_s), u"v"_s);
}

void TestIni::readsWindowsFiles()
{
    // A file written on a Chinese Windows is in GBK.
    const QString file = path(u"gbk.ini"_s);
    // The name and value are raw GBK bytes, and nothing in the call below says which encoding the
    // file has.
    QVERIFY(writeAll(file, "[" + toGbk(u"音乐"_s) + "]\r\nname=" + toGbk(u"晴天"_s) + "\r\n"));
    QCOMPARE(readIniValue(file, u"音乐"_s, u"name"_s), u"晴天"_s);
    // A UTF-8 mark at the start does not hide the first section.
    const QString bom = path(u"bom.ini"_s);
    // The escape \xBF ends at the bracket because that is no hex digit; a letter from a to f in
    // its place would be read as part of the escape.
    QVERIFY(writeAll(bom, "\xEF\xBB\xBF[S]\r\nk=v\r\n"));
    QCOMPARE(readIniValue(bom, u"s"_s, u"k"_s), u"v"_s);
    // The three bytes of the mark must still be in front after a rewrite, and the section must be
    // found behind them rather than added again.
    QVERIFY(writeIniValue(bom, u"s"_s, u"k"_s, u"w"_s));
    QCOMPARE(readFile(bom), QByteArray("\xEF\xBB\xBF[S]\r\nk=w\r\n"));
}

void TestIni::unwritablePathFails()
{
    // The parent directories are missing. The write does not create them and reports the failure
    // by returning false.
    QVERIFY(!writeIniValue(path(u"no/such/dir/x.ini"_s), u"s"_s, u"k"_s, u"v"_s));
    QVERIFY(!QFile::exists(path(u"no/such/dir/x.ini"_s)));
}

// A line break in a section, key or value must not add a section or key of its own; nor may a
// key that would be read back as another key, a comment or a section line.
void TestIni::lineBreaksAreNotWritten_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("value, CR LF") << u"music"_s << u"k"_s << u"1\r\n[evil]\r\nx=2"_s;
    QTest::newRow("value, LF") << u"music"_s << u"k"_s << u"1\n[evil]\nx=2"_s;
    QTest::newRow("value, CR") << u"music"_s << u"k"_s << u"1\r[evil]\rx=2"_s;
    QTest::newRow("key") << u"music"_s << u"k\n[evil]\nx"_s << u"2"_s;
    QTest::newRow("section") << u"music]\n[evil"_s << u"x"_s << u"2"_s;
    // The literal operator is given the length, so the string goes on behind the zero character:
    // it has 8 characters, not 1.
    QTest::newRow("zero character") << u"music"_s << u"k"_s << QString(u"1\0[evil]"_s);
    // Written out, this would be the line "x=2=1", which reads back as key x with the value "2=1".
    QTest::newRow("key holding equals") << u"music"_s << u"x=2"_s << u"1"_s;
    // The line would be "k=1=2" and would stand for k, a key the file already has.
    QTest::newRow("key holding equals of a key present") << u"music"_s << u"k=1"_s << u"2"_s;
    QTest::newRow("key starting with semicolon") << u"music"_s << u";k"_s << u"1"_s;
    QTest::newRow("key of a section line") << u"music"_s << u"[evil]"_s << u"x=2"_s;
    QTest::newRow("key starting with bracket") << u"music"_s << u"[k"_s << u"1"_s;
    QTest::newRow("key starting with blank") << u"music"_s << u" k"_s << u"1"_s;
    QTest::newRow("key ending with tab") << u"music"_s << u"k\t"_s << u"1"_s;
    QTest::newRow("key of blanks only") << u"music"_s << u" "_s << u"1"_s;
    // The section is not in the file yet. The key has to be refused before a section line is
    // added, or an empty [evil] would be left behind.
    QTest::newRow("bad key in a new section") << u"evil"_s << u"x "_s << u"2"_s;
}

void TestIni::lineBreaksAreNotWritten()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    const QString file = path(u"inject.ini"_s);
    const QByteArray before = "[music]\r\nk=0\r\n";
    QVERIFY(writeAll(file, before));
    // Each row must be refused as a whole, not written in part or with the odd characters taken
    // out. The equal bytes show this; the two reads after them show that no x turned up under evil
    // and that k still gives 0.
    QVERIFY(!writeIniValue(file, section, key, value));
    QCOMPARE(readFile(file), before);
    QCOMPARE(readIniValue(file, u"evil"_s, u"x"_s), QString());
    QCOMPARE(readIniValue(file, u"music"_s, u"k"_s), u"0"_s);
}

QTEST_GUILESS_MAIN(TestIni)
#include "test_ini.moc"
