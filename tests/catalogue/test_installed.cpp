// What the catalogue knows of installed programs: the uninstall entries matched to the
// records, the state in words, and how a checked installer is run.

#include "catalogue/catalogue.h"
#include "catalogue/installcommand.h"
#include "catalogue/installedstate.h"
#include "core/installedprograms.h"
#include "core/registrystore.h"
#include "testfiles.h"

#include <QCryptographicHash>
#include <QTemporaryDir>
#include <QTest>

using namespace launcher;
using namespace Qt::StringLiterals;

// Follows a catalogue record through two chains: uninstall entries read from a registry file are
// matched to it and turned into a state and its words, and its installer type, switches and scope
// become a command whose exit code is put into words. The hash check of the downloaded file is
// tested on real files. Most tests are tables of rows with the expected result beside the input;
// those that need files make a temporary directory of their own. No installer is started. The
// declarations here let the result types be used as values in the test tables.
Q_DECLARE_METATYPE(launcher::InstalledState)
Q_DECLARE_METATYPE(launcher::InstallOutcome)
Q_DECLARE_METATYPE(launcher::InstallerCheck)

namespace {

using Programs = std::vector<InstalledProgram>;

// Sets only what matching and state depend on in these tests; the other fields keep their
// defaults. All three parameters are QString, so swapped arguments would still compile: the order
// is code, name, version.
CatalogueRecord record(const QString &productCode, const QString &displayName, const QString &version)
{
    CatalogueRecord r;
    r.kind = EntryKind::Download;
    r.version = version;
    r.install.productCode = productCode;
    r.install.displayName = displayName;
    return r;
}

// The order is type, switches, scope, again all QString. Empty switches leave the choice to the
// installer type, and "machine" as scope is what makes a command elevated.
CatalogueRecord::Install installOf(const QString &type, const QString &silent, const QString &scope)
{
    CatalogueRecord::Install install;
    install.installerType = type;
    install.silent = silent;
    install.scope = scope;
    return install;
}

// 38 characters: 36 for the code and one for each brace. The rows that strip the braces with
// mid(1, 36) rely on this.
const QString chromeCode = u"{EC9ADCD4-8C4A-3267-88EA-C3B7C656B903}"_s;

} // namespace

// Qt Test pairs the slots by name: matching() runs once for each row that matching_data() adds, so
// a renamed test needs its data function renamed with it. Slots without a data function run once.
class TestInstalled : public QObject
{
    Q_OBJECT

private slots:
    void matching_data();
    void matching();
    void state_data();
    void state();
    void storedEntries();
    void builtInRecordsAgainstTheStore();
    void switchesAndCommands_data();
    void switchesAndCommands();
    void splitting_data();
    void splitting();
    void exitCodes_data();
    void exitCodes();
    void installerCheck();
    void fileChangedAfterItsCheckIsRefused();
};

// The two matchers are judged separately on the same program, so a row can expect one to match and
// the other not. Where a row leaves the code or the name empty, the matcher for it must say false,
// even though the program has both.
void TestInstalled::matching_data()
{
    QTest::addColumn<QString>("productCode");
    QTest::addColumn<QString>("displayName");
    QTest::addColumn<InstalledProgram>("program");
    QTest::addColumn<bool>("byCode");
    QTest::addColumn<bool>("byName");

    const InstalledProgram chrome{chromeCode, u"Google Chrome"_s, u"144.0.7559.110"_s};
    QTest::newRow("the product code names the key") << chromeCode << QString() << chrome << true << false;
    QTest::newRow("a code in another case") << chromeCode.toLower() << QString() << chrome << true << false;
    QTest::newRow("a code without braces") << chromeCode.mid(1, 36) << QString() << chrome << true << false;
    // The reverse of the row before: here the registry key lacks the braces and the record has
    // them.
    QTest::newRow("a key without braces")
        << chromeCode << QString() << InstalledProgram{chromeCode.mid(1, 36), {}, {}} << true << false;
    // Differs from chromeCode in the last digit alone, 4 for 3.
    QTest::newRow("another product's code")
        << u"{EC9ADCD4-8C4A-3267-88EA-C3B7C656B904}"_s << QString() << chrome << false << false;
    // The key has to match as a whole. A prefix test would take the plugin for the office program.
    QTest::newRow("a key that only begins with the code")
        << u"Kingsoft Office"_s << QString() << InstalledProgram{u"Kingsoft Office Plugin"_s, {}, {}} << false
        << false;
    // Ignoring case holds for plain key names too, not just for codes in braces. The display name
    // 微信 has no part in it.
    QTest::newRow("a plain key name")
        << u"weixin"_s << QString() << InstalledProgram{u"Weixin"_s, u"微信"_s, u"4.1.15.56"_s} << true
        << false;
    // Both sides are empty and so compare equal; the matcher has to turn down an empty code before
    // comparing.
    QTest::newRow("no code matches nothing")
        << QString() << QString() << InstalledProgram{QString(), {}, {}} << false << false;
    QTest::newRow("the whole display name") << QString() << u"Google Chrome"_s << chrome << false << true;
    QTest::newRow("a display name in another case")
        << QString() << u"google chrome"_s << chrome << false << true;
    // Further text may follow the name when a new word begins there: "7-Zip" is followed by a
    // blank and "23.01 (x64)".
    QTest::newRow("a display name with the version after it")
        << QString() << u"7-Zip"_s << InstalledProgram{u"7-Zip"_s, u"7-Zip 23.01 (x64)"_s, u"23.01"_s}
        << false << true;
    // Also begins with the wanted name, but the next character is the "c" of "Chromecast", so the
    // word goes on and nothing matches.
    QTest::newRow("a longer word is another program")
        << QString() << u"Google Chrome"_s << InstalledProgram{u"x"_s, u"Google Chromecast"_s, {}} << false
        << false;
    // The name is compared with the program's display name and not with its key, which would have
    // matched here.
    QTest::newRow("a display name is not the key's name")
        << QString() << u"Weixin"_s << InstalledProgram{u"Weixin"_s, u"微信"_s, {}} << false << false;
    QTest::newRow("an entry without display name")
        << QString() << u"Google Chrome"_s << InstalledProgram{u"Google Chrome"_s, {}, {}} << false << false;
}

void TestInstalled::matching()
{
    QFETCH(QString, productCode);
    QFETCH(QString, displayName);
    QFETCH(InstalledProgram, program);
    QFETCH(bool, byCode);
    QFETCH(bool, byName);
    // The version stays empty, as neither matcher should depend on it.
    const CatalogueRecord r = record(productCode, displayName, {});
    QCOMPARE(matchesProductCode(r.install, program), byCode);
    QCOMPARE(matchesDisplayName(r.install, program), byName);
}

// The expected state lists installed, version and newerVersion in that order. newerVersion is
// filled only where the record's version is higher than the installed one; it then gives the
// "可更新到" part of the text and turns the mark from "已安装" into "可更新".
void TestInstalled::state_data()
{
    QTest::addColumn<CatalogueRecord>("rec");
    QTest::addColumn<Programs>("programs");
    QTest::addColumn<InstalledState>("expected");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("mark");

    // Most rows below set this record at 12.3 against an installed version, such as the 12.1 of
    // office121.
    const CatalogueRecord office = record(u"Kingsoft Office"_s, {}, u"12.3"_s);
    const InstalledProgram office121{u"Kingsoft Office"_s, u"WPS Office"_s, u"12.1"_s};
    const InstalledProgram other{u"Other"_s, u"Other"_s, u"1.0"_s};

    QTest::newRow("not installed") << office << Programs{other} << InstalledState{} << QString() << QString();
    QTest::newRow("nothing installed") << office << Programs{} << InstalledState{} << QString() << QString();
    QTest::newRow("an older version")
        << office << Programs{other, office121} << InstalledState{true, u"12.1"_s, u"12.3"_s}
        << u"已安装 12.1，可更新到 12.3"_s << u"可更新"_s;
    QTest::newRow("the same version")
        << office << Programs{{u"kingsoft office"_s, {}, u"12.3"_s}} << InstalledState{true, u"12.3"_s, {}}
        << u"已安装 12.3"_s << u"已安装"_s;
    QTest::newRow("the same version written longer")
        << office << Programs{{u"Kingsoft Office"_s, {}, u"12.3.0.0"_s}}
        << InstalledState{true, u"12.3.0.0"_s, {}} << u"已安装 12.3.0.0"_s << u"已安装"_s;
    // Part by part 10 is more than 3, so the installed program is ahead. Compared as texts,
    // "12.10" would sort before "12.3" and an older version would be offered as an update.
    QTest::newRow("a newer version than the record's")
        << office << Programs{{u"Kingsoft Office"_s, {}, u"12.10"_s}} << InstalledState{true, u"12.10"_s, {}}
        << u"已安装 12.10"_s << u"已安装"_s;
    QTest::newRow("numbers, not texts: 12.10 over 12.9")
        << record(u"Kingsoft Office"_s, {}, u"12.10"_s) << Programs{{u"Kingsoft Office"_s, {}, u"12.9"_s}}
        << InstalledState{true, u"12.9"_s, u"12.10"_s} << u"已安装 12.9，可更新到 12.10"_s << u"可更新"_s;
    // With no installed version there is nothing to compare: the program counts as installed, no
    // update is offered and the text leaves the number out.
    QTest::newRow("a version not known") << office << Programs{{u"Kingsoft Office"_s, {}, {}}}
                                         << InstalledState{true, {}, {}} << u"已安装"_s << u"已安装"_s;
    QTest::newRow("a record without version")
        << record(u"Kingsoft Office"_s, {}, {}) << Programs{office121} << InstalledState{true, u"12.1"_s, {}}
        << u"已安装 12.1"_s << u"已安装"_s;
    // Both entries match. Taking the last one, 12.1, would offer an update to the 12.3 that is
    // already there.
    QTest::newRow("of two entries the newer counts")
        << office << Programs{{u"Kingsoft Office"_s, {}, u"12.3"_s}, office121}
        << InstalledState{true, u"12.3"_s, {}} << u"已安装 12.3"_s << u"已安装"_s;
    // The entry without a version comes first, so stopping at the first match would lose the 12.1
    // and with it the update.
    QTest::newRow("an entry without version does not hide one with")
        << office << Programs{{u"Kingsoft Office"_s, {}, {}}, office121}
        << InstalledState{true, u"12.1"_s, u"12.3"_s} << u"已安装 12.1，可更新到 12.3"_s << u"可更新"_s;
    // The entry that matches by name alone comes first, at 120.0. Taking it would offer an update
    // to 144.0, which the entry with the product code shows as installed.
    QTest::newRow("the product code before the display name")
        << record(chromeCode, u"Google Chrome"_s, u"144.0"_s)
        << Programs{{u"Google Chrome"_s, u"Google Chrome"_s, u"120.0"_s}, {chromeCode, {}, u"144.0"_s}}
        << InstalledState{true, u"144.0"_s, {}} << u"已安装 144.0"_s << u"已安装"_s;
    // The key is another code, so no entry matches by code, and only then does the display name
    // decide.
    QTest::newRow("the display name where no key has the product code")
        << record(chromeCode, u"Google Chrome"_s, u"144.0"_s)
        << Programs{{u"{11111111-2222-3333-4444-555555555555}"_s, u"Google Chrome"_s, u"120.0.1"_s}}
        << InstalledState{true, u"120.0.1"_s, u"144.0"_s} << u"已安装 120.0.1，可更新到 144.0"_s
        << u"可更新"_s;
    // Empty code and name on both sides must not meet as equal, or any nameless entry would count
    // as this record's program.
    QTest::newRow("a record that names neither")
        << record({}, {}, u"1.0"_s) << Programs{{QString(), QString(), u"0.9"_s}} << InstalledState{}
        << QString() << QString();
}

void TestInstalled::state()
{
    QFETCH(CatalogueRecord, rec);
    QFETCH(Programs, programs);
    QFETCH(InstalledState, expected);
    QFETCH(QString, text);
    QFETCH(QString, mark);
    const InstalledState actual = installedState(rec, programs);
    // Compared field by field, so a failure shows which of the three differs. The two texts are
    // then made from the actual state, not from the expected one.
    QCOMPARE(actual.installed, expected.installed);
    QCOMPARE(actual.version, expected.version);
    QCOMPARE(actual.newerVersion, expected.newerVersion);
    QCOMPARE(installedStateText(actual), text);
    QCOMPARE(installedMarkText(actual), mark);
}

// Writes keys through RegistryStore and reads them back with StoredInstalledPrograms, which is
// given only the file's path. Each direct child of the uninstall key becomes one program, with
// empty texts for values that are missing or of another type.
void TestInstalled::storedEntries()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(u"registry.reg"_s);
    const QString uninstall = QString::fromUtf16(UninstallKeyPath);
    RegistryStore store(file);
    QVERIFY(store.setString(uninstall + uR"(\Weixin)"_s, u"DisplayName"_s, u"微信"_s));
    QVERIFY(store.setString(uninstall + uR"(\Weixin)"_s, u"DisplayVersion"_s, u"4.0.1"_s));
    QVERIFY(store.setString(uninstall + uR"(\Weixin)"_s, u"UninstallString"_s, uR"("C:\x\uninst.exe")"_s));
    // A key with neither value, and one with a version that is no text.
    QVERIFY(store.setDword(uninstall + u'\\' + chromeCode, u"SystemComponent"_s, 1));
    // The entry stays in the list with an empty version; the number 7 must not turn into the text
    // "7".
    QVERIFY(store.setDword(uninstall + uR"(\Numbered)"_s, u"DisplayVersion"_s, 7));
    // Neither a key further down nor one beside the uninstall key is a program.
    QVERIFY(store.setString(uninstall + uR"(\Weixin\Parts)"_s, u"DisplayName"_s, u"Part"_s));
    // There is no backslash before "Other", so this is a neighbour whose path begins with the same
    // text as the uninstall key. A bare prefix test would let it in.
    QVERIFY(store.setString(uninstall + u"Other\\X"_s, u"DisplayName"_s, u"X"_s));
    QVERIFY(store.setString(uR"(Software\Elsewhere\Y)"_s, u"DisplayName"_s, u"Y"_s));

    const Programs read = StoredInstalledPrograms(file).read();
    // The comparison of vectors depends on order: the programs are expected in the order in which
    // their keys were first written above.
    const Programs expected{
        {u"Weixin"_s, u"微信"_s, u"4.0.1"_s}, {chromeCode, {}, {}}, {u"Numbered"_s, {}, {}}};
    QCOMPARE(read, expected);
    // A store file that does not exist reads as no programs at all, not as a failure.
    QVERIFY(StoredInstalledPrograms(dir.filePath(u"missing.reg"_s)).read().empty());
}

// The expected texts are put together from the records' own versions, so new versions in the
// records need no change here as long as the one for 微信 stays above 3.9.12.
void TestInstalled::builtInRecordsAgainstTheStore()
{
    // The records the program ships, against entries as their installers write them.
    const CatalogueFeedRecords &records = builtInPackageRecords();
    const CatalogueRecord wechat = records.value(u"微信"_s);
    const CatalogueRecord chrome = records.value(u"谷歌浏览器"_s);
    // Guards the steps below: an empty product code would put the value on the bare uninstall
    // path, and an empty version would leave no update to report.
    QVERIFY(!wechat.install.productCode.isEmpty() && !wechat.version.isEmpty());
    QVERIFY(chrome.install.productCode.startsWith(u'{'));

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(u"registry.reg"_s);
    const QString uninstall = QString::fromUtf16(UninstallKeyPath) + u'\\';
    RegistryStore store(file);
    // Written in capitals on purpose, so that a shipped record also has to match without regard to
    // case.
    QVERIFY(
        store.setString(uninstall + wechat.install.productCode.toUpper(), u"DisplayVersion"_s, u"3.9.12"_s));
    // Stores the record's own version, so the state must be installed with no update.
    QVERIFY(store.setString(uninstall + chrome.install.productCode, u"DisplayVersion"_s, chrome.version));
    const Programs programs = StoredInstalledPrograms(file).read();

    const InstalledState wechatState = installedState(wechat, programs);
    QCOMPARE(installedStateText(wechatState), u"已安装 3.9.12，可更新到 "_s + wechat.version);
    QCOMPARE(installedStateText(installedState(chrome, programs)), u"已安装 "_s + chrome.version);
    // The store holds no entry for this record, and the two programs that are there must not count
    // for it.
    QCOMPARE(installedState(records.value(u"酷我音乐"_s), programs), InstalledState{});
}

// The installer type decides the program to run and the switches used when the record has none.
// Switches in the record replace those of the type, and the scope alone decides elevation,
// whatever the type.
void TestInstalled::switchesAndCommands_data()
{
    QTest::addColumn<CatalogueRecord::Install>("install");
    QTest::addColumn<bool>("runs");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("silent");
    QTest::addColumn<bool>("elevated");

    // Blanks in both the folder and the file name show that the path travels as one argument
    // without added quotes. switchesAndCommands() repeats this path and has to keep the same text.
    const QString file = uR"(C:\Users\a b\Downloads\setup 1.exe)"_s;
    const QString msiexec = u"msiexec.exe"_s;
    QTest::newRow("nullsoft") << installOf(u"nullsoft"_s, {}, u"user"_s) << true << file
                              << QStringList{u"/S"_s} << true << false;
    QTest::newRow("inno for the machine")
        << installOf(u"inno"_s, {}, u"machine"_s) << true << file
        << QStringList{u"/VERYSILENT"_s, u"/SUPPRESSMSGBOXES"_s, u"/NORESTART"_s, u"/SP-"_s} << true << true;
    // A package is not a program, so msiexec.exe runs and the file becomes an argument: /i, the
    // file, then the switches.
    QTest::newRow("msi") << installOf(u"msi"_s, {}, {}) << true << msiexec
                         << QStringList{u"/i"_s, file, u"/qn"_s, u"/norestart"_s} << true << false;
    QTest::newRow("wix for the machine")
        << installOf(u"wix"_s, {}, u"machine"_s) << true << msiexec
        << QStringList{u"/i"_s, file, u"/qn"_s, u"/norestart"_s} << true << true;
    // The record's switches take the place of /qn and /norestart, while /i and the file stay in
    // front of them.
    QTest::newRow("wix with the record's switches")
        << installOf(u"wix"_s, u"/quiet /norestart"_s, {}) << true << msiexec
        << QStringList{u"/i"_s, file, u"/quiet"_s, u"/norestart"_s} << true << false;
    QTest::newRow("burn") << installOf(u"burn"_s, {}, {}) << true << file
                          << QStringList{u"/quiet"_s, u"/norestart"_s} << true << false;
    // The blanks at both ends are dropped, and the type's own /S is not added to the one in the
    // record.
    QTest::newRow("the record's switches first")
        << installOf(u"nullsoft"_s, u" /S -agreelicense "_s, {}) << true << file
        << QStringList{u"/S"_s, u"-agreelicense"_s} << true << false;
    QTest::newRow("an exe with switches") << installOf(u"exe"_s, u"--silent-install"_s, u"user"_s) << true
                                          << file << QStringList{u"--silent-install"_s} << true << false;
    // For "exe" there are no switches to fall back on, so it runs with none and is not marked
    // silent. It is still elevated because of its scope.
    QTest::newRow("a plain exe asks its own questions")
        << installOf(u"exe"_s, {}, u"machine"_s) << true << file << QStringList{} << false << true;
    // Switches do not make an archive runnable. For the rows that do not run, the columns after
    // runs are fillers that the test never reads.
    QTest::newRow("a zip is not run")
        << installOf(u"zip"_s, u"/S"_s, {}) << false << QString() << QStringList{} << false << false;
    QTest::newRow("a portable program is not run")
        << installOf(u"portable"_s, {}, {}) << false << QString() << QStringList{} << false << false;
    QTest::newRow("no installer type")
        << installOf({}, u"/S"_s, {}) << false << QString() << QStringList{} << false << false;
}

void TestInstalled::switchesAndCommands()
{
    QFETCH(CatalogueRecord::Install, install);
    QFETCH(bool, runs);
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(bool, silent);
    QFETCH(bool, elevated);
    const QString file = uR"(C:\Users\a b\Downloads\setup 1.exe)"_s;
    const std::optional<InstallCommand> command = installCommand(install, file);
    QCOMPARE(command.has_value(), runs);
    // The comparison above has already settled that no command was expected here; going on would
    // read an empty optional.
    if (!command)
        return;
    QCOMPARE(command->program, program);
    QCOMPARE(command->arguments, arguments);
    QCOMPARE(command->silent, silent);
    QCOMPARE(command->elevated, elevated);
}

void TestInstalled::splitting_data()
{
    QTest::addColumn<QString>("switches");
    QTest::addColumn<QStringList>("arguments");
    // Runs of blanks and tabs part the arguments, and those at either end add no empty ones.
    QTest::newRow("blanks") << u"  /S   /RQ=0\t-x "_s << QStringList{u"/S"_s, u"/RQ=0"_s, u"-x"_s};
    // The quotes hold the blank inside the argument and are then removed, while the backslash
    // stays plain text: /LOG="C:\a b.log" becomes /LOG=C:\a b.log.
    QTest::newRow("a quoted part keeps its blanks")
        << u"/LOG=\"C:\\a b.log\" /S"_s << QStringList{u"/LOG=C:\\a b.log"_s, u"/S"_s};
    // A pair of quotes with nothing in it is still an argument, unlike the blanks alone in the
    // next row.
    QTest::newRow("an empty quoted argument") << u"/x \"\""_s << QStringList{u"/x"_s, QString()};
    QTest::newRow("nothing") << u"   "_s << QStringList{};
    // The signs neither part nor end anything: each becomes an argument because of the blanks
    // around it.
    QTest::newRow("shell signs are plain text")
        << u"/S & del x | y"_s << QStringList{u"/S"_s, u"&"_s, u"del"_s, u"x"_s, u"|"_s, u"y"_s};
}

void TestInstalled::splitting()
{
    QFETCH(QString, switches);
    QFETCH(QStringList, arguments);
    QCOMPARE(splitSwitches(switches), arguments);
}

// The codes are unsigned 32-bit values, as the last row would not fit into a signed int. Codes
// 3010 and 1641 count as done although they are not zero, so zero cannot be the only test for
// success.
void TestInstalled::exitCodes_data()
{
    QTest::addColumn<quint32>("code");
    QTest::addColumn<InstallOutcome>("outcome");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0u << InstallOutcome::Done << u"安装完成"_s;
    QTest::newRow("3010") << 3010u << InstallOutcome::DoneRestartNeeded << u"安装完成，需要重启"_s;
    QTest::newRow("1641") << 1641u << InstallOutcome::DoneRestartNeeded << u"安装完成，需要重启"_s;
    QTest::newRow("1602") << 1602u << InstallOutcome::Cancelled << u"安装已取消"_s;
    QTest::newRow("1603") << 1603u << InstallOutcome::Failed << u"安装失败（退出代码 1603）"_s;
    QTest::newRow("1") << 1u << InstallOutcome::Failed << u"安装失败（退出代码 1）"_s;
    // Shown in hex, where it can be recognised; in decimal it would read 2147942405. Small codes
    // such as 1603 stay decimal.
    QTest::newRow("an HRESULT") << 0x80070005u << InstallOutcome::Failed
                                << u"安装失败（退出代码 0x80070005）"_s;
}

void TestInstalled::exitCodes()
{
    QFETCH(quint32, code);
    QFETCH(InstallOutcome, outcome);
    QFETCH(QString, text);
    QCOMPARE(installOutcome(code), outcome);
    QCOMPARE(installOutcomeText(code), text);
}

void TestInstalled::installerCheck()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"setup.exe"_s);
    const QByteArray bytes = QByteArray("MZ installer ").repeated(1000);
    QVERIFY(test::writeFile(path, bytes));
    // toHex() writes small letters; the case with toUpper() below covers records that use
    // capitals.
    const QString sha =
        QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());

    // A local table instead of a data function, since the cases share the path and the hash made
    // above. The name is a plain C string because QVERIFY2 takes its message in that form.
    struct Case
    {
        const char *name;
        QString path;
        QString sha256;
        InstallerCheck expected;
    };
    // The hash is judged before the file: without a usable one the answer is NoPromise, even if
    // the file is missing. One of 63 digits is not a hash, so it gives NoPromise and not Changed,
    // while 64 digits that differ from the file's own give Changed. A folder counts as a missing
    // file.
    const Case cases[] = {
        {"the checked file", path, sha, InstallerCheck::Matches},
        {"a hash in capitals", path, sha.toUpper(), InstallerCheck::Matches},
        {"no hash in the record", path, QString(), InstallerCheck::NoPromise},
        {"no hash, and no file either", dir.filePath(u"gone.exe"_s), QString(), InstallerCheck::NoPromise},
        {"a hash that is none", path, sha.left(63), InstallerCheck::NoPromise},
        {"another file's hash", path, QString(64, u'0'), InstallerCheck::Changed},
        {"a missing file", dir.filePath(u"gone.exe"_s), sha, InstallerCheck::Missing},
        {"a folder by its name", dir.path(), sha, InstallerCheck::Missing},
    };
    for (const Case &c : cases) {
        const InstallerCheck check = checkInstallerFile(c.path, c.sha256);
        QVERIFY2(check == c.expected, c.name);
        // Matches is the one result without words; each of the others must have some to show.
        QVERIFY2(installerCheckText(check).isEmpty() == (c.expected == InstallerCheck::Matches), c.name);
    }
}

void TestInstalled::fileChangedAfterItsCheckIsRefused()
{
    // The download checked the file; then something with write access to the Downloads
    // folder changed one byte of it, keeping its name and size.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"setup.exe"_s);
    QByteArray bytes = QByteArray("MZ installer ").repeated(1000);
    QVERIFY(test::writeFile(path, bytes));
    const QString sha =
        QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    // Proves that the hash belongs to the file as written, so the later Changed can come only from
    // the altered byte.
    QCOMPARE(checkInstallerFile(path, sha), InstallerCheck::Matches);

    // The text is 13 bytes long and repeated 1000 times, so the index is 6500, or 500 × 13: the
    // "M" that begins a repeat. It really changes, the size stays 13000, and sha still belongs to
    // the old bytes.
    bytes[bytes.size() / 2] = 'X';
    QVERIFY(test::writeFile(path, bytes));
    // The same path and hash as before, so the answer has to come from reading the contents again
    // and not from the earlier result, the name or the size.
    const InstallerCheck check = checkInstallerFile(path, sha);
    QCOMPARE(check, InstallerCheck::Changed);
    QCOMPARE(installerCheckText(check), u"未运行：文件在校验后被改动（SHA-256 不再相符）"_s);
}

// Runs on a QCoreApplication: nothing here opens a window, so no display is needed.
QTEST_GUILESS_MAIN(TestInstalled)
#include "test_installed.moc"
