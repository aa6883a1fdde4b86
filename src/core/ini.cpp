#include "core/ini.h"

#include "core/text.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

#include <optional>

namespace launcher {

namespace {

// The profile functions skip spaces and tabs around names and values.
QString trimSpaces(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && (text[begin] == u' ' || text[begin] == u'\t'))
        ++begin;
    while (end > begin && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    return text.mid(begin, end - begin).toString();
}

struct IniText
{
    QStringList lines; // without line ends
    bool bom = false;
};

// Files are written as UTF-8; a file that is not valid UTF-8 came from a Windows
// machine and is read as GBK, the code page the profile functions write there.
IniText readLines(const QString &path, bool *exists)
{
    IniText text;
    QFile file(path);
    *exists = file.open(QIODevice::ReadOnly);
    if (!*exists)
        return text;
    QByteArray bytes = file.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        text.bom = true;
        bytes.remove(0, 3);
    }
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString decoded = utf8.decode(bytes);
    if (utf8.hasError())
        decoded = fromGbk(bytes);
    if (decoded.isEmpty())
        return text;
    text.lines = decoded.split(u'\n');
    // A final line end leaves an empty last element that is no line.
    if (decoded.endsWith(u'\n'))
        text.lines.removeLast();
    for (QString &line : text.lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
    return text;
}

// The section name of a "[name]" line; nothing for any other line.
std::optional<QString> sectionOf(const QString &line)
{
    const QString t = trimSpaces(line);
    if (!t.startsWith(u'['))
        return std::nullopt;
    const qsizetype close = t.lastIndexOf(u']');
    if (close < 0)
        return std::nullopt;
    return t.mid(1, close - 1);
}

bool isComment(const QString &trimmed)
{
    return trimmed.startsWith(u';');
}

// The key of a "key=value" line; nothing for any other line.
std::optional<QString> keyOf(const QString &line, qsizetype *equals = nullptr)
{
    const QString t = trimSpaces(line);
    if (t.isEmpty() || isComment(t) || t.startsWith(u'['))
        return std::nullopt;
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0)
        return std::nullopt;
    if (equals)
        *equals = eq;
    return trimSpaces(QStringView(line).left(eq));
}

// Index of the "[section]" line, or -1.
qsizetype findSection(const QStringList &lines, const QString &section)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const auto name = sectionOf(lines[i]);
        if (name && name->compare(section, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// Index of the next section line after `from`, or the number of lines.
qsizetype sectionEnd(const QStringList &lines, qsizetype from)
{
    for (qsizetype i = from + 1; i < lines.size(); ++i) {
        if (sectionOf(lines[i]))
            return i;
    }
    return lines.size();
}

QString unquote(const QString &value)
{
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == u'"' || first == u'\'') && value.back() == first)
            return value.mid(1, value.size() - 2);
    }
    return value;
}

// Whether a key written as "key=value" is read back as that same key: the reader splits a
// line at its first '=' and drops the blanks around the name, and takes lines starting with
// ';' or '[' for comments and sections.
bool keyReadsBack(const QString &key)
{
    if (key.contains(u'=') || key.startsWith(u';') || key.startsWith(u'['))
        return false;
    return key == trimSpaces(key);
}

} // namespace

QString readIniValue(const QString &path, const QString &section, const QString &key)
{
    bool exists = false;
    const IniText text = readLines(path, &exists);
    const qsizetype start = findSection(text.lines, section);
    if (start < 0)
        return QString();
    const qsizetype end = sectionEnd(text.lines, start);
    for (qsizetype i = start + 1; i < end; ++i) {
        qsizetype eq = -1;
        const auto name = keyOf(text.lines[i], &eq);
        if (name && name->compare(key, Qt::CaseInsensitive) == 0)
            return unquote(trimSpaces(QStringView(text.lines[i]).mid(eq + 1)));
    }
    return QString();
}

bool writeIniValue(const QString &path, const QString &section, const QString &key, const QString &value)
{
    // A line break would end the line early and let the rest pass for lines of their own (a new
    // section, another key): such a text is not written at all.
    for (const QString *text : {&section, &key, &value}) {
        if (text->contains(u'\r') || text->contains(u'\n') || text->contains(QChar(u'\0')))
            return false;
    }
    // A key that reads back as another key, a comment or a section line is not written either.
    // Section names read back whole: the name ends at the line's last ']'.
    if (!keyReadsBack(key))
        return false;
    bool exists = false;
    IniText text = readLines(path, &exists);
    QStringList &lines = text.lines;
    const QString entry = key + u'=' + value;

    const qsizetype start = findSection(lines, section);
    if (start < 0) {
        lines.append(u'[' + section + u']');
        lines.append(entry);
    } else {
        const qsizetype end = sectionEnd(lines, start);
        qsizetype found = -1;
        qsizetype lastEntry = start;
        for (qsizetype i = start + 1; i < end; ++i) {
            const auto name = keyOf(lines[i]);
            if (!trimSpaces(lines[i]).isEmpty())
                lastEntry = i;
            if (found < 0 && name && name->compare(key, Qt::CaseInsensitive) == 0)
                found = i;
        }
        if (found >= 0) {
            // The key keeps the spelling it already has in the file.
            lines[found] = *keyOf(lines[found]) + u'=' + value;
        } else {
            // After the section's last line that is not blank, so the blank lines
            // that separate it from the next section stay where they were.
            lines.insert(lastEntry + 1, entry);
        }
    }

    QByteArray bytes;
    if (text.bom)
        bytes += "\xEF\xBB\xBF";
    for (const QString &line : std::as_const(lines)) {
        bytes += line.toUtf8();
        bytes += "\r\n";
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(bytes);
    return file.commit();
}

} // namespace launcher
