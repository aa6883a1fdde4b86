// The package manifests' reader: both manifest forms in every schema generation, the
// root's fields passed down to each installer, which installer and which version is
// taken, the map's pins and exclusions, and what is reported when an entry cannot be
// resolved. Fixtures are written into a temporary manifests folder laid out as the
// community repository is; `launcher-publish import-winget` is run on them as a
// publisher runs it.

#include "catalogue/catalogue.h"
#include "catalogue/feed.h"
#include "core/config.h"
#include "testfiles.h"
#include "winget/winget.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace launcher;
using namespace launcher::winget;
using namespace Qt::StringLiterals;

namespace {

// Sixty-four hex digits, the length of a SHA-256, in the lower case a record uses. Where a row
// tests which installer is chosen, HashA sits on the one expected and HashB or HashC on the
// others, so a wrong choice shows in the hash as well as in the address.
const QByteArray HashA = QByteArray(64, 'a');
const QByteArray HashB = QByteArray(64, 'b');
const QByteArray HashC = QByteArray(64, 'c');

// The manifests folder of a test: packages written as the repository lays them out.
class Manifests
{
public:
    // The folder is deleted together with this object, so a Manifests must outlive every import or
    // process that reads from its root.
    QString root() const { return m_dir.path(); }

    // A version folder written in the multi-file form: the version manifest, the
    // installer manifest (`installerBody` between its identity lines and its type
    // lines) and a default locale manifest.
    void multiFile(const QString &id, const QString &version, const QByteArray &installerBody,
                   const QByteArray &schema = "1.6.0")
    {
        // `installerBody` is spliced between these parts as raw text. It has to be whole lines
        // that end in a newline, or its last key would run into `ManifestType`.
        const QByteArray head = identity(id, version);
        const QByteArray tail = "ManifestVersion: " + schema + "\n";
        write(id, version, id + u".yaml"_s, head + "DefaultLocale: zh-CN\nManifestType: version\n" + tail);
        write(id, version, id + u".installer.yaml"_s,
              head + installerBody + "ManifestType: installer\n" + tail);
        write(id, version, id + u".locale.zh-CN.yaml"_s,
              head +
                  "PackageLocale: zh-CN\nPublisher: Test\nPackageName: Test\nLicense: Test\n"
                  "ShortDescription: Test\nManifestType: defaultLocale\n" +
                  tail);
    }

    // A version folder of one singleton manifest.
    void singleton(const QString &id, const QString &version, const QByteArray &installerBody,
                   const QByteArray &schema = "1.0.0")
    {
        // Here the locale fields and the installer fields share one file, so a body that also
        // works in multiFile must not repeat a key written here.
        write(id, version, id + u".yaml"_s,
              identity(id, version) +
                  "PackageLocale: en-US\nPublisher: Test\nPackageName: Test\nLicense: Test\n"
                  "ShortDescription: Test\n" +
                  installerBody + "ManifestType: singleton\nManifestVersion: " + schema + "\n");
    }

    void write(const QString &id, const QString &version, const QString &file, const QByteArray &text)
    {
        // The path comes from the importer's own packageFolder, so the fixtures follow whatever
        // layout that function gives. These tests do not check the layout independently.
        const QString folder = packageFolder(root(), id) + u'/' + version;
        // mkpath also succeeds when the folder is already there, which multiFile needs for its
        // second and third file. A failed QVERIFY marks the test as failed but returns from write
        // alone; the caller carries on.
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(test::writeFile(folder + u'/' + file, text));
    }

private:
    // The two keys that tie the files of a version together. The version is written unquoted, as a
    // plain YAML scalar, so a value such as 2.0 must be kept as text by the reader.
    static QByteArray identity(const QString &id, const QString &version)
    {
        return "PackageIdentifier: " + id.toUtf8() + "\nPackageVersion: " + version.toUtf8() + "\n";
    }

    // Each Manifests has a folder of its own, so no data row sees what another row wrote.
    QTemporaryDir m_dir;
};

// An installer list item of an x64 nullsoft installer at `url`.
QByteArray x64(const QByteArray &url = "https://example.org/app-x64.exe", const QByteArray &hash = HashA)
{
    // The item ends in a newline and its keys are indented by two spaces, so a caller adds a key
    // to this installer by appending a line such as "  Scope: user\n". An appended line without
    // the indent would leave the list.
    return "- Architecture: x64\n  InstallerUrl: " + url + "\n  InstallerSha256: " + hash + "\n";
}

Map mapOf(const QString &entry, const QString &id)
{
    // Pins, exclusions and pages stay empty; a test that needs them adds them to the returned map.
    Map map;
    map.entries.insert(entry, id);
    return map;
}

QJsonObject json(const QByteArray &text)
{
    // Text that does not parse gives an empty object and no error, so a typing mistake in an
    // expected record appears as a comparison with an empty object. Comparing objects rather than
    // text leaves the order of keys and the spacing out of it.
    return QJsonDocument::fromJson(text).object();
}

// Gives an empty text when nothing failed, because front() on an empty list is undefined. It can
// therefore be passed as a message whether or not the check holds.
QString firstFailure(const Import &import)
{
    return import.failures.empty() ? QString()
                                   : import.failures.front().entry + u": "_s + import.failures.front().reason;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot named with `_data` supplies the rows for
// the slot of the same name without it. The pairing is by name only, so the two must be renamed
// together. Each row builds its own fixtures, and no state is held in the class.
class TestWinget : public QObject
{
    Q_OBJECT
private slots:
    void records_data();
    void records();
    void versionOrdering_data();
    void versionOrdering();
    void versionChoice_data();
    void versionChoice();
    void failures_data();
    void failures();
    void mapForm_data();
    void mapForm();
    void publishCommand();
    void builtInRecordsAreTheSnapshotsImport();
    void ownReleaseReadsBack();
};

void TestWinget::records_data()
{
    // One package; how its version folder is written, and the record it gives.
    QTest::addColumn<bool>("singleton");
    // The `<<` values of a row fill the columns in the order they are added here and must have
    // exactly these types: a bare string literal is no QByteArray, hence the explicit
    // constructions below.
    QTest::addColumn<QByteArray>("schema");
    QTest::addColumn<QByteArray>("installerBody");
    QTest::addColumn<QByteArray>("record");

    // The record most rows of architecture and locale choice come back to. Its `silent` is not in
    // the manifest: the importer supplies /S for a nullsoft installer that states no switch of its
    // own.
    const QByteArray nullsoftX64 = "{\"kind\": \"download\", \"url\": \"https://example.org/app-x64.exe\", "
                                   "\"sha256\": \"" +
                                   HashA +
                                   "\", \"version\": \"1.2.3\", \"installer_type\": \"nullsoft\", "
                                   "\"silent\": \"/S\", \"architecture\": \"x64\"}";
    // The smallest body that imports: a type at the root and one installer with an architecture,
    // an address and a hash.
    const QByteArray plain = "InstallerType: nullsoft\nInstallers:\n" + x64();
    // Every schema generation, both forms.
    for (const QByteArray schema :
         {"1.0.0", "1.1.0", "1.2.0", "1.4.0", "1.5.0", "1.6.0", "1.9.0", "1.10.0"}) {
        // Eight schema versions in two forms give sixteen rows with one expected record, so a
        // difference between generations or forms cannot pass unnoticed. 1.10.0 is in the list
        // because it sorts before 1.2.0 as text.
        QTest::addRow("multi-file %s", schema.constData()) << false << schema << plain << nullsoftX64;
        QTest::addRow("singleton %s", schema.constData()) << true << schema << plain << nullsoftX64;
    }
    // The installer states only `Custom`, so the root's `Silent` survives while its `Custom` is
    // replaced: "/VERYSILENT /NORESTART" and "/TASKS=none" are joined by a space, and
    // /TASKS=desktop must not appear. Replacing the switches as one block would lose the silent
    // part.
    QTest::newRow("root fields pass down; switches merge key by key")
        << false << QByteArray("1.6.0")
        << QByteArray("InstallerType: inno\nScope: machine\nInstallerLocale: zh-CN\nProductCode: App_is1\n"
                      "InstallerSwitches:\n  Silent: /VERYSILENT /NORESTART\n  Custom: /TASKS=desktop\n"
                      "Installers:\n" +
                      x64() + "  InstallerSwitches:\n    Custom: /TASKS=none\n")
        << QByteArray(
               "{\"kind\": \"download\", \"url\": \"https://example.org/app-x64.exe\", \"sha256\": \"" +
               HashA +
               "\", \"version\": \"1.2.3\", \"installer_type\": \"inno\", \"silent\": "
               "\"/VERYSILENT /NORESTART /TASKS=none\", \"scope\": \"machine\", \"architecture\": "
               "\"x64\", \"product_code\": \"App_is1\"}");
    // With msi in place of inno and no switches given, the silent text is the one for msi, so it
    // has to be derived from the installer's type after the override. The product code is quoted
    // because a plain YAML value cannot start with a brace.
    QTest::newRow("an installer's own type and scope over the root's")
        << false << QByteArray("1.6.0")
        << QByteArray("InstallerType: inno\nScope: machine\nInstallers:\n" + x64() +
                      "  InstallerType: msi\n  Scope: user\n  ProductCode: "
                      "'{11111111-2222-3333-4444-555555555555}'\n")
        << QByteArray(
               "{\"kind\": \"download\", \"url\": \"https://example.org/app-x64.exe\", \"sha256\": \"" +
               HashA +
               "\", \"version\": \"1.2.3\", \"installer_type\": \"msi\", \"silent\": \"/quiet "
               "/norestart\", \"scope\": \"user\", \"architecture\": \"x64\", \"product_code\": "
               "\"{11111111-2222-3333-4444-555555555555}\"}");
    // The wanted installer is last in the list, so taking the first usable one would fail here.
    QTest::newRow("x64 over x86 over neutral; never arm64")
        << false << QByteArray("1.6.0")
        << QByteArray(
               "InstallerType: nullsoft\nInstallers:\n"
               "- Architecture: arm64\n  InstallerUrl: https://example.org/arm.exe\n  InstallerSha256: " +
               HashB +
               "\n- Architecture: neutral\n  InstallerUrl: https://example.org/any.exe\n  "
               "InstallerSha256: " +
               HashC + "\n" + x64())
        << nullsoftX64;
    // Without an x64 installer the x86 one is next, again placed last. The exe type goes with an
    // explicit `Silent`, which is passed into the record unchanged.
    QTest::newRow("x86 over neutral; never arm64")
        << false << QByteArray("1.6.0")
        << QByteArray(
               "InstallerType: exe\nInstallers:\n"
               "- Architecture: arm64\n  InstallerUrl: https://example.org/arm.exe\n  InstallerSha256: " +
               HashB +
               "\n- Architecture: neutral\n  InstallerUrl: https://example.org/any.exe\n  "
               "InstallerSha256: " +
               HashC + "\n- Architecture: x86\n  InstallerUrl: https://example.org/x86.exe\n  " +
               "InstallerSha256: " + HashA + "\n  InstallerSwitches:\n    Silent: --silent\n")
        << QByteArray("{\"kind\": \"download\", \"url\": \"https://example.org/x86.exe\", \"sha256\": \"" +
                      HashA +
                      "\", \"version\": \"1.2.3\", \"installer_type\": \"exe\", \"silent\": \"--silent\", "
                      "\"architecture\": \"x86\"}");
    // Both installers are x64, so scope alone decides, and the machine-wide one comes first to
    // rule out a choice by position.
    QTest::newRow("user scope over machine scope")
        << false << QByteArray("1.6.0")
        << QByteArray("InstallerType: nullsoft\nInstallers:\n" +
                      x64("https://example.org/machine.exe", HashB) + "  Scope: machine\n" + x64() +
                      "  Scope: user\n")
        << QByteArray(
               "{\"kind\": \"download\", \"url\": \"https://example.org/app-x64.exe\", \"sha256\": \"" +
               HashA +
               "\", \"version\": \"1.2.3\", \"installer_type\": \"nullsoft\", \"silent\": \"/S\", "
               "\"scope\": \"user\", \"architecture\": \"x64\"}");
    // Listed from the least to the most preferred. The record has no locale field, so the hash and
    // the address are what show which installer was taken.
    QTest::newRow("zh-CN over no locale over en-US")
        << false << QByteArray("1.6.0")
        << QByteArray("InstallerType: nullsoft\nInstallers:\n" + x64("https://example.org/en.exe", HashB) +
                      "  InstallerLocale: en-US\n" + x64("https://example.org/any.exe", HashC) + x64() +
                      "  InstallerLocale: zh-CN\n")
        << nullsoftX64;
    // An installer without a locale is preferred to one for a language other than the wanted one,
    // even when it is listed later.
    QTest::newRow("no locale over en-US")
        << false << QByteArray("1.6.0")
        << QByteArray("InstallerType: nullsoft\nInstallers:\n" + x64("https://example.org/en.exe", HashB) +
                      "  InstallerLocale: en-US\n" + x64())
        << nullsoftX64;
    // The hash is given as 64 capital A and expected as 64 small ones, so later comparisons need
    // not care about case. The query has to come through whole, with its `?`, `=` and `&`.
    QTest::newRow("a hash in capitals, an address with a query")
        << false << QByteArray("1.6.0")
        << QByteArray("InstallerType: nullsoft\nInstallers:\n" +
                      x64("https://example.org/get?file=app.exe&v=1.2.3", HashA.toUpper()))
        << QByteArray("{\"kind\": \"download\", \"url\": \"https://example.org/get?file=app.exe&v=1.2.3\", "
                      "\"sha256\": \"" +
                      HashA +
                      "\", \"version\": \"1.2.3\", \"installer_type\": \"nullsoft\", \"silent\": \"/S\", "
                      "\"architecture\": \"x64\"}");
    // The empty list must neither count as an error nor displace the root's product code, and text
    // outside ASCII has to survive both the YAML and the JSON step.
    QTest::newRow("an empty AppsAndFeaturesEntries, a product code in Chinese")
        << false << QByteArray("1.6.0")
        << QByteArray(
               "InstallerType: nullsoft\nProductCode: 微信\nAppsAndFeaturesEntries: []\nInstallers:\n" +
               x64())
        << QByteArray(
               "{\"kind\": \"download\", \"url\": \"https://example.org/app-x64.exe\", \"sha256\": \"" +
               HashA +
               "\", \"version\": \"1.2.3\", \"installer_type\": \"nullsoft\", \"silent\": \"/S\", "
               "\"architecture\": \"x64\", \"product_code\": \"微信\"}");
    // The display name is the fallback for recognising the installed program, so it is recorded
    // only because neither the root, the installer nor the entry gives a product code.
    QTest::newRow("a display name where there is no product code")
        << false << QByteArray("1.6.0")
        << QByteArray("InstallerType: nullsoft\nInstallers:\n" + x64() +
                      "  AppsAndFeaturesEntries:\n  - DisplayName: 测试程序\n    Publisher: Test\n")
        << QByteArray(
               "{\"kind\": \"download\", \"url\": \"https://example.org/app-x64.exe\", \"sha256\": \"" +
               HashA +
               "\", \"version\": \"1.2.3\", \"installer_type\": \"nullsoft\", \"silent\": \"/S\", "
               "\"architecture\": \"x64\", \"display_name\": \"测试程序\"}");
    // Both names are in the entry here, and only `product_code` is expected: with a code present,
    // the display name is left out of the record.
    QTest::newRow("the product code of AppsAndFeaturesEntries")
        << false << QByteArray("1.6.0")
        << QByteArray("InstallerType: nullsoft\nInstallers:\n" + x64() +
                      "  AppsAndFeaturesEntries:\n  - DisplayName: App\n    ProductCode: App\n")
        << QByteArray(
               "{\"kind\": \"download\", \"url\": \"https://example.org/app-x64.exe\", \"sha256\": \"" +
               HashA +
               "\", \"version\": \"1.2.3\", \"installer_type\": \"nullsoft\", \"silent\": \"/S\", "
               "\"architecture\": \"x64\", \"product_code\": \"App\"}");
    // An installer of a type that is not run is passed over rather than failing the package,
    // though it is x64 and first. The package fails only when nothing usable remains, as a row of
    // failures_data() shows.
    QTest::newRow("msix is left for the next installer")
        << false << QByteArray("1.6.0")
        << QByteArray("Installers:\n" + x64("https://example.org/app.msix", HashB) +
                      "  InstallerType: msix\n" + x64() + "  InstallerType: nullsoft\n")
        << nullsoftX64;
    // The record has no `silent` at all: the switches of the nested inno type do not apply to the
    // archive that is downloaded.
    QTest::newRow("a zip holding an installer is a zip")
        << false << QByteArray("1.6.0")
        << QByteArray("InstallerType: zip\nNestedInstallerType: inno\nNestedInstallerFiles:\n"
                      "- RelativeFilePath: setup.exe\nInstallers:\n" +
                      x64("https://example.org/app.zip"))
        << QByteArray("{\"kind\": \"download\", \"url\": \"https://example.org/app.zip\", \"sha256\": \"" +
                      HashA +
                      "\", \"version\": \"1.2.3\", \"installer_type\": \"zip\", \"architecture\": \"x64\"}");
    // Plain http is accepted because the hash is recorded with it. The counterpart without a hash
    // is among the failures.
    QTest::newRow("an http address comes with its SHA-256")
        << false << QByteArray("1.6.0")
        << QByteArray("InstallerType: nullsoft\nInstallers:\n" + x64("http://example.org/old.exe"))
        << QByteArray("{\"kind\": \"download\", \"url\": \"http://example.org/old.exe\", \"sha256\": \"" +
                      HashA +
                      "\", \"version\": \"1.2.3\", \"installer_type\": \"nullsoft\", \"silent\": \"/S\", "
                      "\"architecture\": \"x64\"}");
}

void TestWinget::records()
{
    QFETCH(bool, singleton);
    QFETCH(QByteArray, schema);
    QFETCH(QByteArray, installerBody);
    QFETCH(QByteArray, record);
    // The same body goes through either form, then through the import, then through the feed's
    // reader, so a row covers the path from manifest text to the record the launcher uses.
    Manifests manifests;
    if (singleton)
        manifests.singleton(u"Test.App"_s, u"1.2.3"_s, installerBody, schema);
    else
        manifests.multiFile(u"Test.App"_s, u"1.2.3"_s, installerBody, schema);
    // The entry's name and the package id are unrelated texts joined only by the map. Results are
    // keyed by the entry's name.
    const Import import = importPackages(manifests.root(), mapOf(u"迅雷"_s, u"Test.App"_s));
    QVERIFY2(import.failures.empty(), qPrintable(firstFailure(import)));
    // Whole objects are compared, so a field too many fails as surely as a missing one.
    QCOMPARE(import.entries.value(u"迅雷").toObject(), json(record));
    // The record reads back as a feed's, with how its file installs.
    CatalogueRecord read;
    QVERIFY(readCatalogueRecord(import.entries.value(u"迅雷"), &read));
    QCOMPARE(read.kind, EntryKind::Download);
    // A field the expected record lacks reads as an empty text, so these lines also require the
    // reader to leave absent fields empty instead of filling something in.
    QCOMPARE(read.sha256, json(record).value(u"sha256").toString());
    QCOMPARE(read.install.installerType, json(record).value(u"installer_type").toString());
    QCOMPARE(read.install.silent, json(record).value(u"silent").toString());
    QCOMPARE(read.install.productCode, json(record).value(u"product_code").toString());
}

void TestWinget::versionOrdering_data()
{
    QTest::addColumn<QString>("older");
    QTest::addColumn<QString>("newer");
    // As text, 3.9.9 would come after 3.9.10, because 9 is greater than 1.
    QTest::newRow("numbers, not text") << u"3.9.9"_s << u"3.9.10"_s;
    QTest::newRow("a longer first part") << u"9.0"_s << u"10.0"_s;
    QTest::newRow("a fourth part") << u"1.2.3"_s << u"1.2.3.1"_s;
    QTest::newRow("a leading v") << u"v1.9"_s << u"2.0"_s;
    QTest::newRow("a leading v on the newer") << u"1.9"_s << u"V2.0"_s;
    // Here the longer text is the older version, the opposite of a further numeric part.
    QTest::newRow("a pre-release before its release") << u"1.0-beta"_s << u"1.0"_s;
    QTest::newRow("texts compare as texts") << u"1.0-Beta"_s << u"1.0-rc"_s;
    // 9 against 10 settles it before rc and beta are looked at; by the text alone the order would
    // be the other way round.
    QTest::newRow("the number before the text") << u"1.9-rc"_s << u"1.10-beta"_s;
    QTest::newRow("leading zeros") << u"1.09"_s << u"1.10"_s;
    // These parts are larger than a signed 64-bit integer can hold. Parsed into one, both would
    // overflow and could come out equal, so the digits themselves have to be compared.
    QTest::newRow("long numbers") << u"1.99999999999999999998"_s << u"1.99999999999999999999"_s;
}

void TestWinget::versionOrdering()
{
    QFETCH(QString, older);
    QFETCH(QString, newer);
    // The results are compared with exactly -1, 1 and 0, so a function that returned some other
    // negative or positive number would fail. Checking both directions catches an order that is
    // not symmetric.
    QCOMPARE(compareVersions(older, newer), -1);
    QCOMPARE(compareVersions(newer, older), 1);
    QCOMPARE(compareVersions(older, older), 0);
    // Equal versions, written otherwise.
    QCOMPARE(compareVersions(newer + u".0"_s, newer), 0);
}

void TestWinget::versionChoice_data()
{
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QString>("pin");
    QTest::addColumn<QStringList>("excluded");
    QTest::addColumn<QString>("chosen");
    // Neither the order of this list nor the order of the names as text puts 3.9.10 last; as text,
    // v3.9.8 would be the greatest.
    const QStringList three{u"3.9.9"_s, u"3.9.10"_s, u"v3.9.8"_s};
    QTest::newRow("the newest by number") << three << QString() << QStringList() << u"3.9.10"_s;
    QTest::newRow("an exclusion skips a version")
        << three << QString() << QStringList{u"3.9.10"_s} << u"3.9.9"_s;
    // A pin is the folder's name as written, with its leading v, and that spelling is also the
    // version in the record.
    QTest::newRow("a pin wins over newer") << three << u"v3.9.8"_s << QStringList() << u"v3.9.8"_s;
    // The same version is pinned and excluded. The exclusion only narrows the search for the
    // newest version, which a pin does away with.
    QTest::newRow("a pin wins over an exclusion")
        << three << u"3.9.10"_s << QStringList{u"3.9.10"_s} << u"3.9.10"_s;
    // A folder numbered by mistake (41 for 4.1) outranks every real release.
    QTest::newRow("a mis-numbered folder excluded") << QStringList{u"4.0.9"_s, u"4.1.0"_s, u"41.0.0"_s}
                                                    << QString() << QStringList{u"41.0.0"_s} << u"4.1.0"_s;
}

void TestWinget::versionChoice()
{
    QFETCH(QStringList, folders);
    QFETCH(QString, pin);
    QFETCH(QStringList, excluded);
    QFETCH(QString, chosen);
    Manifests manifests;
    // Each version gets an address containing its folder's name, so the record shows which folder
    // its manifest was read from.
    for (const QString &folder : folders)
        manifests.multiFile(u"Test.App"_s, folder,
                            "InstallerType: nullsoft\nInstallers:\n" +
                                x64("https://example.org/" + folder.toUtf8() + ".exe"));
    // A package below this one is no version of it.
    manifests.multiFile(u"Test.App.Beta"_s, u"99.0"_s, "InstallerType: nullsoft\nInstallers:\n" + x64());
    // The package Test.App.Beta is numbered 99.0, above every version in the rows, so counting it
    // as a version of Test.App would change the result in each row without a pin.
    Map map = mapOf(u"迅雷"_s, u"Test.App"_s);
    if (!pin.isEmpty())
        map.pins.insert(u"迅雷"_s, pin);
    // Pins are keyed by the entry's name but exclusions by the package id. Rows without an
    // exclusion insert an empty list, which must exclude nothing.
    map.excludes.insert(u"Test.App"_s, excluded);
    const Import import = importPackages(manifests.root(), map);
    QVERIFY2(import.failures.empty(), qPrintable(firstFailure(import)));
    const QJsonObject record = import.entries.value(u"迅雷").toObject();
    QCOMPARE(record.value(u"version").toString(), chosen);
    // The version alone could be right while the installer came from another folder; the address
    // ties the two together.
    QCOMPARE(record.value(u"url").toString(), u"https://example.org/"_s + chosen + u".exe"_s);
    // The import also reports the folder it chose, and the last part of that path has to be the
    // version.
    QCOMPARE(QFileInfo(import.choices.value(u"迅雷"_s).versionFolder).fileName(), chosen);
}

void TestWinget::failures_data()
{
    // What the manifests folder holds of Test.App, what the map asks, and what the
    // report says of the entry.
    QTest::addColumn<QByteArray>("installerBody");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("pin");
    QTest::addColumn<QString>("reason");
    // For rows where the map's request is at fault: the manifest itself would import, so the
    // reason can only come from the id or the pin.
    const QByteArray good = "InstallerType: nullsoft\nInstallers:\n" + x64();
    QTest::newRow("no such package") << good << u"Test.Other"_s << QString() << u"no version folder"_s;
    // An id needs at least a publisher and a name with a dot between them.
    QTest::newRow("not a package id") << good << u"TestApp"_s << QString() << u"not a package id"_s;
    // Ids are turned into folder paths, so one with a slash and empty parts has to be refused as
    // an id, not merely reported as a folder that was not found.
    QTest::newRow("a path in the id") << good << u"Test.../x"_s << QString() << u"not a package id"_s;
    // Version 1.0 is there and good, but a pin that cannot be met is reported instead of falling
    // back to the newest version.
    QTest::newRow("the pinned version is missing")
        << good << u"Test.App"_s << u"9.9"_s << u"pinned version 9.9"_s;
    QTest::newRow("ARM only")
        << QByteArray("InstallerType: nullsoft\nInstallers:\n- Architecture: arm64\n  InstallerUrl: "
                      "https://example.org/a.exe\n  InstallerSha256: " +
                      HashA + "\n")
        << u"Test.App"_s << QString() << u"not for x64, x86 or any"_s;
    // The type stands at the root and reaches an installer that is otherwise acceptable, so the
    // refusal has to look at the merged fields.
    QTest::newRow("only a store package")
        << QByteArray("InstallerType: msstore\nInstallers:\n" + x64()) << u"Test.App"_s << QString()
        << u"installer type the launcher does not run"_s;
    QTest::newRow("no SHA-256")
        << QByteArray("InstallerType: nullsoft\nInstallers:\n- Architecture: x64\n  InstallerUrl: "
                      "http://example.org/a.exe\n")
        << u"Test.App"_s << QString() << u"no SHA-256"_s;
    // A value that is not 64 hex digits counts as no hash at all and gives the same reason as a
    // missing one.
    QTest::newRow("a SHA-256 that is none")
        << QByteArray("InstallerType: nullsoft\nInstallers:\n" + x64("https://example.org/a.exe", "abc"))
        << u"Test.App"_s << QString() << u"no SHA-256"_s;
    QTest::newRow("not for the desktop")
        << QByteArray("InstallerType: nullsoft\nPlatform:\n- Windows.Universal\nInstallers:\n" + x64())
        << u"Test.App"_s << QString() << u"not for Windows.Desktop"_s;
    // An empty list is well formed, so its reason differs from that of a value which is no list,
    // two rows below.
    QTest::newRow("no installers") << QByteArray("InstallerType: nullsoft\nInstallers: []\n") << u"Test.App"_s
                                   << QString() << u"lists no installer"_s;
    // The bracket is never closed, and the lines that multiFile adds after it end up inside the
    // list, so the whole file fails to parse.
    QTest::newRow("not YAML") << QByteArray("Installers: [\n") << u"Test.App"_s << QString() << u"not YAML"_s;
    QTest::newRow("installers not a list")
        << QByteArray("Installers: x64\n") << u"Test.App"_s << QString() << u"Installers is not a list"_s;
    // A wrongly shaped value is reported rather than skipped, since ignoring it would lose the
    // switch. The body also has no installer type, so the reason expected here must be the one
    // given first.
    QTest::newRow("switches not a mapping")
        << QByteArray("InstallerSwitches: /S\nInstallers:\n" + x64()) << u"Test.App"_s << QString()
        << u"InstallerSwitches is not a mapping"_s;
}

void TestWinget::failures()
{
    QFETCH(QByteArray, installerBody);
    QFETCH(QString, id);
    QFETCH(QString, pin);
    QFETCH(QString, reason);
    Manifests manifests;
    manifests.multiFile(u"Test.App"_s, u"1.0"_s, installerBody);
    // A second, good entry is resolved beside the failing one.
    manifests.multiFile(u"Test.Good"_s, u"2.0"_s, "InstallerType: nullsoft\nInstallers:\n" + x64());
    Map map = mapOf(u"迅雷"_s, id);
    // This entry must come through although the other fails: one bad package does not stop the
    // import.
    map.entries.insert(u"微信"_s, u"Test.Good"_s);
    if (!pin.isEmpty())
        map.pins.insert(u"迅雷"_s, pin);
    const Import import = importPackages(manifests.root(), map);
    // Exactly one failure, so a problem is neither reported twice nor blamed on the good entry as
    // well.
    QCOMPARE(import.failures.size(), size_t(1));
    QCOMPARE(import.failures.front().entry, u"迅雷"_s);
    // Only a part of the reason is compared, which leaves room for details around it.
    QVERIFY2(import.failures.front().reason.contains(reason), qPrintable(import.failures.front().reason));
    // A failed entry is left out altogether; an empty record in its place would count as an entry.
    QVERIFY(!import.entries.contains(u"迅雷"));
    QCOMPARE(import.entries.value(u"微信").toObject().value(u"version").toString(), u"2.0"_s);
}

void TestWinget::mapForm_data()
{
    QTest::addColumn<QByteArray>("toml");
    QTest::addColumn<QString>("error"); // empty: read
    // The tables [entries], [pin] and [page] are keyed by the entry's name, [exclude] by the
    // package id. The excluded package here is not one that [entries] names, and the map is still
    // read.
    QTest::newRow("every table")
        << QByteArray("[entries]\n\"微信\" = \"Tencent.WeChat.Universal\"\n[pin]\n\"微信\" = \"4.1.15.56\"\n"
                      "[exclude]\n\"Tencent.WeChat\" = [\"4.15.16\"]\n[page]\n\"微信\" = "
                      "\"https://pc.weixin.qq.com/\"\n")
        << QString();
    // A misspelt table must stop the reading, because skipping it would drop its pins without a
    // word.
    QTest::newRow("an unknown table") << QByteArray("[entries]\n[pins]\n") << u"unknown table [pins]"_s;
    QTest::newRow("a pin of no entry") << QByteArray("[entries]\n[pin]\n\"微信\" = \"1\"\n")
                                       << u"\"微信\" is in [pin] or [page] but not in [entries]"_s;
    QTest::newRow("a list for a package")
        << QByteArray("[entries]\n\"微信\" = [\"A.B\", \"C.D\"]\n") << u"must be one text"_s;
    QTest::newRow("a number") << QByteArray("[entries]\n\"微信\" = 5\n") << u"neither a text nor a list"_s;
    // The message starts with the name passed to readMap and the line number, so the name in the
    // test's call and the one here have to agree.
    QTest::newRow("no TOML") << QByteArray("[entries\n") << u"map.toml:1"_s;
}

void TestWinget::mapForm()
{
    QFETCH(QByteArray, toml);
    QFETCH(QString, error);
    Map map;
    QString message;
    // Success is expected exactly when the row names no error, so both a wrong refusal and a wrong
    // acceptance fail here.
    QCOMPARE(readMap(toml, u"map.toml"_s, &map, &message), error.isEmpty());
    if (!error.isEmpty()) {
        QVERIFY2(message.contains(error), qPrintable(message));
        return;
    }
    // These values belong to the one row that is read successfully. Another such row would need
    // its expected values in columns.
    QCOMPARE(map.entries.value(u"微信"_s), u"Tencent.WeChat.Universal"_s);
    QCOMPARE(map.pins.value(u"微信"_s), u"4.1.15.56"_s);
    QCOMPARE(map.excludes.value(u"Tencent.WeChat"_s), QStringList{u"4.15.16"_s});
    QCOMPARE(map.pages.value(u"微信"_s), u"https://pc.weixin.qq.com/"_s);
}

void TestWinget::publishCommand()
{
    Manifests manifests;
    manifests.multiFile(u"Test.Good"_s, u"2.0"_s, "InstallerType: nullsoft\nInstallers:\n" + x64());
    QTemporaryDir work;
    const QString mapPath = work.filePath(u"map.toml"_s);
    QVERIFY(test::writeFile(mapPath, "[entries]\n\"微信\" = \"Test.Good\"\n\"迅雷\" = \"Test.Missing\"\n"
                                     "[page]\n\"微信\" = \"https://pc.weixin.qq.com/\"\n"));
    // Runs the command with the same manifests and map each time, plus the extra options, and
    // returns its exit code. The outputs are filled only when the process has finished.
    const auto run = [&](const QStringList &extra, QByteArray *out, QByteArray *err) {
        QProcess p;
        p.start(QStringLiteral(LAUNCHER_PUBLISH),
                QStringList{u"import-winget"_s, u"--manifests"_s, manifests.root(), u"--map"_s, mapPath} +
                    extra);
        // False on a time-out after a minute and also when the program could not be started. The
        // -1 cannot be mistaken for the exit code 1 the calls below expect.
        if (!p.waitForFinished(60000))
            return -1;
        *out = p.readAllStandardOutput();
        *err = p.readAllStandardError();
        // After a crash exitCode() has no meaning, so a crash is reported as -1 too.
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    };
    QByteArray out, err;
    // The entry it cannot resolve is named with its reason, and the status says so;
    // the others are written.
    QCOMPARE(run({}, &out, &err), 1);
    QVERIFY2(err.contains("迅雷: Test.Missing: no version folder"), err.constData());
    const QJsonObject entries = json(out);
    // The unresolved entry must be missing from the output, not present without data.
    QCOMPARE(entries.keys(), QStringList{u"微信"_s});
    QCOMPARE(entries.value(u"微信").toObject().value(u"page").toString(), u"https://pc.weixin.qq.com/"_s);
    // --out writes the same bytes, and they make a feed whose records carry how
    // their files install.
    const QString outPath = work.filePath(u"entries.json"_s);
    // The status is 1 again, as in the later calls, because the map still names a missing package;
    // it does not mean the file was left unwritten.
    QCOMPARE(run({u"--out"_s, outPath}, &out, &err), 1);
    const QByteArray written = test::readFile(outPath);
    QCOMPARE(json(written), entries);
    // The command writes only the entries object, so it is wrapped with a sequence number here to
    // give the parser a complete feed.
    const FeedCheck feed = parseCatalogueFeed("{\"sequence\": 1, \"entries\": " + written + "}");
    QCOMPARE(feed.error, FeedError::None);
    const CatalogueRecord record = feed.feed.records.value(u"微信"_s);
    QCOMPARE(record.install.installerType, u"nullsoft"_s);
    QCOMPARE(record.install.silent, u"/S"_s);
    QCOMPARE(record.page, u"https://pc.weixin.qq.com/"_s);
    // --feed adds the records to a feed, raising its sequence, ready to sign.
    const QString feedPath = work.filePath(u"catalogue.json"_s);
    // A feed at sequence 6 with one entry of its own, which the import does not know and must
    // leave in place.
    QVERIFY(test::writeFile(feedPath, "{\"sequence\": 6, \"entries\": {\"暴风影音\": {\"kind\": \"page\", "
                                      "\"url\": \"https://www.baofeng.com/\"}}}"));
    // The feed is changed in its own file and nothing goes to standard output. The sequence goes
    // from 6 to 7, and the old record and the imported one make two.
    QCOMPARE(run({u"--feed"_s, feedPath}, &out, &err), 1);
    QVERIFY(out.isEmpty());
    const FeedCheck edition = parseCatalogueFeed(test::readFile(feedPath));
    QCOMPARE(edition.error, FeedError::None);
    QCOMPARE(edition.feed.sequence, qint64(7));
    QCOMPARE(edition.feed.records.keys().size(), 2);
    QCOMPARE(edition.feed.records.value(u"微信"_s).sha256, record.sha256);
    // A snapshot keeps the chosen version's version and installer manifests only.
    const QString snapshot = work.filePath(u"snapshot"_s);
    QCOMPARE(run({u"--snapshot"_s, snapshot}, &out, &err), 1);
    // multiFile wrote three files for this version; the locale manifest is the one not copied.
    // entryList sorts by name, which puts `installer` before `yaml`.
    QDir kept(packageFolder(snapshot, u"Test.Good"_s) + u"/2.0"_s);
    QCOMPARE(kept.entryList(QDir::Files), (QStringList{u"Test.Good.installer.yaml"_s, u"Test.Good.yaml"_s}));
    // The snapshot imports to the same records.
    QCOMPARE(json(formatEntries(importPackages(snapshot, mapOf(u"微信"_s, u"Test.Good"_s)).entries))
                 .value(u"微信")
                 .toObject()
                 .value(u"sha256"),
             entries.value(u"微信").toObject().value(u"sha256"));
}

void TestWinget::builtInRecordsAreTheSnapshotsImport()
{
    // The committed records are exactly what the importer makes of the committed
    // snapshot and map, and the program reads every one of them.
    const QString config = QStringLiteral(LAUNCHER_CONFIG_DIR);
    Map map;
    QString error;
    QVERIFY2(readMap(test::readFile(config + u"/winget/map.toml"_s), u"map.toml"_s, &map, &error),
             qPrintable(error));
    const Import import = importPackages(config + u"/winget/manifests"_s, map);
    QVERIFY2(import.failures.empty(), qPrintable(firstFailure(import)));
    // Compared byte for byte, so a change to the snapshot, the map, the import or the formatting
    // needs the committed file written anew in the same change.
    QCOMPARE(formatEntries(import.entries), test::readFile(config + u"/catalogue-packages.json"_s));
    const CatalogueFeedRecords &builtIn = builtInPackageRecords();
    // The reader must have dropped none of the records in the file.
    QCOMPARE(builtIn.size(), import.entries.size());
    // Each is a checked download that names its vendor's page, so that a file the vendor
    // has replaced still leaves the user a way forward.
    for (auto it = builtIn.cbegin(); it != builtIn.cend(); ++it) {
        QVERIFY2(it->kind == EntryKind::Download && !it->sha256.isEmpty(), qPrintable(it.key()));
        QVERIFY2(it->page.startsWith(u"https://") || it->page.startsWith(u"http://"), qPrintable(it.key()));
        QVERIFY2(!it->install.installerType.isEmpty(), qPrintable(it.key()));
    }
    // Every imported record reaches its entry: it fetches its installer directly, checked.
    int checked = 0;
    for (const CatalogueEntry &entry : catalogueEntries()) {
        if (!hasCatalogueRecord(entry))
            continue;
        // A default Config holds no settings of a user, so this is the record an entry gets from
        // the program's own data.
        const CatalogueRecord record = catalogueRecord(Config(), entry);
        if (record.kind == EntryKind::Download && !record.sha256.isEmpty() &&
            builtIn.contains(QString::fromUtf16(entry.configKey)))
            ++checked;
    }
    // Equality means that each imported record was found under the `configKey` of an entry. A map
    // key that matches no entry, or an entry that gets its record from elsewhere without a hash,
    // makes the count too small.
    QCOMPARE(checked, int(import.entries.size()));
}

void TestWinget::ownReleaseReadsBack()
{
    // The manifests the Windows packaging writes for the launcher's own setup read back
    // to the release's record.
    QTemporaryDir work;
    const QString setup = work.filePath(u"launcher-1.4.10-setup.exe"_s);
    // The content does not matter as long as the script and the test hash the same bytes.
    const QByteArray bytes = "MZ not really an installer";
    QVERIFY(test::writeFile(setup, bytes));
    QProcess script;
    // Starts from the current environment, so that bash and the tools the script calls are still
    // found on the path; only the two variables are added.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"LAUNCHER_RELEASE_URL"_s, u"https://downloads.example.org/releases"_s);
    env.insert(u"LAUNCHER_WINGET_ID"_s, u"Example.Launcher"_s);
    script.setProcessEnvironment(env);
    script.start(u"bash"_s, {QStringLiteral(LAUNCHER_SOURCE_DIR "/packaging/windows/winget-manifests.sh"),
                             u"1.4.10"_s, setup, work.filePath(u"out"_s)});
    // Also false when bash cannot be started, so this test needs bash on the machine that runs it.
    QVERIFY(script.waitForFinished(30000));
    QVERIFY2(script.exitCode() == 0, script.readAllStandardError().constData());
    const QString manifests = work.filePath(u"out/manifests"_s);
    const QString folder = packageFolder(manifests, u"Example.Launcher"_s) + u"/1.4.10"_s;
    QVERIFY(test::readFile(folder + u"/Example.Launcher.yaml"_s).contains("DefaultLocale: zh-CN"));
    Manifest locale;
    QString error;
    QVERIFY2(readManifest(test::readFile(folder + u"/Example.Launcher.locale.zh-CN.yaml"_s), &locale, &error),
             qPrintable(error));
    // The reader gives the manifest's type in lower case, so code that tests it must compare with
    // the lower-case form.
    QCOMPARE(locale.type, u"defaultlocale"_s);
    const Import import = importPackages(manifests, mapOf(u"软件助手"_s, u"Example.Launcher"_s));
    QVERIFY2(import.failures.empty(), qPrintable(firstFailure(import)));
    const QByteArray sha = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    // The address is the release address from the environment, a slash and the setup's file name,
    // and the hash is computed here independently of the script. The id and version come from the
    // values passed in above.
    QCOMPARE(import.entries.value(u"软件助手").toObject(),
             json("{\"kind\": \"download\", \"url\": "
                  "\"https://downloads.example.org/releases/launcher-1.4.10-setup.exe\", \"sha256\": \"" +
                  sha +
                  "\", \"version\": \"1.4.10\", \"installer_type\": \"nullsoft\", \"silent\": \"/S\", "
                  "\"scope\": \"user\", \"architecture\": \"x64\", \"product_code\": \"launcher\"}"));
}

// Supplies a main with a QCoreApplication, enough for QProcess and usable without a display. The
// moc file has to be included after it because the Q_OBJECT class is defined in this source file,
// not in a header.
QTEST_GUILESS_MAIN(TestWinget)
#include "test_winget.moc"
