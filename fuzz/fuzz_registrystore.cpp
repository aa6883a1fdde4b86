// The registry store: a value set in any store file reads back, and so do the values
// set before it.
//
// Input: key path LF value name LF string value LF the store file's bytes before.

#include "core/registrystore.h"
#include "fuzzcheck.h"

#include <QFile>
#include <QTemporaryDir>

using namespace launcher;

namespace {

// Created once in LLVMFuzzerInitialize and shared by all inputs, each of which overwrites the same
// file in it.
QTemporaryDir *folder = nullptr;

// A file that cannot be opened gives an empty array, so a missing file and an empty one compare as
// equal.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// States which key paths setString has to refuse. Outer backslashes are stripped from the by-value
// copy first: "\A\B\" becomes "A\B" and is accepted, while "\\" becomes empty and is refused.
// Backslashes inside the path stay.
bool refusedPath(QString path)
{
    while (path.startsWith(u'\\'))
        path.remove(0, 1);
    while (path.endsWith(u'\\'))
        path.chop(1);
    return path.isEmpty() || path.contains(u'\r') || path.contains(u'\n') || path.contains(QChar(u'\0'));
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
    // The first three fields cannot hold a line feed, since that ends them, but they can hold
    // carriage returns and null characters. The file's old bytes come last and keep their line
    // feeds.
    const QList<QByteArray> p = fuzz::fields(data, size, 4);
    const QString keyPath = QString::fromUtf8(p[0]);
    const QString name = QString::fromUtf8(p[1]);
    const QString value = QString::fromUtf8(p[2]);
    const QString path = folder->filePath(QStringLiteral("registry.reg"));
    {
        // The block closes the file, and so writes out its buffer, before the store is created on
        // the same path. Truncate removes what the previous input left.
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(p[3]) == p[3].size(),
                   "cannot write the test file");
    }
    RegistryStore store(path);
    const QByteArray k = fuzz::printable(keyPath);
    const QByteArray n = fuzz::printable(name);
    if (refusedPath(keyPath)) {
        FUZZ_CHECK(!store.setString(keyPath, name, value), "a key path with a line break was written");
        // A refusal must also leave the file byte for byte as it was, not merely return false.
        FUZZ_CHECK(contents(path) == p[3], "the file changed although nothing was written");
        return 0;
    }
    FUZZ_CHECK(store.setString(keyPath, name, value), "not written");
    const QByteArray first = contents(path);
    auto read = store.value(keyPath, name);
    // The type is tested as well as the text, because toString() would also turn a stored number
    // into a matching string.
    FUZZ_CHECK(read && read->typeId() == QMetaType::QString && read->toString() == value,
               "[%s] %s: wrote \"%s\", read \"%s\"\nfile: %s", k.constData(), n.constData(),
               fuzz::printable(value).constData(),
               read ? fuzz::printable(read->toString()).constData() : "nothing",
               first.toPercentEncoding(" ").constData());

    // The same again changes nothing.
    FUZZ_CHECK(store.setString(keyPath, name, value), "second write failed");
    FUZZ_CHECK(contents(path) == first, "the same write changed the file\nbefore: %s\nafter: %s",
               first.toPercentEncoding(" ").constData(), contents(path).toPercentEncoding(" ").constData());

    // A number under another name of the same key, and the string is still there.
    const QString other = name + u'#';
    // Hashing the value gives a number that varies with the input without needing a field of its
    // own. The cast keeps the low 32 bits, the width of a DWORD.
    const quint32 number = quint32(qHash(value));
    FUZZ_CHECK(store.setDword(keyPath, other, number), "number not written");
    read = store.value(keyPath, other);
    FUZZ_CHECK(read && read->typeId() == QMetaType::UInt && read->toUInt() == number, "[%s] %s#: number lost",
               k.constData(), n.constData());
    read = store.value(keyPath, name);
    FUZZ_CHECK(read && read->toString() == value, "[%s] %s: lost by writing another name", k.constData(),
               n.constData());
    // Another key: both stay.
    const QString otherKey = keyPath + u"\\sub";
    FUZZ_CHECK(store.setString(otherKey, name, QStringLiteral("x")), "other key not written");
    read = store.value(keyPath, name);
    FUZZ_CHECK(read && read->toString() == value, "[%s] %s: lost by writing another key", k.constData(),
               n.constData());
    // The same value name now exists in the key and in its subkey, so this read and the one before
    // show that the two are kept apart.
    read = store.value(otherKey, name);
    FUZZ_CHECK(read && read->toString() == u"x", "[%s\\sub] %s: not read back", k.constData(), n.constData());
    return 0;
}
