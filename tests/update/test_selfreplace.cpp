#include "testfiles.h"
#include "update/replacescript.h"
#include "update/selfreplace.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

using namespace launcher;

using launcher::test::readFile;

namespace {

bool writeAll(const QString &path, const QByteArray &bytes, QFile::Permissions permissions)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    if (f.write(bytes) != bytes.size())
        return false;
    f.close();
    return QFile::setPermissions(path, permissions);
}

const QFile::Permissions kPlainFile = QFile::ReadOwner | QFile::WriteOwner;
const QFile::Permissions kProgramFile = kPlainFile | QFile::ExeOwner;

// A stand-in program: records the name it was started under in its marker file.
QByteArray markerProgram(const QString &marker)
{
    return "#!/bin/sh\nprintf '%s' \"$0\" > '" + marker.toUtf8() + "'\n";
}

// Runs the script the way the program does: from the current directory, by its own name.
bool runScript(const QString &dir)
{
    QProcess sh;
    sh.setWorkingDirectory(dir);
    sh.start(QStringLiteral("/bin/sh"),
             {QString::fromUtf8(kUpdateShellFileName.data(), qsizetype(kUpdateShellFileName.size()))});
    if (!sh.waitForFinished(60000))
        return false;
    return sh.exitStatus() == QProcess::NormalExit && sh.exitCode() == 0;
}

QString fromStd(std::string_view s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

} // namespace

class TestSelfReplace : public QObject
{
    Q_OBJECT

private slots:
    void constants();
    void batchScript_data();
    void batchScript();
    void windowsScriptEncoding_data();
    void windowsScriptEncoding();
    void posixScriptReplaces_data();
    void posixScriptReplaces();
    void posixScriptKeepsExistingTarget();
    void posixScriptEndsRunningCopy();
    void posixScriptWorksInProgramFolder_data();
    void posixScriptWorksInProgramFolder();
};

void TestSelfReplace::constants()
{
    QCOMPARE(fromStd(kUpdateTempFileName), QStringLiteral("QPLXMD5.exe.tmp"));
    QCOMPARE(fromStd(kUpdateBatchFileName), QStringLiteral("5update.bat"));
    QCOMPARE(fromStd(kUpdateShellFileName), QStringLiteral("5update.sh"));
    QCOMPARE(QString::fromStdString(updatedProgramName("a.exe")), QStringLiteral("已更新_a.exe"));
    // Every update adds the prefix once more.
    QCOMPARE(QString::fromStdString(updatedProgramName(updatedProgramName("a.exe"))),
             QStringLiteral("已更新_已更新_a.exe"));
}

void TestSelfReplace::batchScript_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("fixture");
    QTest::newRow("chinese") << QStringLiteral("轻量启动器.exe") << QStringLiteral("5update_chinese.bat");
    // "%" must come out doubled; & ^ ! and blanks stay as they are inside the quotes.
    QTest::newRow("marks") << QStringLiteral("my tool 100% & more^!.exe")
                           << QStringLiteral("5update_marks.bat");
}

void TestSelfReplace::batchScript()
{
    QFETCH(QString, name);
    QFETCH(QString, fixture);
    const QByteArray expected = readFile(QStringLiteral(LAUNCHER_TEST_FIXTURES "/") + fixture);
    QVERIFY(!expected.isEmpty());

    const std::string utf8 = batchScriptUtf8(name.toStdString());
    QStringEncoder gbk("GBK");
    QVERIFY(gbk.isValid());
    const QByteArray bytes = gbk.encode(QString::fromStdString(utf8));
    QVERIFY(!gbk.hasError());
    QCOMPARE(bytes, expected);
}

// The Windows script for a name: the GBK script, byte for byte, whenever GBK holds the
// name; otherwise a script in plain ASCII that holds no name and gets both names,
// exactly, as arguments.
void TestSelfReplace::windowsScriptEncoding_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("gbk");
    QTest::addColumn<QString>("fixture"); // empty: the GBK bytes of batchScriptUtf8
    QTest::newRow("chinese") << QStringLiteral("轻量启动器.exe") << true
                             << QStringLiteral("5update_chinese.bat");
    QTest::newRow("marks") << QStringLiteral("my tool 100% & more^!.exe") << true
                           << QStringLiteral("5update_marks.bat");
    QTest::newRow("plain") << QStringLiteral("launcher.exe") << true << QString();
    // GBK has the pinyin letters and the plain Greek and Cyrillic alphabets.
    QTest::newRow("pinyin accent") << QStringLiteral("café.exe") << true << QString();
    QTest::newRow("greek") << QStringLiteral("λφα.exe") << true << QString();
    QTest::newRow("korean") << QStringLiteral("업데이트.exe") << false
                            << QStringLiteral("5update_unicode.bat");
    QTest::newRow("emoji") << QStringLiteral("launcher😀.exe") << false
                           << QStringLiteral("5update_unicode.bat");
    QTest::newRow("accented greek") << QStringLiteral("ἄλφα.exe") << false
                                    << QStringLiteral("5update_unicode.bat");
    QTest::newRow("diaeresis") << QStringLiteral("naïve.exe") << false
                               << QStringLiteral("5update_unicode.bat");
    QTest::newRow("korean with marks")
        << QStringLiteral("업데이트 100% & a^b!,c;d=e.exe") << false << QStringLiteral("5update_unicode.bat");
}

void TestSelfReplace::windowsScriptEncoding()
{
    QFETCH(QString, name);
    QFETCH(bool, gbk);
    QFETCH(QString, fixture);
    const QString batName = fromStd(kUpdateBatchFileName);
    const QString updated = QString::fromStdString(updatedProgramName(name.toStdString()));
    QCOMPARE(gbkCarries(name), gbk);

    const ReplaceScript script = windowsScriptFor(name);
    QCOMPARE(script.fileName, batName);
    QCOMPARE(script.program, QStringLiteral("cmd.exe"));
    QByteArray expected;
    if (fixture.isEmpty()) {
        QStringEncoder encoder("GBK");
        expected = encoder.encode(QString::fromStdString(batchScriptUtf8(name.toStdString())));
        QVERIFY(!encoder.hasError());
    } else {
        expected = readFile(QStringLiteral(LAUNCHER_TEST_FIXTURES "/") + fixture);
        QVERIFY(!expected.isEmpty());
    }
    QCOMPARE(script.bytes, expected);

    if (gbk) {
        QCOMPARE(script.arguments, (QStringList{QStringLiteral("/c"), batName}));
        QCOMPARE(script.bytes, windowsReplaceScript(name).bytes);
        return;
    }
    // Nothing in the script depends on a code page, and no "?" stands in for a lost
    // character; the names go whole, each with the blank the script takes off.
    for (const char c : script.bytes)
        QVERIFY2(uchar(c) < 0x80, "a byte outside ASCII");
    QVERIFY(!script.bytes.contains('?'));
    QVERIFY(!script.bytes.contains(name.toUtf8()));
    QCOMPARE(script.arguments, (QStringList{QStringLiteral("/c"), batName, name + u' ', updated + u' '}));
}

void TestSelfReplace::posixScriptReplaces_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << QStringLiteral("launcher");
    QTest::newRow("blanks") << QStringLiteral("my  launcher v1.exe");
    QTest::newRow("ampersand") << QStringLiteral("a&b.exe");
    QTest::newRow("percent") << QStringLiteral("100%.exe");
    QTest::newRow("quote") << QStringLiteral("it's.exe");
    QTest::newRow("shell marks") << QStringLiteral("$(touch x)`y`;*.exe");
    QTest::newRow("chinese") << QStringLiteral("轻量启动器");
    QTest::newRow("leading dash") << QStringLiteral("-rf");
}

void TestSelfReplace::posixScriptReplaces()
{
    QFETCH(QString, name);
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QDir dir(tmp.path());
    const QString newName = QString::fromStdString(updatedProgramName(name.toStdString()));
    const QString marker = dir.filePath(QStringLiteral("started.txt"));

    QVERIFY(writeAll(dir.filePath(name), "old program", kProgramFile));
    // As downloaded: no exec bit yet.
    QVERIFY(writeAll(dir.filePath(fromStd(kUpdateTempFileName)), markerProgram(marker), kPlainFile));
    const QString script = dir.filePath(fromStd(kUpdateShellFileName));
    QVERIFY(writeAll(script, QByteArray::fromStdString(posixScriptUtf8(name.toStdString())), kPlainFile));

    QVERIFY(runScript(tmp.path()));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker) && !readFile(marker).isEmpty(), 30000);

    QCOMPARE(QString::fromUtf8(readFile(marker)), QStringLiteral("./") + newName);
    QVERIFY(!QFile::exists(dir.filePath(name)));
    QVERIFY(!QFile::exists(dir.filePath(fromStd(kUpdateTempFileName))));
    QVERIFY(!QFile::exists(script));
    QCOMPARE(readFile(dir.filePath(newName)), markerProgram(marker));
    // Nothing but the new program and its marker is left; no quoting slip made stray files.
    QStringList left = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    left.sort();
    QStringList expected{newName, QStringLiteral("started.txt")};
    expected.sort();
    QCOMPARE(left, expected);
}

void TestSelfReplace::posixScriptKeepsExistingTarget()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QDir dir(tmp.path());
    const QString name = QStringLiteral("launcher");
    const QString newName = QStringLiteral("已更新_launcher");
    const QString marker = dir.filePath(QStringLiteral("started.txt"));
    const QByteArray existing = "#!/bin/sh\necho existing > '" + marker.toUtf8() + "'\n";

    QVERIFY(writeAll(dir.filePath(name), "old program", kProgramFile));
    QVERIFY(writeAll(dir.filePath(newName), existing, kProgramFile));
    QVERIFY(writeAll(dir.filePath(fromStd(kUpdateTempFileName)), markerProgram(marker), kPlainFile));
    QVERIFY(writeAll(dir.filePath(fromStd(kUpdateShellFileName)),
                     QByteArray::fromStdString(posixScriptUtf8(name.toStdString())), kPlainFile));

    QVERIFY(runScript(tmp.path()));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker) && !readFile(marker).isEmpty(), 30000);

    // The rename failed: the existing file was started and the download stays.
    QCOMPARE(readFile(marker), QByteArray("existing\n"));
    QCOMPARE(readFile(dir.filePath(newName)), existing);
    QCOMPARE(readFile(dir.filePath(fromStd(kUpdateTempFileName))), markerProgram(marker));
    QVERIFY(!QFile::exists(dir.filePath(name)));
    QVERIFY(!QFile::exists(dir.filePath(fromStd(kUpdateShellFileName))));
}

void TestSelfReplace::posixScriptEndsRunningCopy()
{
    // A real executable under the new name (longer than the 15 bytes Linux keeps of a
    // process name) must be ended by the script's first step.
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QDir dir(tmp.path());
    const QString name = QStringLiteral("轻量启动器");
    const QString newName = QString::fromStdString(updatedProgramName(name.toStdString()));
    QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), dir.filePath(newName)));
    QVERIFY(QFile::setPermissions(dir.filePath(newName), kProgramFile));
    QVERIFY(writeAll(dir.filePath(name), "old program", kProgramFile));
    QVERIFY(writeAll(dir.filePath(fromStd(kUpdateTempFileName)), "new program", kPlainFile));
    QVERIFY(writeAll(dir.filePath(fromStd(kUpdateShellFileName)),
                     QByteArray::fromStdString(posixScriptUtf8(name.toStdString())), kPlainFile));

    QProcess running;
    running.setWorkingDirectory(tmp.path());
    running.start(dir.filePath(newName), {QStringLiteral("600")});
    QVERIFY(running.waitForStarted(30000));

    QVERIFY(runScript(tmp.path()));
    QVERIFY(running.waitForFinished(30000));
    QCOMPARE(running.exitStatus(), QProcess::CrashExit);
    // The file of that name still exists, so the download was not renamed.
    QVERIFY(QFile::exists(dir.filePath(fromStd(kUpdateTempFileName))));
    QVERIFY(!QFile::exists(dir.filePath(name)));
}

// The program was started from another folder, which holds a file of the program's name:
// the script replaces the program in its own folder and leaves that file alone.
void TestSelfReplace::posixScriptWorksInProgramFolder_data()
{
    QTest::addColumn<bool>("downloadInProgramFolder");
    QTest::addColumn<QString>("name");
    QTest::newRow("download beside the program") << true << QStringLiteral("launcher");
    QTest::newRow("download in the current folder") << false << QStringLiteral("launcher");
    QTest::newRow("quote and blanks in the name") << true << QStringLiteral("it's my launcher");
}

void TestSelfReplace::posixScriptWorksInProgramFolder()
{
    QFETCH(bool, downloadInProgramFolder);
    QFETCH(QString, name);
    QTemporaryDir programTmp, startTmp;
    QVERIFY(programTmp.isValid() && startTmp.isValid());
    // A quote and a blank in the folder's name as well.
    const QDir base(programTmp.path());
    QVERIFY(base.mkdir(QStringLiteral("it's here")));
    const QDir program(base.filePath(QStringLiteral("it's here")));
    const QDir start(startTmp.path());
    const QString newName = QString::fromStdString(updatedProgramName(name.toStdString()));
    const QString marker = base.filePath(QStringLiteral("started.txt"));
    const QDir downloadDir = downloadInProgramFolder ? program : start;
    const QString download = downloadDir.filePath(fromStd(kUpdateTempFileName));

    QVERIFY(writeAll(program.filePath(name), "old program", kProgramFile));
    QVERIFY(writeAll(start.filePath(name), "someone else's file", kPlainFile));
    QVERIFY(writeAll(download, markerProgram(marker), kPlainFile));
    const QString script = start.filePath(fromStd(kUpdateShellFileName));
    QVERIFY(writeAll(script,
                     QByteArray::fromStdString(posixScriptUtf8(
                         name.toStdString(), program.path().toStdString(), download.toStdString())),
                     kPlainFile));

    QVERIFY(runScript(start.path()));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker) && !readFile(marker).isEmpty(), 30000);

    QCOMPARE(QString::fromUtf8(readFile(marker)), QStringLiteral("./") + newName);
    QVERIFY(!QFile::exists(program.filePath(name)));
    QCOMPARE(readFile(program.filePath(newName)), markerProgram(marker));
    QVERIFY(!QFile::exists(download));
    QVERIFY(!QFile::exists(script));
    // The start folder keeps its file and gets nothing new.
    QCOMPARE(readFile(start.filePath(name)), QByteArray("someone else's file"));
    QCOMPARE(start.entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{name});
}

QTEST_GUILESS_MAIN(TestSelfReplace)
#include "test_selfreplace.moc"
