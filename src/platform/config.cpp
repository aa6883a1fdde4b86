#include "platform/config.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

// The TOML library is built into the program (header-only) rather than taken from its
// shared library, so that its internal checks are kept, as errors: built as a release,
// the library assumes what they check, and some malformed files break such an
// assumption, which is undefined behaviour. A failed check throws TomlReaderFault,
// which fromText reports like a syntax error (the few checks in functions that may not
// throw end the program instead: defined, and none is known to be reachable).
namespace launcher {
struct TomlReaderFault
{
};
[[noreturn]] void tomlCheckFailed();
} // namespace launcher
#undef TOML_HEADER_ONLY
#define TOML_HEADER_ONLY 1
#undef TOML_SHARED_LIB
#define TOML_SHARED_LIB 0
#pragma push_macro("NDEBUG")
#undef NDEBUG
#define TOML_ASSERT(expr) ((expr) ? static_cast<void>(0) : ::launcher::tomlCheckFailed())
#include <toml++/impl/preprocessor.h>
// The library's "cannot happen" and "assume" points become the same checked error: a
// malformed file has reached them before, and as compiler hints they would be
// undefined behaviour. Inside the parser that is a reported error; in the character
// classes, which may not throw, it ends the program (defined, and the text check below
// keeps every character that gets there away from them).
#undef TOML_UNREACHABLE
#define TOML_UNREACHABLE ::launcher::tomlCheckFailed()
#undef TOML_ASSUME
#define TOML_ASSUME(...) ((__VA_ARGS__) ? static_cast<void>(0) : ::launcher::tomlCheckFailed())
#include <toml++/toml.h>
#pragma pop_macro("NDEBUG")

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>
#include <string_view>

namespace launcher {

void tomlCheckFailed()
{
    throw TomlReaderFault();
}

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

// The line on which the TOML library's internal check failed: the first line that,
// as the end of the text, makes it fail.
qint64 faultLine(const QByteArray &text)
{
    qint64 line = 1;
    for (qsizetype from = 0;; ++line) {
        const qsizetype lf = text.indexOf('\n', from);
        const qsizetype cut = lf < 0 ? text.size() : lf + 1;
        try {
            (void)toml::parse(view(text.left(cut)));
        } catch (const TomlReaderFault &) {
            return line;
        } catch (const toml::parse_error &) {
        }
        if (lf < 0)
            return line;
        from = lf + 1;
    }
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

struct TextFault
{
    qint64 line = 0;
    QString what;
};

QString codePointName(char32_t cp)
{
    return u"U+" + QString::number(uint(cp), 16).toUpper().rightJustified(4, u'0');
}

// The code point of the UTF-8 sequence at text[i] and its length; nothing when the
// bytes there are no UTF-8 (overlong, surrogates, beyond U+10FFFF, cut short).
std::optional<char32_t> utf8At(const QByteArray &text, qsizetype i, qsizetype *size)
{
    const auto byte = [&](qsizetype k) { return k < text.size() ? static_cast<unsigned char>(text[k]) : 0u; };
    const unsigned lead = byte(i);
    qsizetype length = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
        cp = lead & 0x1f;
        minimum = 0x80;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        cp = lead & 0x0f;
        minimum = 0x800;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        cp = lead & 0x07;
        minimum = 0x10000;
    } else {
        return std::nullopt;
    }
    for (qsizetype k = 1; k < length; ++k) {
        const unsigned next = byte(i + k);
        if ((next & 0xc0) != 0x80)
            return std::nullopt;
        cp = (cp << 6) | (next & 0x3f);
    }
    if (cp < minimum || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff))
        return std::nullopt;
    *size = length;
    return cp;
}

// TOML allows no control character but tab and the line end (LF, or CR LF) anywhere,
// and characters beyond ASCII only inside quoted strings and comments. The parser the
// program is built with reaches undefined behaviour on some such characters instead of
// reporting them (a table header that does not start with a name; a letter such as 'Т'
// where it asks whether a character is white space: after a value, or after a backslash
// in a multi-line string), so the text is checked before it gets there. Nothing a valid file
// may hold is refused: where a valid multi-line string continues after a line-ending
// backslash with such a character, the character is written as the escape sequence
// that stands for it (the same value, on the same line).
std::optional<TextFault> prepareText(QByteArray &text)
{
    enum class State { Bare, Comment, Basic, Literal, MultiBasic, MultiLiteral };
    State state = State::Bare;
    qint64 line = 1;
    bool lineStart = true; // nothing but blanks before, on this line
    unsigned lastBare = 0; // the last character outside strings and comments on this line, blanks aside
    int arrayDepth = 0;    // open '[' outside strings and comments
    const auto byte = [&](qsizetype k) { return k < text.size() ? static_cast<unsigned char>(text[k]) : 0u; };
    const auto isPrintableAscii = [](unsigned c) { return c >= 0x20 && c < 0x7f; };
    const auto runOf = [&](qsizetype k, char c) {
        qsizetype end = k;
        while (end < text.size() && text[end] == c)
            ++end;
        return end - k;
    };
    const auto character = [](char32_t cp) -> QString {
        return u'\'' + QString::fromUcs4(&cp, 1) + u"' (" + codePointName(cp) + u')';
    };
    // A UTF-8 BOM is no character of the file.
    qsizetype i = text.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (i < text.size()) {
        const unsigned c = byte(i);
        if (c == '\n') {
            ++line;
            lineStart = true;
            lastBare = 0;
            // A line break ends a comment; in a one-line string it is an error the parser
            // reports.
            if (state == State::Comment || state == State::Basic || state == State::Literal)
                state = State::Bare;
            ++i;
            continue;
        }
        if ((c < 0x20 && c != '\t' && !(c == '\r' && byte(i + 1) == '\n')) || c == 0x7f)
            return TextFault{line, u"control character " + codePointName(c) + u" is not allowed"};
        if (c >= 0x80) {
            qsizetype size = 0;
            const auto cp = utf8At(text, i, &size);
            if (!cp)
                return TextFault{line, QStringLiteral("the text is not UTF-8")};
            if (state == State::Bare)
                return TextFault{line, character(*cp) + u" is allowed only in quoted strings and comments"};
            i += size;
            continue;
        }
        const bool first = lineStart && state == State::Bare;
        if (c != ' ' && c != '\t')
            lineStart = false;
        const unsigned before = lastBare;
        if (state == State::Bare && c != ' ' && c != '\t' && c != '\r')
            lastBare = c;
        switch (state) {
        case State::Bare:
            if (c == '[' && first && arrayDepth == 0) {
                // A table header: a name must follow "[" or "[[" and the blanks after them.
                qsizetype next = i + 1;
                if (byte(next) == '[')
                    ++next;
                while (byte(next) == ' ' || byte(next) == '\t')
                    ++next;
                const unsigned b = byte(next);
                const bool keyStart = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') ||
                                      (b >= '0' && b <= '9') || b == '_' || b == '-' || b == '"' || b == '\'';
                if (!keyStart && b != ']' && b < 0x80)
                    return TextFault{line, QStringLiteral("a table header must start with a name")};
            }
            if (c == '[')
                ++arrayDepth;
            else if (c == ']' && arrayDepth > 0)
                --arrayDepth;
            if (c == '#') {
                state = State::Comment;
            } else if ((c == '"' || c == '\'') &&
                       (before == 0 || std::strchr("=[,{.", int(before)) != nullptr)) {
                // A quote starts a string only where a key or a value can start; inside a
                // bare word ("0\"…") the parser reads on as bare text.
                const bool multi = runOf(i, char(c)) >= 3;
                state = c == '"' ? (multi ? State::MultiBasic : State::Basic)
                                 : (multi ? State::MultiLiteral : State::Literal);
                i += multi ? 3 : 1;
                continue;
            }
            break;
        case State::Comment:
            break;
        case State::Basic:
            if (c == '\\' && isPrintableAscii(byte(i + 1))) {
                i += 2; // the escaped character, a quote included
                continue;
            }
            if (c == '"')
                state = State::Bare;
            break;
        case State::Literal:
            if (c == '\'')
                state = State::Bare;
            break;
        case State::MultiBasic:
            if (c == '\\') {
                // The blanks and line breaks after the backslash, then the first other
                // character.
                qsizetype next = i + 1;
                bool lineEnd = false;
                for (;;) {
                    if (byte(next) == ' ' || byte(next) == '\t') {
                        ++next;
                    } else if (byte(next) == '\n' || (byte(next) == '\r' && byte(next + 1) == '\n')) {
                        lineEnd = true;
                        next += byte(next) == '\r' ? 2 : 1;
                    } else {
                        break;
                    }
                }
                qsizetype size = 0;
                const auto cp = byte(next) >= 0x80 ? utf8At(text, next, &size) : std::nullopt;
                if (next == i + 1) {
                    if (cp)
                        return TextFault{line,
                                         u"\\" + QString::fromUcs4(&*cp, 1) + u" is no escape sequence"};
                    if (isPrintableAscii(byte(next))) {
                        i += 2; // the escaped character, a quote included
                        continue;
                    }
                } else if (cp && !lineEnd) {
                    return TextFault{line,
                                     QStringLiteral("a backslash followed by blanks must end its line")};
                } else if (cp) {
                    const QByteArray escape =
                        *cp > 0xffff ? "\\U" + QByteArray::number(uint(*cp), 16).rightJustified(8, '0')
                                     : "\\u" + QByteArray::number(uint(*cp), 16).rightJustified(4, '0');
                    text.replace(next, size, escape);
                }
                ++i;
                continue;
            }
            [[fallthrough]];
        case State::MultiLiteral:
            if ((state == State::MultiBasic && c == '"') || (state == State::MultiLiteral && c == '\'')) {
                // Three quotes end the string; one or two more before them belong to it.
                const qsizetype run = runOf(i, char(c));
                if (run >= 3)
                    state = State::Bare;
                i += run;
                continue;
            }
            break;
        }
        ++i;
    }
    return std::nullopt;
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
    QByteArray text = userToml;
    if (const auto fault = prepareText(text)) {
        found.append(describe(sourceName, fault->line, keyOnLine(userToml, fault->line), fault->what));
    } else {
        try {
            user = toml::parse(view(text), sourceName.toStdString());
        } catch (const toml::parse_error &e) {
            const qint64 line = qint64(e.source().begin.line);
            found.append(describe(sourceName, line, keyOnLine(userToml, line), fromStd(e.description())));
        } catch (const TomlReaderFault &) {
            const qint64 line = faultLine(text);
            found.append(describe(sourceName, line, keyOnLine(userToml, line),
                                  QStringLiteral("the TOML reader cannot read this line")));
        }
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
