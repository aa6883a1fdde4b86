/*
 * Keeps registry-like keys and values in a text file, with no copy held in memory between calls.
 * Reads parse the whole file into a list of keys and search it; a write parses it the same way,
 * changes or adds one value in that list and writes the list out again. What the parser skips is
 * therefore missing from the file after the next successful write. Text is escaped on the way out
 * and unescaped on the way in, so each value stays on one line.
 */
#include "core/registrystore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <optional>

namespace launcher {

namespace {

const QString rootName = QStringLiteral("HKEY_CURRENT_USER");
const QByteArray header = "Windows Registry Editor Version 5.00";

struct Value
{
    // Empty for the key's unnamed value, which the file writes as @ instead of a quoted name.
    QString name;
    QVariant data; // quint32 or QString
};

struct Key
{
    // Held without the root name, which load() strips and save() puts in front again.
    QString path;
    QList<Value> values;
};

// Key paths compare without case and without stray backslashes at the ends.
QString normalisedPath(const QString &path)
{
    QString p = path;
    while (p.startsWith(u'\\'))
        p.remove(0, 1);
    while (p.endsWith(u'\\'))
        p.chop(1);
    return p;
}

// Escapes backslashes, quotes and line breaks so that unquoted() gives back the same text. A real
// line break becomes a backslash and n, while a backslash followed by n in the text becomes two
// backslashes and n, so the two stay distinct.
QString quoted(const QString &text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += u'"';
    for (QChar c : text) {
        if (c == u'\\' || c == u'"')
            out += u'\\';
        if (c == u'\n')
            out += u"\\n";
        else if (c == u'\r')
            out += u"\\r";
        else
            out += c;
    }
    out += u'"';
    return out;
}

// Reads a quoted string starting at text[pos] == '"'; pos ends after the closing quote.
std::optional<QString> unquoted(QStringView text, qsizetype &pos)
{
    if (pos >= text.size() || text[pos] != u'"')
        return std::nullopt;
    QString out;
    // Running off the end without a closing quote gives nullopt, and pos is then of no use to the
    // caller.
    for (++pos; pos < text.size(); ++pos) {
        const QChar c = text[pos];
        if (c == u'"') {
            ++pos;
            return out;
        }
        if (c == u'\\' && pos + 1 < text.size()) {
            const QChar e = text[++pos];
            // Only n and r have a meaning of their own; any other escaped character, such as a
            // quote or a backslash, stands for itself.
            out += e == u'n' ? QChar(u'\n') : e == u'r' ? QChar(u'\r') : e;
        } else {
            out += c;
        }
    }
    return std::nullopt;
}

// Lines that don't parse are skipped one by one, so a damaged line costs only its own value. A
// file that can't be opened gives an empty list, the same as a store without keys.
QList<Key> load(const QString &path)
{
    QList<Key> keys;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return keys;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    Key *current = nullptr;
    for (QString line : lines) {
        line = line.trimmed();
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            QString p = line.mid(1, line.size() - 2);
            if (p.startsWith(rootName + u'\\', Qt::CaseInsensitive))
                p = p.mid(rootName.size() + 1);
            keys.append(Key{normalisedPath(p), {}});
            // Taken anew after each append, because a growing list may move its keys and leave an
            // older pointer dangling.
            current = &keys.last();
            continue;
        }
        // Lines before the first section, the header among them, belong to no key.
        if (!current || line.isEmpty())
            continue;
        qsizetype pos = 0;
        QString name;
        if (line.startsWith(u'@')) {
            pos = 1;
        } else {
            const auto n = unquoted(line, pos);
            if (!n)
                continue;
            name = *n;
        }
        if (pos >= line.size() || line[pos] != u'=')
            continue;
        ++pos;
        const QStringView rest = QStringView(line).mid(pos);
        // String data starts with a quote, so a string whose text is dword:1 is not mistaken for a
        // number here.
        if (rest.startsWith(u"dword:")) {
            bool ok = false;
            const quint32 v = rest.mid(6).toUInt(&ok, 16);
            // Fails for digits that aren't hexadecimal and for numbers beyond 32 bits; such a line
            // is dropped, not cut to fit.
            if (ok)
                current->values.append(Value{name, QVariant::fromValue(v)});
        } else if (const auto s = unquoted(line, pos)) {
            current->values.append(Value{name, *s});
        }
    }
    return keys;
}

bool save(const QString &path, const QList<Key> &keys)
{
    QByteArray out = header + "\n";
    for (const Key &key : keys) {
        out += "\n[" + (rootName + u'\\' + key.path).toUtf8() + "]\n";
        for (const Value &v : key.values) {
            out += v.name.isEmpty() ? QByteArray("@") : quoted(v.name).toUtf8();
            out += '=';
            // The variant's type alone decides the form: a quint32 of 255 becomes dword:000000ff,
            // and everything else is written as quoted text.
            if (v.data.typeId() == QMetaType::UInt)
                out += "dword:" + QByteArray::number(v.data.toUInt(), 16).rightJustified(8, '0');
            else
                out += quoted(v.data.toString()).toUtf8();
            out += '\n';
        }
    }
    // QSaveFile doesn't create missing folders, and on a first run the folder may not exist yet.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(out);
    // The new content replaces the old file only here, so a failed write leaves the previous store
    // whole. An error in the write above also makes this return false.
    return file.commit();
}

} // namespace

RegistryStore::RegistryStore(const QString &filePath)
    : m_path(filePath.isEmpty() ? defaultFilePath() : filePath),
      m_legacyPath(filePath.isEmpty() ? legacyFilePath() : QString())
{}

QString RegistryStore::defaultFilePath()
{
    // The same folder as the user's settings file (see config.cpp).
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           u"/launcher/registry.reg";
}

QString RegistryStore::legacyFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + u"/registry.reg";
}

QString RegistryStore::readPath() const
{
    if (m_legacyPath.isEmpty() || m_legacyPath == m_path || QFileInfo::exists(m_path) ||
        !QFileInfo::exists(m_legacyPath))
        return m_path;
    return m_legacyPath;
}

bool RegistryStore::setDword(const QString &keyPath, const QString &name, quint32 value)
{
    // The quint32 inside the variant is what makes save() write a DWORD.
    return set(keyPath, name, QVariant::fromValue(value));
}

bool RegistryStore::setString(const QString &keyPath, const QString &name, const QString &value)
{
    return set(keyPath, name, QVariant(value));
}

bool RegistryStore::set(const QString &keyPath, const QString &name, const QVariant &value)
{
    const QString path = normalisedPath(keyPath);
    // The key path is written as a line of its own: a line break in it would start another key.
    if (path.isEmpty() || path.contains(u'\r') || path.contains(u'\n') || path.contains(QChar(u'\0')))
        return false;
    QList<Key> keys = load(readPath());
    Key *key = nullptr;
    for (Key &k : keys) {
        if (k.path.compare(path, Qt::CaseInsensitive) == 0) {
            key = &k;
            break;
        }
    }
    if (!key) {
        keys.append(Key{path, {}});
        // Nothing is appended to keys after this point, so the pointer stays valid until the save.
        key = &keys.last();
    }
    bool replaced = false;
    for (Value &v : key->values) {
        if (v.name.compare(name, Qt::CaseInsensitive) == 0) {
            v.data = value;
            replaced = true;
            break;
        }
    }
    if (!replaced)
        key->values.append(Value{name, value});
    // Goes to the store's own file even when the keys came from the earlier one; from then on
    // readPath() finds this file and no longer looks at the other.
    return save(m_path, keys);
}

std::optional<QVariant> RegistryStore::value(const QString &keyPath, const QString &name) const
{
    const QString path = normalisedPath(keyPath);
    const QList<Key> keys = load(readPath());
    for (const Key &k : keys) {
        // The search goes on past a matching key that lacks the name, so a section repeated in the
        // file is looked through as well; the first match wins.
        if (k.path.compare(path, Qt::CaseInsensitive) != 0)
            continue;
        for (const Value &v : k.values) {
            if (v.name.compare(name, Qt::CaseInsensitive) == 0)
                return v.data;
        }
    }
    return std::nullopt;
}

std::optional<QVariant> RegistryStore::Subkey::value(const QString &valueName) const
{
    for (const auto &[name, data] : values) {
        if (name.compare(valueName, Qt::CaseInsensitive) == 0)
            return data;
    }
    return std::nullopt;
}

QList<RegistryStore::Subkey> RegistryStore::subkeys(const QString &keyPath) const
{
    // The closing backslash keeps siblings out: below Software\App, the key Software\Apple does
    // not match, while Software\App\One does.
    const QString prefix = normalisedPath(keyPath) + u'\\';
    QList<Subkey> below;
    for (const Key &k : load(readPath())) {
        if (!k.path.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        const QString name = k.path.mid(prefix.size());
        // A backslash left in the remainder means a deeper key: One\Two is skipped, and One is
        // listed only if the file has a section for it.
        if (name.isEmpty() || name.contains(u'\\'))
            continue;
        Subkey key{name, {}};
        key.values.reserve(k.values.size());
        for (const Value &v : k.values)
            key.values.append({v.name, v.data});
        below.append(std::move(key));
    }
    return below;
}

} // namespace launcher
