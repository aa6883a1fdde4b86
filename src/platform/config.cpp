#include "platform/config.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <toml++/toml.h>

#include <algorithm>
#include <mutex>
#include <string_view>

namespace launcher {

struct Config::Private
{
    toml::table table;
    // The user's settings as given, and where they came from.
    toml::table user;
    QString source;
};

namespace {

const QString defaultsResource = QStringLiteral(":/config/default.toml");

std::string_view view(const QByteArray &bytes)
{
    return std::string_view(bytes.constData(), size_t(bytes.size()));
}

QString fromStd(std::string_view s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

const toml::table &defaults()
{
    static toml::table table;
    static std::once_flag once;
    std::call_once(once, [] {
        QFile file(defaultsResource);
        if (!file.open(QIODevice::ReadOnly)) {
            qWarning("built-in settings missing: %s", qPrintable(defaultsResource));
            return;
        }
        const QByteArray bytes = file.readAll();
        try {
            table = toml::parse(view(bytes), std::string_view("default.toml"));
        } catch (const toml::parse_error &e) {
            // Only a broken build can get here; the tests parse the file.
            qWarning("built-in settings unreadable: %s", e.what());
        }
    });
    return table;
}

// The key a syntax error stands on: the text before '=' on that line, under the
// table header above it; or the table header on that line.
QString keyOnLine(const QByteArray &text, qsizetype line)
{
    const QList<QByteArray> lines = text.split('\n');
    if (line < 1 || line > lines.size())
        return QString();
    auto header = [](const QByteArray &l) {
        return QString::fromUtf8(l).remove(u'[').remove(u']').remove(u'"').trimmed();
    };
    const QByteArray l = lines.at(line - 1).trimmed();
    if (l.startsWith('['))
        return header(l);
    const qsizetype eq = l.indexOf('=');
    const QString key = QString::fromUtf8(eq < 0 ? l : l.left(eq)).remove(u'"').trimmed();
    for (qsizetype i = line - 2; i >= 0; --i) {
        const QByteArray above = lines.at(i).trimmed();
        if (above.startsWith('['))
            return header(above) + u'.' + key;
    }
    return key;
}

QString describe(const QString &file, qint64 line, const QString &key, const QString &what)
{
    QString message = file + u':' + QString::number(line) + u": ";
    if (!key.isEmpty())
        message += u"key \"" + key + u"\": ";
    return message + what;
}

const char *typeName(toml::node_type type)
{
    switch (type) {
    case toml::node_type::table:
        return "a table";
    case toml::node_type::array:
        return "an array";
    case toml::node_type::string:
        return "a string";
    case toml::node_type::integer:
        return "an integer";
    case toml::node_type::floating_point:
        return "a number";
    case toml::node_type::boolean:
        return "true or false";
    default:
        return "a date or time";
    }
}

// A user value must have the type of the default it replaces; keys the defaults
// do not know are taken as they are (later sections, catalogue overrides).
void checkTypes(const toml::table &base, const toml::table &user, const QString &prefix, const QString &file,
                QStringList *errors)
{
    for (const auto &[k, node] : user) {
        const QString key = prefix.isEmpty() ? fromStd(k.str()) : prefix + u'.' + fromStd(k.str());
        const toml::node *def = base.get(k.str());
        if (!def)
            continue;
        if (def->type() != node.type()) {
            errors->append(describe(file, qint64(node.source().begin.line), key,
                                    QStringLiteral("expected %1, found %2")
                                        .arg(QLatin1StringView(typeName(def->type())),
                                             QLatin1StringView(typeName(node.type())))));
            continue;
        }
        if (node.is_table())
            checkTypes(*def->as_table(), *node.as_table(), key, file, errors);
    }
}

// The line a key stands on. A table made implicitly by a header such as
// [a.b] has no place of its own: the first line of its contents.
qint64 lineOf(const toml::node &node)
{
    qint64 line = qint64(node.source().begin.line);
    if (line > 0)
        return line;
    if (const toml::table *t = node.as_table()) {
        for (const auto &[k, child] : *t) {
            const qint64 l = lineOf(child);
            if (l > 0 && (line == 0 || l < line))
                line = l;
        }
    }
    return line;
}

struct UnknownKey
{
    QString key;
    qint64 line;
};

// Keys of the user's table that neither the defaults (base, may be null) have nor
// isSetting accepts; within a known table key by key, of an unknown one only the
// table itself. The user's table passed checkTypes.
void findUnknown(const toml::table *base, const toml::table &user, const QString &prefix,
                 const std::function<bool(QStringView)> &isSetting, QList<UnknownKey> *found)
{
    for (const auto &[k, node] : user) {
        const QString key = prefix.isEmpty() ? fromStd(k.str()) : prefix + u'.' + fromStd(k.str());
        const toml::node *def = base ? base->get(k.str()) : nullptr;
        if (def) {
            if (def->is_table() && node.is_table())
                findUnknown(def->as_table(), *node.as_table(), key, isSetting, found);
        } else if (isSetting && isSetting(key)) {
            if (node.is_table())
                findUnknown(nullptr, *node.as_table(), key, isSetting, found);
        } else {
            found->append({key, lineOf(node)});
        }
    }
}

void merge(toml::table &base, const toml::table &user)
{
    for (const auto &[k, node] : user) {
        toml::node *existing = base.get(k.str());
        if (existing && existing->is_table() && node.is_table())
            merge(*existing->as_table(), *node.as_table());
        else
            base.insert_or_assign(k, node);
    }
}

} // namespace

Config::Config() : d(std::make_shared<Private>(Private{defaults(), {}, {}})) {}

Config::~Config() = default;
Config::Config(const Config &other) = default;
Config &Config::operator=(const Config &other) = default;
Config::Config(Config &&other) noexcept = default;
Config &Config::operator=(Config &&other) noexcept = default;

QString Config::defaultUserFile()
{
    // Not AppConfigLocation: that adds the organisation's name as well, one
    // "launcher" folder too many.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           u"/launcher/launcher.toml";
}

Config Config::load(const QString &userFile, QStringList *errors)
{
    const QString path = userFile.isEmpty() ? defaultUserFile() : userFile;
    QFile file(path);
    if (!file.exists())
        return Config();
    if (!file.open(QIODevice::ReadOnly)) {
        if (errors)
            errors->append(path + u": " + file.errorString());
        return Config();
    }
    return fromText(file.readAll(), path, errors);
}

Config Config::fromText(const QByteArray &userToml, const QString &sourceName, QStringList *errors)
{
    QStringList found;
    toml::table user;
    try {
        user = toml::parse(view(userToml), sourceName.toStdString());
    } catch (const toml::parse_error &e) {
        const qint64 line = qint64(e.source().begin.line);
        found.append(describe(sourceName, line, keyOnLine(userToml, line), fromStd(e.description())));
    }
    if (found.isEmpty())
        checkTypes(defaults(), user, QString(), sourceName, &found);
    Config config;
    if (!found.isEmpty()) {
        for (const QString &message : std::as_const(found))
            qWarning("%s", qPrintable(message));
        if (errors)
            errors->append(found);
        return config;
    }
    auto merged = std::make_shared<Private>(Private{defaults(), {}, sourceName});
    merge(merged->table, user);
    merged->user = std::move(user);
    config.d = std::move(merged);
    return config;
}

QStringList Config::unknownKeys(const std::function<bool(QStringView key)> &isSetting) const
{
    QList<UnknownKey> found;
    findUnknown(&defaults(), d->user, QString(), isSetting, &found);
    std::stable_sort(found.begin(), found.end(),
                     [](const UnknownKey &a, const UnknownKey &b) { return a.line < b.line; });
    QStringList messages;
    for (const UnknownKey &unknown : std::as_const(found))
        messages.append(describe(d->source, unknown.line, unknown.key,
                                 QStringLiteral("unknown key: the program has no such setting, so it has "
                                                "no effect (a typo?)")));
    return messages;
}

namespace {
const toml::node *find(const toml::table &table, QStringView key)
{
    const toml::node *node = &table;
    for (const auto part : key.tokenize(u'.')) {
        const toml::table *t = node->as_table();
        if (!t)
            return nullptr;
        const QByteArray name = part.toUtf8();
        node = t->get(view(name));
        if (!node)
            return nullptr;
    }
    return node;
}
} // namespace

bool Config::contains(QStringView key) const
{
    return find(d->table, key) != nullptr;
}

QString Config::string(QStringView key) const
{
    const toml::node *node = find(d->table, key);
    if (!node)
        return QString();
    if (const auto s = node->value<std::string_view>())
        return fromStd(*s);
    return QString();
}

QStringList Config::stringList(QStringView key) const
{
    QStringList list;
    const toml::node *node = find(d->table, key);
    if (!node)
        return list;
    if (const toml::array *array = node->as_array()) {
        for (const toml::node &item : *array) {
            if (const auto s = item.value<std::string_view>())
                list.append(fromStd(*s));
        }
    } else if (const auto s = node->value<std::string_view>()) {
        list.append(fromStd(*s));
    }
    return list;
}

qint64 Config::integer(QStringView key, qint64 fallback) const
{
    const toml::node *node = find(d->table, key);
    if (node && node->is_integer())
        return qint64(node->as_integer()->get());
    return fallback;
}

bool Config::boolean(QStringView key, bool fallback) const
{
    const toml::node *node = find(d->table, key);
    if (node && node->is_boolean())
        return node->as_boolean()->get();
    return fallback;
}

QStringList Config::keys(QStringView table) const
{
    QStringList list;
    const toml::node *node = table.isEmpty() ? &d->table : find(d->table, table);
    if (const toml::table *t = node ? node->as_table() : nullptr) {
        for (const auto &[k, v] : *t)
            list.append(fromStd(k.str()));
    }
    return list;
}

bool Config::isUserSetting(QStringView key) const
{
    return d && find(d->user, key) != nullptr;
}

} // namespace launcher
