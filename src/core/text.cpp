/*
 * Trims two kinds of blank and converts between UTF-16 text and GBK bytes. The conversions have
 * two builds: Windows calls the system's converter directly, while elsewhere Qt's converter is
 * used, with the local 8-bit encoding as the fallback when Qt offers no GBK.
 */
#include "core/text.h"

#include <QStringDecoder>
#include <QStringEncoder>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace launcher {

namespace {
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
    // Stopping at begin matters for a text of blanks only: both indexes meet at its end and the
    // result is empty.
    while (end > begin && isBlank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

#ifdef Q_OS_WIN
// Windows converts through its own code page 936 tables, whatever the system's language
// (Qt there has no GBK converter of its own, and the ANSI code page is GBK only on Chinese
// systems).
constexpr UINT GbkCodePage = 936;

QByteArray toGbk(const QString &text)
{
    if (text.isEmpty())
        return {};
    const auto *wide = reinterpret_cast<const wchar_t *>(text.utf16());
    const int length = int(text.size());
    // The first call only measures and the second fills the buffer. With an explicit length no
    // terminator is counted: "a中" gives 3 bytes, one for the letter and two for the ideograph.
    const int size = WideCharToMultiByte(GbkCodePage, 0, wide, length, nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return {};
    QByteArray out(size, Qt::Uninitialized);
    WideCharToMultiByte(GbkCodePage, 0, wide, length, out.data(), size, nullptr, nullptr);
    return out;
}

QString fromGbk(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return {};
    const int length = int(bytes.size());
    // Size is in UTF-16 units here, which is what QString's constructor takes.
    const int size = MultiByteToWideChar(GbkCodePage, 0, bytes.constData(), length, nullptr, 0);
    if (size <= 0)
        return {};
    QString out(size, Qt::Uninitialized);
    MultiByteToWideChar(GbkCodePage, 0, bytes.constData(), length, reinterpret_cast<wchar_t *>(out.data()),
                        size);
    return out;
}
#else
QByteArray toGbk(const QString &text)
{
    QStringEncoder encoder("GBK", QStringConverter::Flag::Stateless);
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
#endif

} // namespace launcher
