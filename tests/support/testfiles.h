#pragma once

// Whole files in and out, for tests: what a test wrote or the program left behind.

#include <QByteArray>
#include <QFile>
#include <QString>

namespace launcher::test {

// The file's bytes; empty when it cannot be read (a missing file reads as empty).
inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces the file's content with `bytes`; false when any of it could not be written.
inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace launcher::test
