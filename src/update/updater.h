#pragma once

// The update's process-wide state: one download manager and one task parameters
// record, from the first update to the program's exit routine. The update window's
// worker fills the parameters from a verified manifest and adds the task; the
// component's threads report the size and the end; the end checks the file and
// replaces the program.

#include "core/config.h"
#include "download/download.h"
#include "update/manifest.h"
#include "update/wholeupdate.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace launcher {

class Services;

// Beside the program's other files of its own (Services::dataDirectory()): the version of
// the newest update manifest the program has taken, so that an older signed manifest
// served again later is refused. The version text alone, in ASCII.
inline constexpr char kAcceptedVersionFileName[] = "update-version.txt";

// How a worker talks back to the window that started it. Both are called on the
// worker's thread and must hand their write to the GUI thread.
struct UpdateSink
{
    std::function<void(const QString &)> setText;   // the update information text
    std::function<void(const QString &)> setStatus; // the status line
};

class Updater
{
public:
    // Made at the first call and never destroyed: the component's threads and a
    // worker still in its network read may call in until the process is gone.
    static Updater &instance();

    // Start-up: keeps the services and settings, registers the exit routine (once).
    void setUp(Services &services, const Config &config);

    // Where the end of a task reports a download that is not used (any thread;
    // the reporter hands it to the GUI thread).
    void setStatusReporter(std::function<void(const QString &)> reporter);

    // Starts the download set-up on a worker thread (GUI thread). The threads belong to the
    // application object, whose end waits for a worker still running.
    void startWorker(UpdateSink sink);

    // What the one-second refresh reads.
    int32_t bytesDone() const;
    double totalSize() const { return m_total.load(); }

    // The download address of the last verified manifest ("" before one).
    QString downloadAddress() const;

    // Whether an update source is configured at all; without one nothing can be
    // downloaded and the window offers nothing that would need it.
    bool sourceConfigured() const;

    // Why this copy of the program cannot replace itself, or "" when it can: the
    // system's package manager owns it, or its folder cannot be written. Then no
    // download and no script are started.
    static QString selfUpdateRefusal(Services &services);

    // The component's event routine; plan describes the task it was added for, task numbers
    // the adds.
    int onEvent(int32_t kind, int32_t value, const UpdatePlan &plan, uint64_t task);

    // The version of the newest manifest taken so far, as kept in `folder` ("" when none
    // is kept or the file does not hold a version).
    static QString acceptedVersion(const QString &folder);

    // Stops a running download (waiting at most its stop wait) and releases the
    // task parameters; from then on no worker starts and nothing is reported.
    void exitRoutine();

    // For tests: the parameters as written, the manager, and waiting for workers.
    dl::TaskParam taskParam() const;
    // The manager exists once a worker has started (nullptr before).
    dl::Manager *download() const;
    bool waitForWorkers(int timeoutMs);
    int addsAccepted() const { return m_addsAccepted.load(); }

    // The parameter values the worker writes before each add.
    static void writeUpdateValues(dl::TaskParam &param, const QString &address, const QString &localFile);

private:
    Updater() = default;
    void runSetUp(const UpdateSink &sink, const QString &manifestUrl, const QString &publicKey,
                  const QString &directory, const QString &programDir, const QString &runningVersion,
                  const QString &stateFolder);
    void complete(int32_t outcome, const UpdatePlan &plan, uint64_t task);
    // After the checked download: hands the program over to what replaces it, and ends it.
    // Returns why not, when it could not.
    QString replaceProgram(Services &services, const UpdatePlan &plan);
    // Stops task `task` once the server announces another size than the manifest's (a larger
    // file, or more bytes than expected, the component itself stops: TaskLimits::maxBytes).
    void refuseSize(uint64_t task);
    // Calls fn unless the program is ending (then the GUI may be gone).
    void whileRunning(const std::function<void()> &fn);
    void report(const QString &text);

    // From the network module, made when the first worker starts (GUI thread) and never
    // replaced; the refresh reads it only after that.
    std::atomic<dl::Manager *> m_download{nullptr};
    dl::TaskParam m_param;
    mutable std::mutex m_paramMutex; // the parameters, the add and the address
    QString m_address;
    std::atomic<double> m_total{0.0};
    std::atomic<int> m_addsAccepted{0};
    uint64_t m_tasks = 0;                   // adds accepted so far; under m_paramMutex
    std::atomic<uint64_t> m_sizeRefused{0}; // the task stopped for its size (0: none)

    mutable std::mutex m_runMutex; // what follows
    std::condition_variable m_workersEnded;
    int m_workers = 0;
    // Of them, the ones ending the program: the exit routine they start does not wait for them.
    int m_endingProgram = 0;
    std::atomic<bool> m_closing{false};
    bool m_exitRegistered = false;
    Services *m_services = nullptr;
    Config m_config;
    std::function<void(const QString &)> m_reporter;
};

} // namespace launcher
