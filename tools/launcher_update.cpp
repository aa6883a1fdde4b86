// launcher-update: the swap helper of a portable copy's update. The old program unpacks the
// verified zip into <program folder>/update.new and starts the helper from there:
//
//   launcher-update --program NAME --pid N
//
// The helper waits for process N (the old program) to end, moves the old program's files
// aside into update.old, copies the new ones in, and starts NAME with --confirm-update.
// Once the new program has painted its window it says so (update.new/confirmed) and the old
// files go; if it does not start, the old files come back and the old program is started
// again. The user's own files in the folder are never touched.
#include "launcher/version.h"
#include "update/wholeupdate.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <cstdio>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#endif

namespace {

// How long the old program may take to end, and the new one to paint its window.
constexpr int OldProgramEndMs = 60000;
constexpr int NewProgramStartMs = 120000;
constexpr int PollMs = 100;

bool processRunning(qint64 pid)
{
#ifdef Q_OS_WIN
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
    if (!process)
        return false;
    const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return running;
#else
    return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
#endif
}

void endProcess(qint64 pid)
{
#ifdef Q_OS_WIN
    if (HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(pid))) {
        TerminateProcess(process, 1);
        CloseHandle(process);
    }
#else
    kill(static_cast<pid_t>(pid), SIGKILL);
#endif
}

bool waitForEnd(qint64 pid, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (processRunning(pid)) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(PollMs);
    }
    return true;
}

int usage(FILE *to = stderr)
{
    std::fputs("usage: launcher-update --program NAME --pid N\n"
               "Run by the launcher from <its folder>/update.new to move a new version in: waits for\n"
               "process N to end, swaps the folder's program files for the new ones, starts NAME\n"
               "and puts the old files back if it does not start.\n"
               "       launcher-update --help | --version\n",
               to);
    return to == stderr ? 2 : 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h")))
        return usage(stdout);
    if (args.size() == 1 && args.constFirst() == u"--version") {
        std::printf("launcher-update %s\n", qPrintable(QString::fromUtf16(launcher::ProgramVersion)));
        return 0;
    }
    QString program;
    qint64 oldPid = 0;
    for (qsizetype i = 0; i + 1 < args.size(); i += 2) {
        if (args[i] == u"--program")
            program = args[i + 1];
        else if (args[i] == u"--pid")
            oldPid = args[i + 1].toLongLong();
        else {
            std::fprintf(stderr, "launcher-update: unknown option %s\n", qPrintable(args[i]));
            return 2;
        }
    }
    if (args.size() % 2 != 0 || program.isEmpty() || program.contains(u'/') || program.contains(u'\\') ||
        oldPid <= 0)
        return usage();

    // The helper runs from the staging folder inside the program's folder, and from nowhere else.
    const QString staging = QCoreApplication::applicationDirPath();
    if (QFileInfo(staging).fileName() != QLatin1String(launcher::kStagingFolderName)) {
        std::fputs("launcher-update: not started from the update's folder\n", stderr);
        return 2;
    }
    const QString folder = QFileInfo(staging).path();
    const QString confirmed = QDir(staging).filePath(QLatin1String(launcher::kConfirmedName));
    {
        QFile started(QDir(staging).filePath(QLatin1String(launcher::kHelperStartedName)));
        if (!started.open(QIODevice::WriteOnly))
            return 1;
    }
    if (!waitForEnd(oldPid, OldProgramEndMs)) {
        std::fputs("launcher-update: the old program did not end; nothing changed\n", stderr);
        return 1;
    }

    const QString programPath = QDir(folder).filePath(program);
    const auto startNew = [&] {
        QFile::remove(confirmed);
        qint64 pid = 0;
        if (!QProcess::startDetached(programPath, {QLatin1String(launcher::kConfirmOption)}, folder, &pid))
            return false;
        const QDeadlineTimer deadline(NewProgramStartMs);
        while (!QFileInfo::exists(confirmed)) {
            if (!processRunning(pid))
                return QFileInfo::exists(confirmed);
            if (deadline.hasExpired()) {
                endProcess(pid);
                return false;
            }
            QThread::msleep(PollMs);
        }
        // Seen: the new program may now clear the staging folder.
        QFile::remove(confirmed);
        return true;
    };
    const auto startOld = [&] { QProcess::startDetached(programPath, {}, folder); };
    const launcher::SwapResult result = launcher::swapProgramFolder(
        folder, staging, QDir(folder).filePath(QLatin1String(launcher::kBackupFolderName)), startNew,
        startOld);
    if (result.outcome != launcher::SwapResult::Outcome::Swapped) {
        std::fprintf(stderr, "launcher-update: %s; the old program is kept\n", qPrintable(result.detail));
        return 1;
    }
    return 0;
}
