#pragma once

#include "catalogue/catalogue.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace launcher {

// How a downloaded installer is run: a program and its arguments, one by one, handed to
// the system without a shell (no text of them is ever read as a command).
struct InstallCommand
{
    QString program;       // the installer itself, or msiexec for an MSI package
    QStringList arguments; // each passed as one argument
    bool silent = true;    // false: the installer asks its own questions (an exe without switches)
    bool elevated = false; // asks for administrator rights first (a machine-wide install)
    friend bool operator==(const InstallCommand &, const InstallCommand &) = default;
};

// The switches of a silent install: the record's own, else the usual ones of its
// installer type (NSIS /S; Inno Setup /VERYSILENT /SUPPRESSMSGBOXES /NORESTART /SP-;
// MSI and WiX /qn /norestart; Burn /quiet /norestart); empty for a plain exe without
// switches of its own.
QString installSwitches(const CatalogueRecord::Install &install);

// A text of switches as arguments: split at blanks, where a double-quoted part holds
// its blanks (the quotes are dropped, "" is an empty argument).
QStringList splitSwitches(const QString &switches);

// The command that installs `file` as the record says it installs; none for a record
// that names no installer type, or a type that is not run (zip, portable). An MSI or
// WiX package goes through msiexec /i <file>. Elevated only for the machine's scope.
std::optional<InstallCommand> installCommand(const CatalogueRecord::Install &install, const QString &file);

// Whether a file of the record is installed by a command (installCommand gives one).
bool installsWithCommand(const CatalogueRecord::Install &install);

// What an installer's exit code means.
enum class InstallOutcome {
    Done,
    DoneRestartNeeded, // 3010, 1641: installed, and the system must restart to finish
    Cancelled,         // 1602: the user cancelled it
    Failed,            // any other code
};
InstallOutcome installOutcome(quint32 exitCode);
// The outcome in the user's words; a failure names its code (a code of an error
// HRESULT in hex as well).
QString installOutcomeText(quint32 exitCode);

// The file about to run, checked against the record's SHA-256 once more.
enum class InstallerCheck {
    Matches,
    NoPromise,  // the record promises no SHA-256: nothing unchecked is run
    Missing,    // the file is gone
    Unreadable, // it cannot be read
    Changed,    // it is no longer the file that was checked
};
// Blocking (reads the whole file): run it off the GUI thread.
InstallerCheck checkInstallerFile(const QString &path, const QString &sha256);
// Why the file was not run; empty for Matches.
QString installerCheckText(InstallerCheck check);

} // namespace launcher
