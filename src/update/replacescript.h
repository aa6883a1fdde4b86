#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace launcher {

// The self-replace script as it goes to disk and how it is started. Both run from
// the program's directory (the current directory), and every name in them is
// relative to it.
struct ReplaceScript
{
    QString fileName; // written in the current directory
    QByteArray bytes; // exactly what the file holds
    QString program;  // started hidden, without waiting
    QStringList arguments;
};

// The cmd batch script in GBK, run by cmd.exe.
ReplaceScript windowsReplaceScript(const QString &programName);
// The POSIX sh script in UTF-8, run by /bin/sh. With a program folder the script works
// there (and takes the download from tempPath, when given), whatever the current
// directory is when it is started.
ReplaceScript posixReplaceScript(const QString &programName, const QString &programDir = {},
                                 const QString &tempPath = {});

// The script of the system the program runs on (chosen by the build), with every name
// relative to the current directory it is started in.
ReplaceScript replaceScriptFor(const QString &programName);
// The same for a program in `programDir` (absolute), with the download at `tempPath`
// (absolute): on POSIX systems the script changes into the program's folder first, so it
// replaces the program there wherever it is started from. The Windows script is the
// one-argument form's, byte for byte.
ReplaceScript replaceScriptFor(const QString &programName, const QString &programDir,
                               const QString &tempPath);

} // namespace launcher
