/*
 * Trims text and converts it between Qt strings and GBK bytes, with the system's local encoding as
 * the fallback.
 */
#include "platform/text.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace launcher {

namespace {
// Tabs and line breaks do not count, so trimBlanks() leaves them in place.
bool isBlank(QChar c)
{
    return c == QChar(0x0020) || c == QChar(0x3000);
}
} // namespace

QString trimBlanks(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text.at(begin)))
        ++begin;
    // Stopping at begin keeps an all-blank text from running below index 0; it yields an empty
    // string.
    while (end > begin && isBlank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

QByteArray toGbk(const QString &text)
{
    QStringEncoder encoder("GBK", QStringConverter::Flag::Stateless);
    // Qt knows GBK only when its build brings such a codec, so validity is tested on each call.
    if (!encoder.isValid())
        return text.toLocal8Bit();
    return encoder.encode(text);
}

QString fromGbk(const QByteArray &bytes)
{
    QStringDecoder decoder("GBK", QStringConverter::Flag::Stateless);
    if (!decoder.isValid())
        return QString::fromLocal8Bit(bytes);
    return decoder.decode(bytes);
}

} // namespace launcher
