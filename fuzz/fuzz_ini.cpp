// INI files: a value written into any file reads back, the rest of the file stays.
//
// Input: section LF key LF value LF the file's bytes before the write.

#include "core/ini.h"
#include "fuzzcheck.h"

#include <QFile>
#include <QTemporaryDir>

using namespace launcher;

namespace {

QTemporaryDir *folder = nullptr;

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

bool blank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// What the profile functions read back of a written value: without the blanks around it
// and one pair of enclosing quotes.
QString asRead(QString value)
{
    while (!value.isEmpty() && blank(value.front()))
        value.remove(0, 1);
    while (!value.isEmpty() && blank(value.back()))
        value.chop(1);
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front())
        return value.mid(1, value.size() - 2);
    return value;
}

// A key the format can hold at all: a key line is split at its first '=' with the blanks
// around the name dropped, and lines starting with ';' or '[' are comments and sections.
// The writer refuses any other key.
bool representable(const QString &key)
{
    return !key.contains(u'=') && !key.startsWith(u';') && !key.startsWith(u'[') &&
           (key.isEmpty() || (!blank(key.front()) && !blank(key.back())));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::quietLog();
    folder = new QTemporaryDir;
    return folder->isValid() ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<QByteArray> p = fuzz::fields(data, size, 4);
    const QString section = QString::fromUtf8(p[0]);
    const QString key = QString::fromUtf8(p[1]);
    const QString value = QString::fromUtf8(p[2]);
    const QString path = folder->filePath(QStringLiteral("fuzz.ini"));
    {
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(p[3]) == p[3].size(),
                   "cannot write the test file");
    }
    bool lineBreak = false;
    for (const QString *text : {&section, &key, &value})
        lineBreak =
            lineBreak || text->contains(u'\r') || text->contains(u'\n') || text->contains(QChar(u'\0'));

    const bool written = writeIniValue(path, section, key, value);
    if (lineBreak || !representable(key)) {
        FUZZ_CHECK(!written, "%s was written: [%s] %s",
                   lineBreak ? "a line break or zero character" : "a key that does not read back",
                   fuzz::printable(section).constData(), fuzz::printable(key).constData());
        FUZZ_CHECK(contents(path) == p[3], "the file changed although nothing was written");
        return 0;
    }
    FUZZ_CHECK(written, "not written: [%s] %s", fuzz::printable(section).constData(),
               fuzz::printable(key).constData());
    const QByteArray first = contents(path);
    const QString expected = asRead(value);
    const QString read = readIniValue(path, section, key);
    FUZZ_CHECK(read == expected, "[%s] %s: wrote \"%s\", read \"%s\"\nfile: %s",
               fuzz::printable(section).constData(), fuzz::printable(key).constData(),
               fuzz::printable(value).constData(), fuzz::printable(read).constData(),
               first.toPercentEncoding(" ").constData());

    // Writing the same again changes nothing.
    FUZZ_CHECK(writeIniValue(path, section, key, value), "second write failed");
    FUZZ_CHECK(contents(path) == first, "the same write changed the file\nbefore: %s\nafter: %s",
               first.toPercentEncoding(" ").constData(), contents(path).toPercentEncoding(" ").constData());

    // Another key of the same section leaves this one as it is.
    const QString other = key + u'2';
    FUZZ_CHECK(writeIniValue(path, section, other, QStringLiteral("x")), "write of another key failed");
    FUZZ_CHECK(readIniValue(path, section, other) == u"x", "the other key does not read back");
    FUZZ_CHECK(readIniValue(path, section, key) == expected, "another key changed [%s] %s: \"%s\"",
               fuzz::printable(section).constData(), fuzz::printable(key).constData(),
               fuzz::printable(readIniValue(path, section, key)).constData());
    return 0;
}
