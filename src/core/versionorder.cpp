/*
 * Orders version texts by cutting each into parts of digits and trailing text, then walking both
 * lists until a part differs. Digits stay strings throughout, so a number of any length compares
 * without overflow.
 */
#include "core/versionorder.h"

#include <QStringList>

#include <algorithm>
#include <vector>

namespace launcher {

namespace {

// A part of a version: its leading digits (without leading zeros) and the text after them.
struct VersionPart
{
    QString digits;
    QString rest;
};

std::vector<VersionPart> versionParts(QString text)
{
    text = text.trimmed();
    // The "v" goes only when a digit follows, so "vista" keeps its first letter.
    if (text.size() > 1 && (text[0] == u'v' || text[0] == u'V') && text[1].isDigit())
        text.remove(0, 1);
    std::vector<VersionPart> parts;
    for (const QString &piece : text.split(u'.')) {
        qsizetype n = 0;
        while (n < piece.size() && piece[n] >= u'0' && piece[n] <= u'9')
            ++n;
        QString digits = piece.left(n);
        // Leading zeros must go because the comparison relies on length: "010" becomes "10", and
        // "000" stops at "0".
        while (digits.size() > 1 && digits.startsWith(u'0'))
            digits.remove(0, 1);
        if (digits.isEmpty())
            digits = QStringLiteral("0");
        parts.push_back({digits, piece.mid(n).trimmed()});
    }
    return parts;
}

int versionSign(int value)
{
    return value < 0 ? -1 : value > 0 ? 1 : 0;
}

} // namespace

int compareVersionTexts(const QString &a, const QString &b)
{
    const std::vector<VersionPart> left = versionParts(a);
    const std::vector<VersionPart> right = versionParts(b);
    // Stands in for missing parts: 1.0 against 1.0.0-beta compares this with "0-beta" and comes
    // out newer.
    const VersionPart zero{QStringLiteral("0"), QString()};
    for (size_t i = 0; i < std::max(left.size(), right.size()); ++i) {
        const VersionPart &l = i < left.size() ? left[i] : zero;
        const VersionPart &r = i < right.size() ? right[i] : zero;
        // Without leading zeros the longer number is the larger, so 1.10 beats 1.9; equal lengths
        // then compare correctly as text.
        if (l.digits.size() != r.digits.size())
            return l.digits.size() < r.digits.size() ? -1 : 1;
        if (const int c = l.digits.compare(r.digits); c != 0)
            return versionSign(c);
        if (l.rest.isEmpty() != r.rest.isEmpty())
            return l.rest.isEmpty() ? 1 : -1;
        if (const int c = l.rest.compare(r.rest, Qt::CaseInsensitive); c != 0)
            return versionSign(c);
    }
    return 0;
}

} // namespace launcher
