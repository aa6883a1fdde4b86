/*
 * Checks RegistryStore, which keeps registry-like keys and values in a text file, by writing
 * through one store object and reading through the same or a new one. A value comes back as an
 * optional variant holding an unsigned number or a string, and as no value where nothing is
 * stored. Most cases give the store a path in a temporary directory; defaultLocation points
 * XDG_CONFIG_HOME there instead and lets the store choose. A write that is refused or fails
 * returns false and must not change what can be read.
 */
#include "core/registrystore.h"

#include <QCoreApplication>
#include <QFile>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace launcher;
using namespace Qt::StringLiterals;

namespace {
// Key paths are given without a root; the file shows them under HKEY_CURRENT_USER.
const QString emulation =
    u"Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\FEATURE_BROWSER_EMULATION"_s;
const QString gpu = u"Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\FEATURE_GPU_RENDERING"_s;
} // namespace

class TestRegistryStore : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void dwordAndStringRoundTrip();
    void keysAndNamesIgnoreCase_data();
    void keysAndNamesIgnoreCase();
    void rewriteReplacesAndKeepsOthers();
    void stringsSurviveTheFile_data();
    void stringsSurviveTheFile();
    void fileIsRegLike();
    void unwritableFileFails();
    void lineBreakInKeyPathIsNotWritten_data();
    void lineBreakInKeyPathIsNotWritten();
    void defaultLocation_data();
    void defaultLocation();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_file;
};

void TestRegistryStore::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The directory "sub" is not created here, so the first successful write shows that the store
    // makes the missing parent directory itself.
    m_file = m_dir->filePath(u"sub/registry.reg"_s);
}

void TestRegistryStore::dwordAndStringRoundTrip()
{
    {
        RegistryStore store(m_file);
        // With no file there yet, reading gives no value and is not an error.
        QVERIFY(!store.value(emulation, u"launcher"_s).has_value());
        QVERIFY(store.setDword(emulation, u"launcher"_s, 11001));
        // The largest 32-bit number; it would come back changed if it went through a signed or
        // narrower type on its way.
        QVERIFY(store.setDword(gpu, u"launcher"_s, 0xFFFFFFFFu));
        QVERIFY(store.setString(emulation, u"note"_s, u"text"_s));
    }
    // A new store reads what the first one wrote.
    RegistryStore store(m_file);
    const auto dword = store.value(emulation, u"launcher"_s);
    QVERIFY(dword.has_value());
    // The type is checked apart from the number, because toUInt() would also convert a string such
    // as "11001". The cast is there because typeId() gives an int and QCOMPARE wants both sides of
    // one type.
    QCOMPARE(dword->typeId(), int(QMetaType::UInt));
    QCOMPARE(dword->toUInt(), 11001u);
    QCOMPARE(store.value(gpu, u"launcher"_s)->toUInt(), 0xFFFFFFFFu);
    const auto text = store.value(emulation, u"note"_s);
    QVERIFY(text.has_value());
    QCOMPARE(text->typeId(), int(QMetaType::QString));
    QCOMPARE(text->toString(), u"text"_s);
    // A name belongs to its key: "note" was written under the other key and must not be found
    // here.
    QVERIFY(!store.value(gpu, u"note"_s).has_value());
    QVERIFY(!store.value(u"Software\\Other"_s, u"launcher"_s).has_value());
}

void TestRegistryStore::keysAndNamesIgnoreCase_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("name");

    QTest::newRow("same spelling") << emulation << u"Launcher"_s;
    QTest::newRow("upper case") << emulation.toUpper() << u"LAUNCHER"_s;
    QTest::newRow("lower case") << emulation.toLower() << u"launcher"_s;
    // One backslash too many at either end must lead to the same key, not to a new one with an
    // empty part in its path.
    QTest::newRow("stray backslashes") << u"\\"_s + emulation + u"\\"_s << u"launcher"_s;
}

void TestRegistryStore::keysAndNamesIgnoreCase()
{
    QFETCH(QString, key);
    QFETCH(QString, name);
    RegistryStore store(m_file);
    QVERIFY(store.setDword(emulation, u"Launcher"_s, 7));
    QCOMPARE(store.value(key, name)->toUInt(), 7u);
    // Writing through another spelling changes the same value.
    QVERIFY(store.setDword(key, name, 8));
    QCOMPARE(store.value(emulation, u"Launcher"_s)->toUInt(), 8u);
    QFile file(m_file);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The closing bracket limits the count to key lines. One key line and one value line prove
    // that the second write replaced the first rather than adding a copy, which reading alone
    // could not show.
    QCOMPARE(bytes.count("FEATURE_BROWSER_EMULATION]"), 1);
    // The bytes are lowered first because the test leaves open which spelling of the name stays in
    // the file.
    QCOMPARE(bytes.toLower().count("\"launcher\"="), 1);
}

void TestRegistryStore::rewriteReplacesAndKeepsOthers()
{
    RegistryStore store(m_file);
    QVERIFY(store.setDword(emulation, u"a"_s, 1));
    QVERIFY(store.setDword(emulation, u"b"_s, 2));
    QVERIFY(store.setDword(gpu, u"a"_s, 3));
    // A value may change its type, as in the real registry.
    QVERIFY(store.setString(emulation, u"a"_s, u"one"_s));
    QCOMPARE(store.value(emulation, u"a"_s)->toString(), u"one"_s);
    QCOMPARE(store.value(emulation, u"b"_s)->toUInt(), 2u);
    QCOMPARE(store.value(gpu, u"a"_s)->toUInt(), 3u);
    // An empty key path is refused, while an empty value name is allowed (see the default value
    // row below).
    QVERIFY(!store.setDword(QString(), u"a"_s, 1));
}

void TestRegistryStore::stringsSurviveTheFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");

    QTest::newRow("quotes and backslashes") << u"a \"quoted\" \\name"_s << u"C:\\dir\\\"x\".exe"_s;
    QTest::newRow("Chinese") << u"名称"_s << u"檬溪"_s;
    // The line ends belong to the value and must come back exactly, although the file itself is
    // built of lines.
    QTest::newRow("line ends") << u"n"_s << u"line 1\r\nline 2\n"_s;
    QTest::newRow("empty value") << u"n"_s << QString();
    QTest::newRow("default value (empty name)") << QString() << u"default"_s;
    // Name and value both look like a key line; inside quotes they must not start a new key.
    QTest::newRow("brackets") << u"[x]"_s << u"[HKEY_CURRENT_USER\\y]"_s;
}

void TestRegistryStore::stringsSurviveTheFile()
{
    QFETCH(QString, name);
    QFETCH(QString, value);
    // A new store object for each step makes the value pass through the file each time. The second
    // write has to keep the first value, and "after" would be lost or misread if the string before
    // it were not ended properly.
    QVERIFY(RegistryStore(m_file).setString(gpu, name, value));
    QVERIFY(RegistryStore(m_file).setDword(gpu, u"after"_s, 5));
    const auto read = RegistryStore(m_file).value(gpu, name);
    QVERIFY(read.has_value());
    QCOMPARE(read->toString(), value);
    QCOMPARE(RegistryStore(m_file).value(gpu, u"after"_s)->toUInt(), 5u);
}

void TestRegistryStore::fileIsRegLike()
{
    RegistryStore store(m_file);
    QVERIFY(store.setDword(emulation, u"launcher"_s, 11001));
    QVERIFY(store.setString(emulation, u"s"_s, u"v"_s));
    QFile file(m_file);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The number is written as eight lower-case hex digits: 11001 is 2 * 4096 + 10 * 256 + 15 * 16
    // + 9, so 00002af9. Lines end in LF, and a blank line follows the header.
    QCOMPARE(file.readAll(), QByteArray("Windows Registry Editor Version 5.00\n\n"
                                        "[HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Explorer\\Main\\"
                                        "FeatureControl\\FEATURE_BROWSER_EMULATION]\n"
                                        "\"launcher\"=dword:00002af9\n"
                                        "\"s\"=\"v\"\n"));
}

void TestRegistryStore::unwritableFileFails()
{
    // A directory where the file should be.
    QVERIFY(QDir().mkpath(m_file));
    RegistryStore store(m_file);
    QVERIFY(!store.setDword(emulation, u"launcher"_s, 1));
    // The failed write must not leave the value in memory either, or this store would report
    // something that is not on disk.
    QVERIFY(!store.value(emulation, u"launcher"_s).has_value());
}

// The store lives beside the user's settings file; an earlier store at Qt's
// per-application config location is still read until the new file exists, so no
// value is lost by the move.
// A key path with a line break must not add a key of its own to the file.
void TestRegistryStore::lineBreakInKeyPathIsNotWritten_data()
{
    QTest::addColumn<QString>("keyPath");
    // Copied as it is, the path would end its own line early and put "[HKEY_CURRENT_USER\Evil]" on
    // the next one, where it reads as a key line.
    QTest::newRow("LF") << QStringLiteral("Software\\A\n[HKEY_CURRENT_USER\\Evil]");
    QTest::newRow("CR LF") << QStringLiteral("Software\\A\r\n[HKEY_CURRENT_USER\\Evil]");
    QTest::newRow("CR") << QStringLiteral("Software\\A\r[HKEY_CURRENT_USER\\Evil]");
}

void TestRegistryStore::lineBreakInKeyPathIsNotWritten()
{
    QFETCH(QString, keyPath);
    RegistryStore store(m_file);
    QVERIFY(store.setDword(QStringLiteral("Software\\A"), QStringLiteral("kept"), 1));
    QFile file(m_file);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The bytes are taken after a valid write, so the comparison below covers a file with content
    // and not just a missing one.
    const QByteArray before = file.readAll();
    file.close();
    QVERIFY(!store.setDword(keyPath, QStringLiteral("x"), 7));
    QVERIFY(!store.setString(keyPath, QStringLiteral("x"), QStringLiteral("y")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
    QVERIFY(!store.value(QStringLiteral("Evil"), QStringLiteral("x")).has_value());
    // value_or() turns a missing value into an invalid variant, so the comparison fails in the
    // normal way instead of reading an empty optional.
    QCOMPARE(store.value(QStringLiteral("Software\\A"), QStringLiteral("kept")).value_or(QVariant()),
             QVariant::fromValue(quint32(1)));
}

void TestRegistryStore::defaultLocation_data()
{
    QTest::addColumn<bool>("legacyFile");
    QTest::addColumn<bool>("newFile");
    QTest::addColumn<QString>("expectedMode"); // what value(emulation, "launcher") gives
    QTest::newRow("none") << false << false << QString();
    QTest::newRow("earlier store only") << true << false << u"legacy"_s;
    QTest::newRow("new store only") << false << true << u"new"_s;
    QTest::newRow("both: the new one wins") << true << true << u"new"_s;
}

void TestRegistryStore::defaultLocation()
{
    QFETCH(bool, legacyFile);
    QFETCH(bool, newFile);
    QFETCH(QString, expectedMode);
    const QByteArray oldConfigHome = qgetenv("XDG_CONFIG_HOME");
    // The variable has to be set before the store is asked for its paths, as both are expected
    // below this directory.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir->filePath(u"config"_s)));
    // Organization and application share one name, which is why the earlier path holds "launcher"
    // twice and the new one once.
    QCoreApplication::setOrganizationName(u"launcher"_s);
    QCoreApplication::setApplicationName(u"launcher"_s);
    // A failing QCOMPARE leaves the function at once, and the guard runs on that way out too.
    const auto restore = qScopeGuard([&] { qputenv("XDG_CONFIG_HOME", oldConfigHome); });

    const QString expectedPath = m_dir->filePath(u"config/launcher/registry.reg"_s);
    const QString legacyPath = m_dir->filePath(u"config/launcher/launcher/registry.reg"_s);
    QCOMPARE(RegistryStore::defaultFilePath(), expectedPath);
    QCOMPARE(RegistryStore::legacyFilePath(), legacyPath);
    if (legacyFile) {
        RegistryStore legacy(legacyPath);
        QVERIFY(legacy.setString(emulation, u"launcher"_s, u"legacy"_s));
        QVERIFY(legacy.setString(gpu, u"kept"_s, u"from before"_s));
    }
    if (newFile)
        QVERIFY(RegistryStore(expectedPath).setString(emulation, u"launcher"_s, u"new"_s));
    // Taken before the default store is used, to compare at the end; it stays empty when there is
    // no earlier file.
    const QByteArray legacyBytes = [&] {
        QFile f(legacyPath);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();

    RegistryStore store;
    QCOMPARE(store.filePath(), expectedPath);
    const auto mode = store.value(emulation, u"launcher"_s);
    QCOMPARE(mode.has_value(), !expectedMode.isEmpty());
    if (mode)
        QCOMPARE(mode->toString(), expectedMode);

    // A write goes to the new file and carries over what is read.
    QVERIFY(store.setDword(emulation, u"written"_s, 7));
    QVERIFY(QFile::exists(expectedPath));
    const RegistryStore reread(expectedPath);
    QCOMPARE(reread.value(emulation, u"written"_s)->toUInt(), 7u);
    // The earlier file counts as a whole or not at all. With both files present, "kept" is not
    // merged in, although the new file lacks it; with the earlier one alone, the first write
    // copies it over.
    QCOMPARE(reread.value(gpu, u"kept"_s).has_value(), legacyFile && !newFile);
    if (mode)
        QCOMPARE(reread.value(emulation, u"launcher"_s)->toString(), expectedMode);
    // The earlier file is left as it was.
    QCOMPARE(QFile::exists(legacyPath), legacyFile);
    if (legacyFile) {
        QFile f(legacyPath);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), legacyBytes);
    }
}

QTEST_GUILESS_MAIN(TestRegistryStore)
#include "test_registrystore.moc"
