/*
 * Works out what an update downloads for each kind of program copy, and replaces a program folder
 * with a staged new version. The kind is read from marker files in the folder, and the plan names
 * the package and where to store it. The swap moves old files to a backup, copies the new ones in
 * and starts the new program; a failed step puts the old files back and starts the old program.
 * Staged files are copied, not moved, so a separate clean-up removes them and the downloads later.
 */
#include "update/wholeupdate.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <utility>

namespace launcher {

namespace {

QString inFolder(const QString &folder, const char *name)
{
    return QDir(folder).filePath(QLatin1String(name));
}

} // namespace

// Keeps names from a package list inside the folder they are joined to. "bin/app" passes;
// "/etc/x", "C:x", "a\b" and "../x" do not. "a//b" and "a/" fail too, because splitting them gives
// an empty part.
bool safeRelativeName(const QString &name)
{
    if (name.isEmpty() || name.startsWith(u'/') || name.contains(u'\\') || name.contains(u':'))
        return false;
    const QStringList parts = name.split(u'/');
    return std::none_of(parts.begin(), parts.end(),
                        [](const QString &p) { return p.isEmpty() || p == u"." || p == u".."; });
}

namespace {

// Every file under `folder`, relative, leaving out the swap's own markers.
QStringList filesUnder(const QString &folder)
{
    QStringList files;
    const QDir root(folder);
    // Hidden and system entries are included because this list stands in for a missing package
    // list: a file left out here would not be copied in.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString relative = root.relativeFilePath(it.next());
        if (relative != QLatin1String(kHelperStartedName) && relative != QLatin1String(kConfirmedName))
            files << relative;
    }
    files.sort();
    return files;
}

// Removes the folders under `folder` that the moves left empty, deepest first.
void removeEmptyFolders(const QString &folder, const QStringList &files)
{
    // For "a/b/c.txt" this collects "a/b" and then "a"; a name without a folder has the path "."
    // and adds nothing.
    QStringList dirs;
    for (const QString &f : files) {
        QString dir = QFileInfo(f).path();
        while (dir != u"." && !dir.isEmpty()) {
            dirs << dir;
            dir = QFileInfo(dir).path();
        }
    }
    dirs.removeDuplicates();
    // A parent's path is shorter than its child's, so sorting by length removes the child first.
    // rmdir fails on a folder that still holds something, which keeps folders with other files in
    // them.
    std::sort(dirs.begin(), dirs.end(),
              [](const QString &a, const QString &b) { return a.size() > b.size(); });
    for (const QString &d : dirs)
        QDir(folder).rmdir(d);
}

bool moveFile(const QString &from, const QString &to)
{
    // rename does not create the target's folder, and it fails when the target already exists.
    // Callers must therefore clear the target first.
    QDir().mkpath(QFileInfo(to).path());
    return QFile::rename(from, to);
}

} // namespace

QString swapHelperName()
{
#ifdef Q_OS_WIN
    return QStringLiteral("launcher-update.exe");
#else
    return QStringLiteral("launcher-update");
#endif
}

// The order decides: a folder with both an installer's marker and a package list counts as
// installed. With neither, only the program file is replaced.
CopyKind copyKindOf(const QString &programDir)
{
    // The marker, or for a copy its installer put there before it wrote one, the uninstaller.
    if (QFileInfo::exists(inFolder(programDir, kInstalledMarkerName)) ||
        QFileInfo::exists(inFolder(programDir, kUninstallerName)))
        return CopyKind::Installed;
    if (QFileInfo::exists(inFolder(programDir, kPackageListName)))
        return CopyKind::Portable;
    return CopyKind::ProgramFile;
}

// Check refusal before using the plan: when it is set, package and localFile have not been filled
// in.
UpdatePlan planUpdate(const UpdateManifest &manifest, CopyKind kind, const QString &programDir,
                      const QString &programFileTemp)
{
    UpdatePlan plan;
    plan.kind = kind;
    switch (kind) {
    case CopyKind::Installed:
        if (!manifest.installer.present()) {
            plan.refusal = QStringLiteral("更新信息没有提供安装程序，已安装的程序未更新");
            return plan;
        }
        plan.package = manifest.installer;
        plan.localFile = inFolder(programDir, kSetupDownloadName);
        return plan;
    case CopyKind::Portable:
        if (manifest.portable.present()) {
            plan.package = manifest.portable;
            plan.localFile = inFolder(programDir, kPortableDownloadName);
            return plan;
        }
        // Without a portable package the copy is updated like a single program file, and the
        // plan's kind changes to match the package it now names.
        plan.kind = CopyKind::ProgramFile;
        break;
    case CopyKind::ProgramFile:
        break;
    }
    plan.package = manifest.programFile();
    plan.localFile = programFileTemp;
    return plan;
}

// An empty result means no usable list: the file is missing or unreadable, names nothing, or holds
// an unsafe name. One bad name drops the whole list, so a caller never works from part of it.
// Trimming also takes off the carriage return of Windows line ends.
QStringList readPackageList(const QString &folder)
{
    QFile file(inFolder(folder, kPackageListName));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList names;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QString name = QString::fromUtf8(line.trimmed());
        if (name.isEmpty())
            continue;
        if (!safeRelativeName(name))
            return {};
        names << name;
    }
    return names;
}

// Each path that does not end in Swapped calls startOld once, after any files have been put back.
// Example: the old list has app and old.dll, the new one app and new.dll. The first two go to the
// backup, then app and new.dll are copied in; if startNew fails, both copies are deleted and the
// backup is moved back.
SwapResult swapProgramFolder(const QString &programDir, const QString &stagingDir, const QString &backupDir,
                             const std::function<bool()> &startNew, const std::function<void()> &startOld)
{
    const QDir dir(programDir);
    QStringList newFiles = readPackageList(stagingDir);
    if (newFiles.isEmpty())
        newFiles = filesUnder(stagingDir);
    // Checked before anything is moved, so an incomplete package leaves nothing to undo.
    for (const QString &f : std::as_const(newFiles)) {
        if (!QFileInfo(QDir(stagingDir).filePath(f)).isFile()) {
            startOld();
            return {SwapResult::Outcome::Unchanged, QStringLiteral("the new package lacks %1").arg(f)};
        }
    }
    // What goes to the backup: the old package's files and every file the new one brings.
    QStringList oldFiles = readPackageList(programDir) + newFiles;
    oldFiles.removeDuplicates();

    // A file left from an earlier swap would make the rename into the backup fail.
    QDir(backupDir).removeRecursively();
    QList<std::pair<QString, QString>> moved; // (in the program folder, in the backup)
    QStringList copied;
    // Undoes whatever has been recorded so far, so it serves each failure point. Copies go first,
    // since a rename back fails while the new file holds the name; empty folders go after the old
    // files have returned to theirs.
    const auto putBack = [&] {
        for (const QString &f : std::as_const(copied))
            QFile::remove(dir.filePath(f));
        for (auto it = moved.crbegin(); it != moved.crend(); ++it)
            moveFile(it->second, it->first);
        removeEmptyFolders(programDir, copied);
        QDir(backupDir).removeRecursively();
    };

    for (const QString &f : std::as_const(oldFiles)) {
        const QString from = dir.filePath(f);
        if (!QFileInfo(from).isFile())
            continue;
        const QString to = QDir(backupDir).filePath(f);
        if (!moveFile(from, to)) {
            putBack();
            startOld();
            return {SwapResult::Outcome::Unchanged, QStringLiteral("cannot move %1 aside").arg(f)};
        }
        moved.append({from, to});
    }
    for (const QString &f : std::as_const(newFiles)) {
        const QString to = dir.filePath(f);
        QDir().mkpath(QFileInfo(to).path());
        if (!QFile::copy(QDir(stagingDir).filePath(f), to)) {
            putBack();
            startOld();
            return {SwapResult::Outcome::Unchanged, QStringLiteral("cannot copy %1 in").arg(f)};
        }
        copied << f;
    }
    // Folders of the old version that the new one no longer has.
    QStringList movedNames;
    for (const auto &m : std::as_const(moved))
        movedNames << dir.relativeFilePath(m.first);
    // Runs after the copying, so folders the new version uses are no longer empty and stay.
    removeEmptyFolders(programDir, movedNames);

    if (!startNew()) {
        putBack();
        startOld();
        return {SwapResult::Outcome::RolledBack, QStringLiteral("the new program did not start")};
    }
    // The backup is given up only once startNew has reported success; until then it is the way
    // back.
    QDir(backupDir).removeRecursively();
    return {SwapResult::Outcome::Swapped, QString()};
}

// Returns true when nothing is left to remove. A file that cannot be removed does not stop the
// rest from being tried.
bool removeUpdateLeftovers(const QString &programDir)
{
    bool all = true;
    for (const char *name : {kSetupDownloadName, kPortableDownloadName}) {
        const QString base = inFolder(programDir, name);
        for (const QString &f :
             QStringList{base, base + QLatin1String(".part"), base + QLatin1String(".part.state")}) {
            if (QFileInfo::exists(f) && !QFile::remove(f))
                all = false;
        }
    }
    const QString staging = inFolder(programDir, kStagingFolderName);
    if (!QFileInfo::exists(staging))
        return all;
    // The swap helper has not read the new program's confirmation yet, or still runs from
    // there (a running program's file cannot be removed on Windows): later.
    const QString helper = QDir(staging).filePath(swapHelperName());
    // The confirmation is tested first, so the helper is left alone while that file exists. After
    // that, removing the helper doubles as the test of whether it still runs.
    if (QFileInfo::exists(QDir(staging).filePath(QLatin1String(kConfirmedName))) ||
        (QFileInfo::exists(helper) && !QFile::remove(helper)))
        return false;
    // The removal stands left of `&&` so that it runs even when a download could not be deleted.
    return QDir(staging).removeRecursively() && all;
}

} // namespace launcher
