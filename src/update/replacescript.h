#pragma once

#include "update/selfreplace.h"

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>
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

// Whether GBK (code page 936) holds the text exactly: every character encodes, and the
// bytes decode to the same text again.
inline bool gbkCarries(const QString &text)
{
    QStringEncoder encoder("GBK", QStringConverter::Flag::Stateless);
    QStringDecoder decoder("GBK", QStringConverter::Flag::Stateless);
    if (!encoder.isValid() || !decoder.isValid())
        return false;
    const QByteArray bytes = encoder.encode(text);
    if (encoder.hasError())
        return false;
    const QString back = decoder.decode(bytes);
    return !decoder.hasError() && back == text;
}

// The script for a name GBK cannot carry. It holds no name: cmd would read one in its
// code page, where a lost character becomes "?", a wildcard to del and ren. It takes
// the old and the new name from its command line instead, which reaches cmd as UTF-16
// whatever the code pages are. Each name arrives with a blank after it, so that the
// command line quotes it (& ^ , ; = and blanks stay literal inside the quotes); the
// script takes the blank off again. A name that cannot be found changes nothing. The
// command line has no escape for "%": cmd may still expand a "%...%" pair in such a
// name, and the script then finds no file and changes nothing.
inline constexpr char kUnicodeBatchScript[] = "@echo off\r\n"
                                              "set \"OLD=%~1\"\r\n"
                                              "set \"NEW=%~2\"\r\n"
                                              "set \"OLD=%OLD:~0,-1%\"\r\n"
                                              "set \"NEW=%NEW:~0,-1%\"\r\n"
                                              "if not exist \"%OLD%\" exit\r\n"
                                              "taskkill /f /im \"%NEW%\"\r\n"
                                              "del \"%OLD%\"\r\n"
                                              "ren \"QPLXMD5.exe.tmp\" \"%NEW%\"\r\n"
                                              "start \"\" \"%NEW%\"\r\n"
                                              "del %0\r\n"
                                              "exit";

// The self-replace script the program writes on Windows. A name GBK carries (with the
// prefix of the updated name) gets windowsReplaceScript's script, byte for byte. Any
// other name gets kUnicodeBatchScript, with both names as arguments after the script.
inline ReplaceScript windowsScriptFor(const QString &programName)
{
    ReplaceScript s = windowsReplaceScript(programName);
    const QString updated = QString::fromStdString(updatedProgramName(programName.toStdString()));
    if (gbkCarries(updated))
        return s;
    s.bytes = QByteArray(kUnicodeBatchScript);
    s.arguments = {QStringLiteral("/c"), s.fileName, programName + u' ', updated + u' '};
    return s;
}

// The POSIX sh script in UTF-8, run by /bin/sh. With a program folder the script works
// there (and takes the download from tempPath, when given), whatever the current
// directory is when it is started.
ReplaceScript posixReplaceScript(const QString &programName, const QString &programDir = {},
                                 const QString &tempPath = {});

// The script of the system the program runs on (chosen by the build), with every name
// relative to the current directory it is started in. On Windows: windowsScriptFor.
ReplaceScript replaceScriptFor(const QString &programName);
// The same for a program in `programDir` (absolute), with the download at `tempPath`
// (absolute): on POSIX systems the script changes into the program's folder first, so it
// replaces the program there wherever it is started from. The Windows script is the
// one-argument form's, byte for byte, with the same arguments.
ReplaceScript replaceScriptFor(const QString &programName, const QString &programDir,
                               const QString &tempPath);

} // namespace launcher
