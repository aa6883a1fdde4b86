// The Linux side of the INI agreement with the Windows profile API. The Wine leg reads
// writer_output.ini through GetPrivateProfileStringA and checks that
// WritePrivateProfileStringA produces profile_api_output.ini byte for byte; here our
// own writer must produce the first and our reader must read the second the same.

#include "core/ini.h"
#include "testfiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace launcher;

using launcher::test::readFile;

namespace {

QString fixture(const char *name)
{
    return QStringLiteral(LAUNCHER_TEST_FIXTURES "/ini/") + QLatin1String(name);
}

} // namespace

class TestIniProfileFixtures : public QObject
{
    Q_OBJECT

private slots:
    void writerMatchesWhatTheProfileApiReads();
    void readerReadsWhatTheProfileApiWrote_data();
    void readerReadsWhatTheProfileApiWrote();
};

void TestIniProfileFixtures::writerMatchesWhatTheProfileApiReads()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString path = tmp.filePath(QStringLiteral("Music configuration.ini"));
    QVERIFY(writeIniValue(path, QStringLiteral("Music configuration"), QStringLiteral("configuration"),
                          QStringLiteral("1")));
    QVERIFY(writeIniValue(path, QStringLiteral("Music configuration"), QStringLiteral("volume"),
                          QStringLiteral("80")));
    QVERIFY(writeIniValue(path, QStringLiteral("Window"), QStringLiteral("title"),
                          QStringLiteral("launcher main")));
    const QByteArray expected = readFile(fixture("writer_output.ini"));
    QVERIFY(!expected.isEmpty());
    QCOMPARE(readFile(path), expected);
}

void TestIniProfileFixtures::readerReadsWhatTheProfileApiWrote_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("switch") << QStringLiteral("Music configuration") << QStringLiteral("configuration")
                            << QStringLiteral("0");
    QTest::newRow("second key") << QStringLiteral("Music configuration") << QStringLiteral("volume")
                                << QStringLiteral("80");
    // The profile API wrote these in GBK.
    QTest::newRow("chinese") << QStringLiteral("音乐") << QStringLiteral("歌名")
                             << QStringLiteral("轻音乐 一");
    QTest::newRow("missing key") << QStringLiteral("音乐") << QStringLiteral("none") << QString();
}

void TestIniProfileFixtures::readerReadsWhatTheProfileApiWrote()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QCOMPARE(readIniValue(fixture("profile_api_output.ini"), section, key), value);
}

QTEST_GUILESS_MAIN(TestIniProfileFixtures)
#include "test_ini_profile_fixtures.moc"
