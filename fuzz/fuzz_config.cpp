// The user's settings file: any bytes give either the settings or messages naming the
// file and a line, with the built-in settings in use; never a crash or undefined
// behaviour in the TOML parser.

#include "core/config.h"
#include "fuzzcheck.h"

#include <QRegularExpression>
#include <QStringList>

using namespace launcher;

namespace {

const QString source = QStringLiteral("fuzz.toml");

// Reads every value of the table, as each type, down to a few levels.
void readAll(const Config &config, const QString &table, int depth)
{
    for (const QString &name : config.keys(table)) {
        const QString key = table.isEmpty() ? name : table + u'.' + name;
        FUZZ_CHECK(config.contains(key) || name.contains(u'.'), "listed key missing: %s",
                   fuzz::printable(key).constData());
        (void)config.string(key);
        (void)config.stringList(key);
        (void)config.integer(key, 1);
        (void)config.boolean(key, true);
        (void)config.isUserSetting(key);
        if (depth < 4)
            readAll(config, key, depth + 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::quietLog();
    // The built-in settings are read once, before the first input.
    return Config().keys(QString()).isEmpty() ? 1 : 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    QStringList errors;
    const Config config = Config::fromText(text, source, &errors);
    static const QRegularExpression place(QStringLiteral("^fuzz\\.toml:(\\d+): "));
    const qsizetype lines = text.count('\n') + 1;
    for (const QString &message : std::as_const(errors)) {
        const QRegularExpressionMatch m = place.match(message);
        FUZZ_CHECK(m.hasMatch(), "message without file and line: %s", fuzz::printable(message).constData());
        const qlonglong line = m.captured(1).toLongLong();
        FUZZ_CHECK(line >= 0 && line <= lines, "line %lld of %lld: %s", line, qlonglong(lines),
                   fuzz::printable(message).constData());
    }
    static const Config defaults;
    if (!errors.isEmpty()) {
        // Nothing of a bad file is used.
        FUZZ_CHECK(config.keys(QString()) == defaults.keys(QString()), "a bad file changed the settings");
        FUZZ_CHECK(config.string(u"general.product_title") == defaults.string(u"general.product_title"),
                   "a bad file changed a setting");
        FUZZ_CHECK(config.unknownKeys().isEmpty(), "unknown keys of a bad file");
        return 0;
    }
    for (const QString &message : config.unknownKeys()) {
        const QRegularExpressionMatch m = place.match(message);
        FUZZ_CHECK(m.hasMatch(), "message without file and line: %s", fuzz::printable(message).constData());
    }
    (void)config.unknownKeys([](QStringView key) { return key.size() % 2 == 0; });
    readAll(config, QString(), 0);
    return 0;
}
