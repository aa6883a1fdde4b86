#pragma once

#include "platform/qtservices.h"

namespace launcher {

// One argument as the command-line parser of a Windows program reads it back.
QString quoteArgument(const QString &argument);

// The services on Windows: the Qt-portable ones (HTTP, sound, clipboard, random,
// files, waits, ending) come from the shared implementation; the ones the program
// relies on the system for go through the Win32 half in platform/win/winsystem.h.
// Window handles here are HWNDs, so the timed notice's owner is a real window.
class WinServices : public QtServices
{
public:
    explicit WinServices(const Config &config = Config());

    bool openAddress(const QString &url) override;

    // The Windows profile API: files keep the system's ANSI code page (GBK).
    QString readIni(const QString &path, const QString &section, const QString &key) override;
    bool writeIni(const QString &path, const QString &section, const QString &key,
                  const QString &value) override;

    // The real registry under HKEY_CURRENT_USER.
    bool writeRegistryDword(RegistryRoot root, const QString &fullPath, quint32 value) override;
    bool writeRegistryString(RegistryRoot root, const QString &fullPath, const QString &value) override;

    // Ends in a backslash.
    QString desktopFolder() override;
    QString programFileName() override;
    bool setFileAttributes(const QString &path, int flags) override;

    // MessageBoxTimeoutA, ended by a timer where the time-out is not honoured.
    int timedMessageBox(WindowHandle owner, const QString &text, const QString &title, int style,
                        int timeoutMs) override;
    // FindWindowExA over the desktop's top-level windows; Qt events run between passes.
    WindowHandle findProcessWindow(const WindowSearch &search) override;
    qint64 currentProcessId() override;

    // CreateProcess with the window hidden; waits at most 1000 ms for it to be idle.
    bool runProgram(const QString &program, const QStringList &arguments) override;
};

} // namespace launcher
