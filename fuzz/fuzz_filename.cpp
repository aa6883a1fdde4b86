// The file name of a download: the Content-Disposition header, the addresses, and the
// cleaning that makes any of them one safe file in the download folder.
//
// Input: header LF final address LF configured address.

#include "catalogue/filename.h"
#include "fuzzcheck.h"

#include <QStringList>

using namespace launcher;

namespace {

// Windows reserves these names whatever extension follows and in any case, so only the part before
// the first dot is compared, trimmed and in capitals: "nul.tar.gz" gives "NUL" and "con .txt"
// gives "CON", both reserved.
bool reservedDeviceName(const QString &name)
{
    const QString base = name.section(u'.', 0, 0).trimmed().toUpper();
    static const QStringList fixed = {QStringLiteral("CON"),    QStringLiteral("PRN"),
                                      QStringLiteral("AUX"),    QStringLiteral("NUL"),
                                      QStringLiteral("CONIN$"), QStringLiteral("CONOUT$")};
    if (fixed.contains(base))
        return true;
    // Ports count only with exactly one digit from 1 to 9 or a superscript one, two or three:
    // "COM1" is reserved, "COM0" and "COM10" are not.
    if (base.size() == 4 && (base.startsWith(u"COM") || base.startsWith(u"LPT"))) {
        const QChar d = base.at(3);
        return (d >= u'1' && d <= u'9') || d == u'\u00b9' || d == u'\u00b2' || d == u'\u00b3';
    }
    return false;
}

// What safeFileName promises of a name it returns.
void checkSafe(const QString &name, const QString &from)
{
    const QByteArray n = fuzz::printable(name);
    const QByteArray f = fuzz::printable(from);
    // An empty result is allowed here; the caller that must have a name checks for that itself.
    if (name.isEmpty())
        return;
    // The limit counts UTF-16 units, not bytes or visible characters.
    FUZZ_CHECK(name.size() <= 200, "too long (%lld): %s from %s", qlonglong(name.size()), n.constData(),
               f.constData());
    FUZZ_CHECK(name != u"." && name != u"..", "%s from %s", n.constData(), f.constData());
    FUZZ_CHECK(name.back() != u'.' && !name.back().isSpace(), "trailing dot or blank: %s from %s",
               n.constData(), f.constData());
    FUZZ_CHECK(name.front() != u'.' && !name.front().isSpace(), "leading dot or blank: %s from %s",
               n.constData(), f.constData());
    // A cut at a fixed length can split a surrogate pair and leave its first half as the last
    // unit.
    FUZZ_CHECK(!name.back().isHighSurrogate(), "half a character at the end: %s from %s", n.constData(),
               f.constData());
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        // Covers the control ranges below 0x20 and from 0x7f to 0x9f, plus invisible format
        // characters such as U+202E, which reverses the displayed text and can disguise an
        // extension.
        FUZZ_CHECK(u >= 0x20 && u != 0x7f && !(u >= 0x80 && u < 0xa0) && c.category() != QChar::Other_Format,
                   "control or format character U+%04X: %s from %s", unsigned(u), n.constData(),
                   f.constData());
        FUZZ_CHECK(!QStringLiteral("/\\<>:\"|?*").contains(c), "forbidden character '%c': %s from %s",
                   char(u), n.constData(), f.constData());
    }
    FUZZ_CHECK(!reservedDeviceName(name), "device name: %s from %s", n.constData(), f.constData());
    // A safe name stays as it is.
    FUZZ_CHECK(safeFileName(name) == name, "not stable: %s -> %s", n.constData(),
               fuzz::printable(safeFileName(name)).constData());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Three fields are asked for, and all three are indexed below.
    const QList<QByteArray> p = fuzz::fields(data, size, 3);
    const QString finalAddress = QString::fromUtf8(p[1]);
    const QString address = QString::fromUtf8(p[2]);

    const QString fromHeader = fileNameFromContentDisposition(p[0]);
    // The name taken from the header is still raw, so the promises are checked on its cleaned
    // form, with the raw text passed along for the failure message.
    checkSafe(safeFileName(fromHeader), fromHeader);
    const QString fromAddress = fileNameFromAddress(finalAddress);
    checkSafe(safeFileName(fromAddress), fromAddress);
    // The whole input as one name, control characters and all.
    const QString raw = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    checkSafe(safeFileName(raw), raw);

    // The result is checked without another pass through safeFileName, so downloadFileName has to
    // deliver a clean name by itself, and a non-empty one even when header and addresses yield
    // nothing usable.
    const QString name = downloadFileName(p[0], finalAddress, address);
    FUZZ_CHECK(!name.isEmpty(), "no name");
    checkSafe(name, name);
    return 0;
}
