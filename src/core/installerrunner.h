#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace launcher {

// How an installer process ended.
struct InstallerExit
{
    bool started = false; // false: it never ran (error says why)
    bool crashed = false; // it ended without an exit code of its own
    quint32 exitCode = 0;
    QString error; // why it did not start or how it ended abnormally; empty otherwise
};

// Starts an installer and reports its end, without blocking the caller: the window
// that asked goes on while the installer runs. The program and its arguments are
// handed to the system one by one, never through a shell.
class InstallerRunner
{
public:
    virtual ~InstallerRunner() = default;
    // done runs on the calling (GUI) thread once the process has ended, unless
    // `context` is gone by then. elevated: the system asks for administrator rights
    // first, where it has such a thing.
    virtual void start(const QString &program, const QStringList &arguments, bool elevated, QObject *context,
                       std::function<void(const InstallerExit &)> done) = 0;
};

// Runs the installer as a child process of this program (QProcess); the elevation
// request is not known here, so such an installer runs with the program's rights.
class ProcessInstallerRunner : public InstallerRunner
{
public:
    void start(const QString &program, const QStringList &arguments, bool elevated, QObject *context,
               std::function<void(const InstallerExit &)> done) override;
};

} // namespace launcher
