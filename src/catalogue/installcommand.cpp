/*
 * Turns the install data of a catalogue record into a program with an argument list, gives exit
 * codes a meaning and a text, and compares a file's SHA-256 with the record's. installCommand
 * takes the switch text from installSwitches, cuts it up with splitSwitches and puts the pieces
 * after the program. Nothing here starts a process or keeps state: the caller runs the command and
 * hands the exit code back in. The file check is a separate step, since installCommand does not
 * look at the disk.
 */
#include "catalogue/installcommand.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

namespace launcher {

QString installSwitches(const CatalogueRecord::Install &install)
{
    // Trimmed first, so a field of blanks counts as no switches and the type's usual ones apply.
    const QString own = install.silent.trimmed();
    if (!own.isEmpty())
        return own;
    const QString &type = install.installerType;
    if (type == u"nullsoft")
        return QStringLiteral("/S");
    if (type == u"inno")
        return QStringLiteral("/VERYSILENT /SUPPRESSMSGBOXES /NORESTART /SP-");
    if (type == u"msi" || type == u"wix")
        return QStringLiteral("/qn /norestart");
    if (type == u"burn")
        return QStringLiteral("/quiet /norestart");
    return {};
}

QStringList splitSwitches(const QString &switches)
{
    QStringList arguments;
    QString current;
    bool inArgument = false;
    bool quoted = false;
    for (const QChar c : switches) {
        // A quote may open in the middle of an argument: /D="C:\My Apps" /S gives the two
        // arguments /D=C:\My Apps and /S. A quote cannot be escaped, and one left open runs to the
        // end of the text.
        if (c == u'"') {
            quoted = !quoted;
            inArgument = true;
        } else if (!quoted && (c == u' ' || c == u'\t')) {
            // The flag decides, not the length of current: a run of blanks adds nothing, while an
            // empty quoted argument is kept.
            if (inArgument)
                arguments.append(current);
            current.clear();
            inArgument = false;
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (inArgument)
        arguments.append(current);
    return arguments;
}

std::optional<InstallCommand> installCommand(const CatalogueRecord::Install &install, const QString &file)
{
    const QString &type = install.installerType;
    // A type that is not named here still gets a command: the file itself is then the program.
    if (type.isEmpty() || type == u"zip" || type == u"portable" || file.isEmpty())
        return std::nullopt;
    InstallCommand command;
    command.elevated = install.scope == u"machine";
    const QStringList switches = splitSwitches(installSwitches(install));
    if (type == u"msi" || type == u"wix") {
        command.program = QStringLiteral("msiexec.exe");
        command.arguments = QStringList{QStringLiteral("/i"), file} + switches;
    } else {
        command.program = file;
        command.arguments = switches;
    }
    // Judged by the switches alone, because for a package the argument list already holds /i and
    // the file.
    command.silent = !switches.isEmpty();
    return command;
}

bool installsWithCommand(const CatalogueRecord::Install &install)
{
    // installCommand tests the file name only for being empty, so no such file has to exist.
    return installCommand(install, QStringLiteral("setup")).has_value();
}

InstallOutcome installOutcome(quint32 exitCode)
{
    switch (exitCode) {
    case 0:
        return InstallOutcome::Done;
    // With 3010 the restart is still to come, with 1641 the installer has already begun it; the
    // installation succeeded in both cases.
    case 3010:
    case 1641:
        return InstallOutcome::DoneRestartNeeded;
    case 1602:
        return InstallOutcome::Cancelled;
    default:
        return InstallOutcome::Failed;
    }
}

QString installOutcomeText(quint32 exitCode)
{
    switch (installOutcome(exitCode)) {
    case InstallOutcome::Done:
        return QStringLiteral("安装完成");
    case InstallOutcome::DoneRestartNeeded:
        return QStringLiteral("安装完成，需要重启");
    case InstallOutcome::Cancelled:
        return QStringLiteral("安装已取消");
    case InstallOutcome::Failed:
        break;
    }
    // Codes with the top bit set are error HRESULTs, read in hex.
    const QString code =
        exitCode >= 0x80000000u ? u"0x" + QString::number(exitCode, 16).toUpper() : QString::number(exitCode);
    // For example 1603 is shown as 1603, but 2147942405 as 0x80070005.
    return QStringLiteral("安装失败（退出代码 %1）").arg(code);
}

InstallerCheck checkInstallerFile(const QString &path, const QString &sha256)
{
    const QString promised = normalisedSha256(sha256);
    if (promised.isEmpty())
        return InstallerCheck::NoPromise;
    // Tested before opening, so a vanished file, or a folder at that path, is told apart from a
    // file that cannot be read.
    if (!QFileInfo(path).isFile())
        return InstallerCheck::Missing;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return InstallerCheck::Unreadable;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // A read that breaks off ends here; the digest of half a file would otherwise be reported as
    // Changed.
    if (!hash.addData(&file))
        return InstallerCheck::Unreadable;
    return QString::fromLatin1(hash.result().toHex()) == promised ? InstallerCheck::Matches
                                                                  : InstallerCheck::Changed;
}

QString installerCheckText(InstallerCheck check)
{
    switch (check) {
    case InstallerCheck::Matches:
        return {};
    case InstallerCheck::NoPromise:
        return QStringLiteral("未运行：软件目录没有此文件的 SHA-256，无法确认它是检查过的文件");
    case InstallerCheck::Missing:
        return QStringLiteral("未运行：文件已不在下载文件夹中");
    case InstallerCheck::Unreadable:
        return QStringLiteral("未运行：无法读取文件以再次校验");
    case InstallerCheck::Changed:
        return QStringLiteral("未运行：文件在校验后被改动（SHA-256 不再相符）");
    }
    return {};
}

} // namespace launcher
