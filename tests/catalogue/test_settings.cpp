// The settings the program reads under fixed keys are declared once; these tests hold
// that declaration and the built-in settings file (config/default.toml) together both
// ways, and check that numbers from the user's file are kept in their ranges.
#include "catalogue/catalogue.h"
#include "core/config.h"
#include "core/settings.h"

#include <QSet>
#include <QTest>

using namespace launcher;
using namespace Qt::StringLiterals;

namespace {

// The view carries its own length, so the text is copied by size and need not end in a null
// character.
QString str(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

// The comparison is on the whole dotted name, so a table nested inside a table of entries is not
// recognised by itself. collectValues relies on stopping at the outer table before it gets that
// far.
bool isEntryTable(const QString &table)
{
    for (const std::u16string_view t : settings::entryTables())
        if (str(t) == table)
            return true;
    return false;
}

// Every value of the built-in file outside the tables of entries, by dotted key.
void collectValues(const Config &config, const QString &table, QStringList *values)
{
    // An empty table name means the top of the file, where names get no leading dot. The name
    // general is then walked in turn and yields keys such as general.product_title.
    for (const QString &name : config.keys(table)) {
        const QString key = table.isEmpty() ? name : table + u'.' + name;
        // A key with keys below it is a table. Tables of entries are asked for by name as well,
        // because an empty one has no keys and would otherwise be collected as a value.
        if (!config.keys(key).isEmpty() || isEntryTable(key)) {
            if (!isEntryTable(key))
                collectValues(config, key, values);
        } else {
            values->append(key);
        }
    }
}

Config userConfig(const QByteArray &toml)
{
    QStringList errors;
    Config config = Config::fromText(toml, u"launcher.toml"_s, &errors);
    // Parse errors are printed but do not stop the test here, since a helper that returns a value
    // cannot use the QVERIFY macros. The comparisons in the caller then decide the result.
    if (!errors.isEmpty())
        qWarning("%s", qPrintable(errors.join(u'\n')));
    return config;
}

} // namespace

class SettingsTest : public QObject
{
    Q_OBJECT

private slots:
    void declaredSettingsAreInTheBuiltInFile()
    {
        const Config builtIn;
        for (const TextSetting &s : settings::texts()) {
            // A string gives a list of one; a number or a table gives none.
            QCOMPARE(builtIn.stringList(str(s.key)), QStringList{str(s.builtIn)});
            QCOMPARE(s.in(builtIn), str(s.builtIn));
        }
        for (const NumberSetting &s : settings::numbers()) {
            // The default must lie in its own range, bounds included. The next check builds on
            // this.
            QVERIFY2(s.minimum <= s.builtIn && s.builtIn <= s.maximum, qPrintable(str(s.key)));
            // The fallback lies just below the range, so it can never equal the default: with a
            // minimum of 1 it is 0. A key that is absent from the file therefore fails instead of
            // passing by way of its fallback.
            QCOMPARE(builtIn.integer(str(s.key), s.minimum - 1), s.builtIn);
        }
        for (const BoolSetting &s : settings::booleans()) {
            QVERIFY2(builtIn.contains(str(s.key)), qPrintable(str(s.key)));
            // The fallback is the opposite of the expected value, so an answer that came from the
            // fallback fails the comparison.
            QCOMPARE(builtIn.boolean(str(s.key), !s.builtIn), s.builtIn);
        }
        for (const TextListSetting &s : settings::textLists()) {
            QVERIFY2(builtIn.contains(str(s.key)), qPrintable(str(s.key)));
            QVERIFY2(builtIn.string(str(s.key)).isEmpty(), "a list, not a single text");
        }
    }

    void builtInFileHoldsOnlyDeclaredSettings()
    {
        // Declarations of the four kinds go into one set of dotted keys, since the file's values
        // are checked by name and not by type.
        QSet<QString> declared;
        for (const TextSetting &s : settings::texts())
            declared.insert(str(s.key));
        for (const NumberSetting &s : settings::numbers())
            declared.insert(str(s.key));
        for (const BoolSetting &s : settings::booleans())
            declared.insert(str(s.key));
        for (const TextListSetting &s : settings::textLists())
            declared.insert(str(s.key));

        // These are bare names without a table, unlike the dotted keys in the declared set.
        // Entries with a null configKey are left out.
        QSet<QString> entryKeys;
        for (const CatalogueEntry &entry : catalogueEntries())
            if (entry.configKey)
                entryKeys.insert(QString::fromUtf16(entry.configKey));

        const Config builtIn;
        QStringList values;
        collectValues(builtIn, QString(), &values);
        for (const QString &key : std::as_const(values))
            QVERIFY2(declared.contains(key),
                     qPrintable(key + u" is in the built-in file but not declared"_s));
        // The addresses in [catalogue] beside its settings are those of real entries.
        for (const QString &name : builtIn.keys(u"catalogue"_s)) {
            // The dotted key is looked up among the settings, the bare name among the entries. A
            // name that gets past the skip below is an undeclared value, which the walk above
            // tolerates only because it does not enter a table of entries.
            const QString key = u"catalogue."_s + name;
            if (declared.contains(key) || !builtIn.keys(key).isEmpty() || isEntryTable(key))
                continue;
            QVERIFY2(entryKeys.contains(name), qPrintable(key + u" names no catalogue entry"_s));
        }
        // A table name listed in code but absent from the file would exempt nothing from the walk,
        // so each listed name has to exist.
        for (const std::u16string_view table : settings::entryTables())
            QVERIFY2(builtIn.contains(str(table)),
                     qPrintable(str(table) + u" is not in the built-in file"_s));
    }

    void numbersStayInRange_data()
    {
        QTest::addColumn<QByteArray>("toml");
        QTest::addColumn<qint64>("connections");
        QTest::addColumn<qint64>("connectTimeout");
        QTest::addColumn<int>("reports");

        QTest::newRow("built-in") << QByteArray() << qint64(1) << qint64(10000) << 0;
        // The values 8 and 100 are themselves the ends of their ranges, so this row shows that the
        // bounds are accepted and not reported.
        QTest::newRow("in range") << QByteArray("[catalogue]\ndownload_connections = 8\n"
                                                "[http]\nconnect_timeout_ms = 100\n")
                                  << qint64(8) << qint64(100) << 0;
        // 64 is brought down to 8 and gives one report. The time-out is not in the text and keeps
        // its built-in 10000.
        QTest::newRow("above") << QByteArray("[catalogue]\ndownload_connections = 64\n") << qint64(8)
                               << qint64(10000) << 1;
        QTest::newRow("below") << QByteArray("[catalogue]\ndownload_connections = 0\n"
                                             "[http]\nconnect_timeout_ms = -5\n")
                               << qint64(1) << qint64(100) << 2;
        // Larger than an int: used to wrap round when the time-out was narrowed.
        QTest::newRow("beyond int") << QByteArray("[http]\nconnect_timeout_ms = 4294967396\n") << qint64(1)
                                    << qint64(600000) << 1;
    }

    void numbersStayInRange()
    {
        QFETCH(QByteArray, toml);
        QFETCH(qint64, connections);
        QFETCH(qint64, connectTimeout);
        QFETCH(int, reports);
        const Config config = userConfig(toml);
        QCOMPARE(settings::catalogueDownloadConnections.in(config), connections);
        QCOMPARE(settings::httpConnectTimeoutMs.in(config), connectTimeout);
        // Reading a setting yields the corrected number without a message. The reports come from
        // this separate pass over the same configuration.
        const QStringList messages = settings::outOfRange(config);
        QCOMPARE(messages.size(), reports);
        for (const QString &message : messages)
            QVERIFY2(message.contains(u"超出范围"_s), qPrintable(message));
    }

    void userTextOverridesBuiltIn()
    {
        const Config config =
            userConfig("[general]\nproduct_title = \"我的助手\"\n[registry]\nfile = \"r.reg\"\n");
        QCOMPARE(settings::productTitle.in(config), u"我的助手"_s);
        QCOMPARE(settings::registryFile.in(config), u"r.reg"_s);
        // The user's text does not mention this key, so the built-in value must still come through
        // beside the two that were overridden.
        QCOMPARE(settings::sloganUrl.in(config), QString());
        // A key the program reads must not be reported as unknown.
        QCOMPARE(config.unknownKeys(), QStringList());
    }
};

// The tests use no windows, so this main creates a QCoreApplication and needs no display. The moc
// output is included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(SettingsTest)
#include "test_settings.moc"
