/*
 * Unpacks an update zip into a fresh staging folder and returns an empty string, or the reason for
 * refusing it. It first looks for one folder that wraps all entries, then writes the entries
 * without that folder, and last checks that the swap helper and the program came out. A failure
 * removes the staging folder, so no half-unpacked update stays behind.
 */
#include "update/wholeupdate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtGui/private/qzipreader_p.h>

namespace launcher {

QString unpackUpdate(const QString &zipFile, const QString &stagingDir, const QString &programName)
{
    QDir(stagingDir).removeRecursively();
    const auto fail = [&](const QString &why) {
        QDir(stagingDir).removeRecursively();
        return why;
    };
    QZipReader zip(zipFile);
    if (!zip.isReadable() || zip.status() != QZipReader::NoError)
        return fail(QStringLiteral("更新包无法打开，程序未更新"));
    const QList<QZipReader::FileInfo> entries = zip.fileInfoList();
    // The one folder every entry lies in, when there is one.
    QString top;
    // Entries "app/" and "app/x" give "app"; a file at the root or a second folder clears it, and
    // names then stay whole.
    for (const QZipReader::FileInfo &e : entries) {
        const QString first = e.filePath.section(u'/', 0, 0);
        const bool inFolder = e.filePath.contains(u'/') || e.isDir;
        if (!inFolder || (!top.isEmpty() && first != top)) {
            top.clear();
            break;
        }
        top = first;
    }
    int files = 0;
    for (const QZipReader::FileInfo &e : entries) {
        QString name = e.filePath;
        if (name.endsWith(u'/'))
            name.chop(1);
        // With top "app", "app/bin/x" becomes "bin/x"; the folder's own entry becomes empty and is
        // skipped.
        if (!top.isEmpty())
            name = name == top ? QString() : name.mid(top.size() + 1);
        if (name.isEmpty() && e.isDir)
            continue;
        // The zip is the one the signed manifest names; still, nothing in it may reach
        // outside the folder or be a link.
        if (!safeRelativeName(name) || e.isSymLink)
            return fail(QStringLiteral("更新包含有不安全的文件名，程序未更新"));
        const QString target = QDir(stagingDir).filePath(name);
        if (e.isDir) {
            QDir().mkpath(target);
            continue;
        }
        QDir().mkpath(QFileInfo(target).path());
        QSaveFile out(target);
        const QByteArray bytes = zip.fileData(e.filePath);
        // Returning before a successful commit leaves nothing under the target name, since
        // QSaveFile writes to a temporary file first.
        if (bytes.size() != e.size || !out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() ||
            !out.commit())
            return fail(QStringLiteral("更新包无法解开，程序未更新"));
        if (e.permissions & QFile::ExeOwner)
            QFile::setPermissions(target, QFile::permissions(target) | QFile::ExeOwner | QFile::ExeUser);
        ++files;
    }
    // replaceProgram starts the helper from this folder, so it must exist before the program ends.
    if (files == 0 || !QFileInfo::exists(QDir(stagingDir).filePath(swapHelperName())) ||
        !QFileInfo::exists(QDir(stagingDir).filePath(programName)))
        return fail(QStringLiteral("更新包不完整，程序未更新"));
    return QString();
}

} // namespace launcher
