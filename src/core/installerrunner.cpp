/*
 * Runs an installer as a child process and turns its end, or its failure to start, into one
 * callback. The process object belongs to the caller's context: deleting the context deletes it
 * too, which kills an installer still running and drops the report.
 */
#include "core/installerrunner.h"

#include <QPointer>
#include <QProcess>

#include <memory>

namespace launcher {

void ProcessInstallerRunner::start(const QString &program, const QStringList &arguments, bool elevated,
                                   QObject *context, std::function<void(const InstallerExit &)> done)
{
    Q_UNUSED(elevated)
    auto *process = new QProcess(context);
    process->setProgram(program);
    process->setArguments(arguments);
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    // One report per run: a process that fails to start also reports finished() on
    // some systems, and a crash reports both.
    auto reported = std::make_shared<bool>(false);
    const auto report = [process, reported, done](const InstallerExit &exit) {
        if (*reported)
            return;
        *reported = true;
        // Deferred, because this runs inside a signal of the process itself.
        process->deleteLater();
        done(exit);
    };
    QObject::connect(process, &QProcess::finished, process,
                     [process, report](int code, QProcess::ExitStatus status) {
                         InstallerExit exit;
                         exit.started = true;
                         exit.crashed = status == QProcess::CrashExit;
                         // The same bits read as unsigned: -1 becomes 4294967295.
                         exit.exitCode = quint32(code);
                         if (exit.crashed)
                             exit.error = process->errorString();
                         report(exit);
                     });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, report](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart)
                             return; // a crash or a read error: finished() reports the end
                         InstallerExit exit;
                         // started stays false and exitCode 0 here, so a caller has to look at
                         // started before it takes 0 for success.
                         exit.error = process->errorString();
                         report(exit);
                     });
    // Comes after both connections, since a failed start may be signalled from within this call.
    process->start();
}

} // namespace launcher
