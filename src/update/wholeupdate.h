#pragma once

// An update of the whole program, not just its program file. A copy that its installer put
// in place is updated by the new setup program, run silently into the same folder once the
// program has ended; a copy unpacked from the portable zip gets the new zip's files, swapped
// in by the new version's swap helper (launcher-update) once the program has ended, and
// swapped back if the new program does not start. A copy that is one program file alone
// keeps the single-file replacement (selfreplace.h).
//
// Everything here lies in the program's folder and is named relative to it:
//   setup-installed.txt          written by the installer: this copy is an installed one (so is
//                                a copy with the installer's uninstall.exe, from before the marker)
//   launcher-files.txt           in a packaged folder: every file of the program, one per line
//   launcher-update-setup.exe    the downloaded setup program
//   launcher-update.zip          the downloaded portable zip
//   update.new/                  the zip unpacked, with the swap helper that moves it in
//   update.old/                  the old files while the swap runs

#include "update/manifest.h"

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace launcher {

inline constexpr char kInstalledMarkerName[] = "setup-installed.txt";
inline constexpr char kUninstallerName[] = "uninstall.exe"; // also beside an installed copy
inline constexpr char kPackageListName[] = "launcher-files.txt";
inline constexpr char kSetupDownloadName[] = "launcher-update-setup.exe";
inline constexpr char kPortableDownloadName[] = "launcher-update.zip";
inline constexpr char kStagingFolderName[] = "update.new";
inline constexpr char kBackupFolderName[] = "update.old";
// In the staging folder: written by the swap helper once it runs, and by the new program
// once its main window has painted (started with kConfirmOption).
inline constexpr char kHelperStartedName[] = "helper.started";
inline constexpr char kConfirmedName[] = "confirmed";
// The option the swap helper starts the new program with.
inline constexpr char kConfirmOption[] = "--confirm-update";

// The swap helper's file name on this system ("launcher-update.exe" on Windows).
QString swapHelperName();

// How this copy of the program came to be where it is.
enum class CopyKind {
    ProgramFile, // the program file alone: it is replaced by the manifest's "url"
    Installed,   // put in place by the setup program: the new setup updates it
    Portable,    // unpacked from the zip: the new zip's files replace the folder's
};

// Reads the markers in the program's folder.
CopyKind copyKindOf(const QString &programDir);

// What an update of this copy downloads, and where to.
struct UpdatePlan
{
    CopyKind kind = CopyKind::ProgramFile;
    UpdatePackage package;
    QString localFile; // absolute
    // Why this copy cannot take this manifest ("" when it can).
    QString refusal;
};

// `programFileTemp` is where the program file alone is downloaded (the single-file
// replacement's name). A portable copy whose manifest names no zip takes the program file
// alone, as before packages existed; an installed copy never does: it would leave the
// shortcut, the uninstall entry and the libraries behind.
UpdatePlan planUpdate(const UpdateManifest &manifest, CopyKind kind, const QString &programDir,
                      const QString &programFileTemp);

// Unpacks the verified zip (unpack.cpp, on Qt's zip reader) into `stagingDir` (made afresh), without the one
// folder every entry lies in, if there is one. The result must hold the swap helper and `programName`.
// Returns "" or why not; on failure nothing is left in `stagingDir`.
QString unpackUpdate(const QString &zipFile, const QString &stagingDir, const QString &programName);

// A relative name inside a folder: no root, no drive, no "..", no empty part, "/" only.
bool safeRelativeName(const QString &name);

// The program's files as a package list names them (relative, with "/"); empty when the
// list is missing or names a file outside the folder.
QStringList readPackageList(const QString &folder);

// Moves the new files of `stagingDir` into `programDir`, the old ones it replaces (and those
// the old package list names) into `backupDir` first, then calls `startNew`, which starts the
// new program and answers whether it confirmed its start. When it did not, or any step
// failed, the old files come back and `startOld` starts the old program again (the caller
// has waited for it to end). Files of neither list (the user's) are not touched.
struct SwapResult
{
    enum class Outcome { Swapped, RolledBack, Unchanged } outcome = Outcome::Unchanged;
    QString detail; // why it was not swapped
};
SwapResult swapProgramFolder(const QString &programDir, const QString &stagingDir, const QString &backupDir,
                             const std::function<bool()> &startNew, const std::function<void()> &startOld);

// Removes what a finished or abandoned update left in the program's folder: the downloaded
// setup program and zip (with their partial data) and the staging folder. Answers whether
// everything is gone (a file still in use, such as a swap helper that has not ended yet, is
// not).
bool removeUpdateLeftovers(const QString &programDir);

// At the program's start: with `confirmStart` (kConfirmOption), tells the swap helper once
// `mainWindow` has painted; and removes what an update left behind (retrying while the swap
// helper or the setup program that started this one has not ended yet), costing nothing
// when there is nothing to remove.
void settleUpdateAfterStart(QWidget *mainWindow, const QString &programDir, bool confirmStart);

} // namespace launcher
