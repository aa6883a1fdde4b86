#include "catalogue/filename.h"

#include "core/text.h"

#include <QList>
#include <QUrl>
#include <QUrlQuery>

namespace launcher {

namespace {

// Header bytes are often UTF-8, sometimes GBK from older servers.
QString decodeHeaderText(const QByteArray &bytes)
{
    QString text = QString::fromUtf8(bytes);
    if (text.contains(QChar::ReplacementCharacter))
        text = fromGbk(bytes);
    return text;
}

// Splits the header into its parameters, honouring quoted strings.
QList<QPair<QByteArray, QByteArray>> dispositionParameters(const QByteArray &header)
{
    QList<QPair<QByteArray, QByteArray>> result;
    qsizetype i = header.indexOf(';');
    if (i < 0)
        return result;
    ++i;
    const qsizetype n = header.size();
    while (i < n) {
        while (i < n && (header[i] == ' ' || header[i] == '\t' || header[i] == ';'))
            ++i;
        const qsizetype nameStart = i;
        while (i < n && header[i] != '=' && header[i] != ';')
            ++i;
        const QByteArray name = header.mid(nameStart, i - nameStart).trimmed().toLower();
        if (i >= n || header[i] == ';')
            continue;
        ++i; // '='
        while (i < n && (header[i] == ' ' || header[i] == '\t'))
            ++i;
        QByteArray value;
        if (i < n && header[i] == '"') {
            ++i;
            while (i < n && header[i] != '"') {
                if (header[i] == '\\' && i + 1 < n)
                    ++i;
                value += header[i];
                ++i;
            }
            ++i; // closing quote
            while (i < n && header[i] != ';')
                ++i;
        } else {
            const qsizetype valueStart = i;
            while (i < n && header[i] != ';')
                ++i;
            value = header.mid(valueStart, i - valueStart).trimmed();
        }
        if (!name.isEmpty())
            result.append({name, value});
    }
    return result;
}

QString lastSegment(const QString &path)
{
    QString name = path;
    const qsizetype slash = qMax(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    if (slash >= 0)
        name = name.mid(slash + 1);
    return name;
}

bool isReservedDeviceName(const QString &name)
{
    // Windows refuses these as file names with any extension.
    const QString base = name.section(u'.', 0, 0).trimmed().toUpper();
    static const QStringList fixed = {QStringLiteral("CON"),    QStringLiteral("PRN"),
                                      QStringLiteral("AUX"),    QStringLiteral("NUL"),
                                      QStringLiteral("CONIN$"), QStringLiteral("CONOUT$")};
    if (fixed.contains(base))
        return true;
    if (base.size() == 4 && (base.startsWith(u"COM") || base.startsWith(u"LPT"))) {
        // Windows counts the superscript digits one to three among the port numbers as well.
        const QChar digit = base.at(3);
        return (digit >= u'1' && digit <= u'9') || digit == u'\u00b9' || digit == u'\u00b2' ||
               digit == u'\u00b3';
    }
    return false;
}

bool droppedAtEnd(QChar c)
{
    return c == u'.' || c.isSpace();
}

// Windows drops trailing dots and blanks.
void chopTrailing(QString &text)
{
    while (!text.isEmpty() && droppedAtEnd(text.back()))
        text.chop(1);
}

// The first `length` UTF-16 units, one fewer where that would split a surrogate pair.
QString leftWhole(const QString &text, qsizetype length)
{
    if (length <= 0)
        return QString();
    if (length < text.size() && text.at(length - 1).isHighSurrogate())
        --length;
    return text.left(length);
}

// The text cut to at most maxLength UTF-16 units (a clean name: no leading dot or
// blank). The extension stays; the cut goes through the name before it, never through
// a character, and leaves no dot or blank at the cut. Empty when nothing is left.
QString shortened(const QString &text, qsizetype maxLength)
{
    if (text.size() <= maxLength)
        return text;
    const qsizetype dot = text.lastIndexOf(u'.');
    const qsizetype extension = dot > 0 && text.size() - dot <= 16 ? text.size() - dot : 0;
    QString stem = leftWhole(text, maxLength - extension);
    chopTrailing(stem);
    QString cut =
        stem.isEmpty() ? leftWhole(text.right(extension).mid(1), maxLength) : stem + text.right(extension);
    chopTrailing(cut);
    return cut;
}

} // namespace

QString fileNameFromContentDisposition(const QByteArray &header)
{
    QString plain;
    for (const auto &[name, value] : dispositionParameters(header)) {
        if (name == "filename*") {
            // charset'language'percent-encoded-value
            const qsizetype first = value.indexOf('\'');
            const qsizetype second = first >= 0 ? value.indexOf('\'', first + 1) : -1;
            if (second < 0)
                continue;
            const QByteArray charset = value.left(first).toLower();
            const QByteArray bytes = QByteArray::fromPercentEncoding(value.mid(second + 1));
            if (charset == "utf-8")
                return QString::fromUtf8(bytes);
            if (charset == "iso-8859-1")
                return QString::fromLatin1(bytes);
            if (charset == "gbk" || charset == "gb2312" || charset == "gb18030")
                return fromGbk(bytes);
        } else if (name == "filename" && plain.isEmpty()) {
            // Some servers percent-encode the plain form as well.
            QByteArray bytes = value;
            if (bytes.contains('%'))
                bytes = QByteArray::fromPercentEncoding(bytes);
            plain = decodeHeaderText(bytes);
        }
    }
    return plain;
}

QString fileNameFromAddress(const QString &address)
{
    const QUrl url(address, QUrl::TolerantMode);
    if (!url.isValid())
        return QString();
    const QUrlQuery query(url);
    for (const auto &[key, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (key.compare(u"filename", Qt::CaseInsensitive) == 0 && !value.isEmpty())
            return value;
    }
    return lastSegment(url.path(QUrl::FullyDecoded));
}

QString safeFileName(const QString &input)
{
    QString name = lastSegment(input);
    QString cleaned;
    cleaned.reserve(name.size());
    for (const QChar c : std::as_const(name)) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7f || (u >= 0x80 && u < 0xa0) || c.category() == QChar::Other_Format)
            continue;
        static const QString forbidden = QStringLiteral("<>:\"|?*");
        cleaned += forbidden.contains(c) ? QChar(u'_') : c;
    }
    // Windows drops trailing dots and blanks; leading ones would hide the file or
    // make it "..".
    chopTrailing(cleaned);
    while (!cleaned.isEmpty() && droppedAtEnd(cleaned.front()))
        cleaned.remove(0, 1);
    if (cleaned.isEmpty())
        return QString();
    constexpr qsizetype maxLength = 200;
    cleaned = shortened(cleaned, maxLength);
    // Marked, a name of full length is one too long and is cut again; starting with '_',
    // it is no device name wherever that cut falls.
    if (isReservedDeviceName(cleaned))
        cleaned = shortened(u'_' + cleaned, maxLength);
    return cleaned;
}

QString downloadFileName(const QByteArray &contentDisposition, const QString &finalAddress,
                         const QString &address)
{
    for (const QString &candidate : {fileNameFromContentDisposition(contentDisposition),
                                     fileNameFromAddress(finalAddress), fileNameFromAddress(address)}) {
        const QString name = safeFileName(candidate);
        if (!name.isEmpty())
            return name;
    }
    return QStringLiteral("download");
}

} // namespace launcher
