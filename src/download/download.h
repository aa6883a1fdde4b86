#pragma once

// The download component: one manager (`Download`) runs at most one task at a time, described by a
// `TaskParam` record. Plain C++ on libcurl, no Qt; every member function is safe to call from any
// thread.
//
// How a task behaves:
// - Data goes to "<local file>.part" (plus a small "<local file>.part.state" describing what of it
//   is valid); the final name appears only when the whole file is there. An existing final file is
//   replaced at that moment.
// - A dropped connection is retried from where it stopped: at once when the answer brought new
//   bytes, with back-off when it brought none. A task added again after a failure or a stop
//   resumes from what is on disk, but only from a partial file whose state file this component
//   wrote. A resume is trusted only with proof that the server's file is still the one the bytes
//   on disk came from: a resumed request carries If-Range with the ETag or Last-Modified seen
//   before; where the server gives neither, ignores If-Range or names another version, the request
//   asks again for the 64 KiB before the resume point and goes on only when they equal the bytes
//   on disk. A file that has changed is fetched again from its start, and the log says so.
// - Every task ends: TaskLimits bounds its attempts without progress, its time without progress
//   and its slowest speed, and may bound the file's size. Interruptions that bring new bytes never
//   end a task.
// - What every request may do (protocols and redirects, proxy, CA file, user agent, connect time-out)
//   is the program's network policy, platform/netpolicy.h, which its HTTP reads follow as well.
// - A body shorter or longer than its Content-Length, or an empty answer where a size was
//   expected, is never taken as the file.
// - An HTTP error status, a time-out that keeps recurring, an unwritable or full disk fail the task;
//   failureReason() says why and failureKind() what kind of failure it is. An error page is never
//   stored as the file.
// - With connections > 1, a server that accepts ranges and a known size, the file is split into
//   ranges fetched in parallel; otherwise one connection fetches it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace dl {

// Event kinds sent to the event routine (first argument); the event's value is the third argument.
enum EventKind : int32_t {
    // The file's total size in bytes is known. Sent at most once per task, before EventEnded. The
    // value is clamped to INT32_MAX; Download::totalSize() gives the exact 64-bit size.
    EventTotalSize = 3,
    // The task has ended. Sent exactly once per task, whatever the outcome, after the outcome and the
    // file on disk are settled (a complete file already carries its final name). The value is the
    // Download::Outcome as a number.
    EventEnded = 4,
};

// Why a task failed, decided where it failed. failureReason() says the same in words (and more:
// the file, the bytes, the system's own message); the kind is what a program turns into its own
// words.
enum class Failure : int32_t {
    None = 0,           // the task has not failed
    Other,              // none of the kinds below; only the reason says what
    UnsupportedAddress, // the source is no http://, https:// or ftp:// address
    CannotResolve,      // the server's or the proxy's name was not found
    CannotConnect,      // no connection could be made (refused, unreachable)
    TimedOut,           // a connect, send or receive time-out
    Tls,                // the server's certificate was not trusted, or TLS could not be set up
    InsecureRedirect,   // a redirect to another protocol (https to http), never followed
    HttpStatus,         // an HTTP status that gives no file; failureStatus() is the number
    TooSlow,            // slower than TaskLimits::lowSpeedBytes over lowSpeedTimeMs
    NoProgress,         // no new byte for TaskLimits::stallTimeMs
    RetriesSpent,       // TaskLimits::retryBudget answers in a row brought no new byte
    CannotResume,       // no ranges, and the whole file broke off more than fullRefetches times
    InconsistentAnswer, // a range other than the one asked for, or a Content-Length against it
    TooMuchData,        // a body longer than its Content-Length
    EndedEarly,         // answers ended before what they were asked for, without new bytes
    NothingReceived,    // answers closed before the first byte of their body, again and again
    EmptyAnswer,        // empty answers where a size was expected, again and again
    ImpossibleSize,     // a size below zero or beyond what any file can be
    FileChanged,        // the file changed on the server after its size was announced
    KeepsChanging,      // the server kept answering with another file
    TooLarge,           // larger than TaskLimits::maxBytes (tooLarge() is true)
    DiskFull,           // no space left (or the quota spent) for the partial file or its state
    LocalFile,          // the partial file, its state or the final file could not be used
    OutOfMemory,
};

// Called on the component's own threads, never concurrently for one task. The arguments are the
// event kind, an unused value (0), the event's value and two unused values (0). The result is
// ignored. The routine may call Download's queries; add() from inside it returns false because
// the task is still the manager's until the routine returns.
using EventRoutine = std::function<int(int32_t kind, int32_t a2, int32_t value, int32_t a4, int32_t a5)>;

// Called on the component's own threads with one line of text about a decision a task took on its
// own that the user may want to know of (a file fetched again from its start, and why). Never holds
// a password.
using LogRoutine = std::function<void(const std::string &line)>;

// The task parameters. The start values are the component's defaults. Text members own their text.
struct TaskParam
{
    uint32_t options = 1;                        // 1: option bits; add() sets 0x1000 (download)
    std::string source;                          // 2: http://, https:// or ftp:// address
    std::string localFile;                       // 3: file that receives the data
    std::string ftpUser = "anonymous";           // 4: FTP login name
    std::string ftpPassword = "ftp@example.com"; // 5: FTP password, never shown in any message
    int32_t connections = 1;                     // 6: parallel connections (ranges) for a new file
    int32_t speedLimit = 0;                      // 7: bytes per second per connection, 0 = none
    int32_t connectTimeoutMs = 20000;            // 8: to open a connection
    int32_t sendTimeoutMs = 20000;               // 9: from connected until the request has gone out
    int32_t receiveTimeoutMs = 20000;            // 10: longest wait for the next data
    int32_t stopWaitMs = 1000;                   // 11: how long stopping waits for the connections
    int32_t blockSize = 20480;                   // 12: bytes per receive, at most 20480; 0: the fastest
    int32_t reserved13 = 1024;                   // 13: kept as given, not used
    int32_t reserved14 = 0;                      // 14: kept as given, not used
    EventRoutine eventRoutine;                   // 15: may be empty
    std::string reserved16;                      // 16: kept as given, not used
    int32_t ftpTransferType = 1;                 // 17: 1 image, 3 image for listed extensions, else ASCII
    std::string imageExtensions = ".exe|.rar|.zip|.gif|.jpg|.mp3|.rm"; // 18: for type 3, '|'-separated
    std::optional<std::string> proxy;   // 19: HTTP proxy "host[:port]" (port 80 by default)
    std::optional<std::string> referer; // 20: absent = derived from the source address
};

// Bounds that make every task end whatever a server does. They are the component's own settings,
// not part of the task parameters record; Download::setLimits() changes them for later tasks.
struct TaskLimits
{
    // Answers in a row that end without bringing a new byte of the file (a dropped connection, a
    // short or empty answer, a time-out, an error that may pass), across all the task's
    // connections, before the task fails. Any new byte starts the count again: interruptions that
    // bring data never end a task. A range whose own answers bring nothing five times in a row
    // also ends the task, with the last answer's reason.
    int32_t retryBudget = 40;
    // The task fails when no new byte of the file has arrived for this long, whatever its
    // connections do meanwhile (waiting, retrying, fetching again what is on disk). 0 turns the
    // check off. A task speed limit too slow for one receive in that time lengthens it.
    int32_t stallTimeMs = 120000;
    // Fetches of the whole file again from its start, after an interruption, from a server that
    // cannot send ranges.
    int32_t fullRefetches = 3;
    // The task fails when it receives less than lowSpeedBytes per second on average over any
    // period of lowSpeedTimeMs (as curl's speed limit and speed time). 0 turns the check off. A
    // task speed limit below it lowers it to half the task's limit.
    int32_t lowSpeedBytes = 1000;
    int32_t lowSpeedTimeMs = 60000;
    // The largest file the task may fetch, in bytes; 0: any size. When the server announces a larger
    // file, or sends more than this, the task fails at once (failureReason() says so, tooLarge() is
    // true) and keeps nothing of what came. For a file whose size is known beforehand.
    int64_t maxBytes = 0;
    // The task's thread runs below normal priority: when the machine's processors are all busy,
    // a window of the program (or of any other program) is served first, and otherwise the
    // transfer is as fast. For downloads that run while the user works in the window.
    bool background = false;
};

// How a task checks the servers of https:// addresses. A component setting like TaskLimits, not part
// of the task parameters record; Manager::setTls() changes it for later tasks.
struct TlsSettings
{
    // PEM file of the certificate authorities to trust instead of the system's store (a private CA).
    // Empty: the file named by SSL_CERT_FILE when that is set, else the system's store. A file that
    // cannot be read fails every https task rather than falling back to another store.
    std::string caFile;
};

// What a download manager offers. Download is the component's own; the program reaches it
// through this interface when the component lives in a separately loaded module.
class Manager
{
public:
    enum class Outcome : int32_t {
        None = 0,     // no task has been added yet
        Running = 1,  // the current task has not ended
        Complete = 2, // the whole file is under its final name
        Failed = 3,   // see failureReason()
        Stopped = 4,  // destroy() stopped it; what was received stays in the .part file
    };

    Manager() = default;
    virtual ~Manager() = default;
    Manager(const Manager &) = delete;
    Manager &operator=(const Manager &) = delete;

    // Starts a task with a copy of `param` on a thread of the component. Returns false and does
    // nothing while a task runs. Returns false as well, without starting anything, when the source
    // or the local file is empty.
    virtual bool add(const TaskParam &param) = 0;

    // Bytes of the file received so far, counting what a resumed task found on disk; 0 while the
    // manager has no active task. bytesDone() is clamped to INT32_MAX.
    virtual int32_t bytesDone() const = 0;
    virtual int64_t bytesDone64() const = 0;

    // The current or last task's total size in bytes; -1 while it is not known.
    virtual int64_t totalSize() const = 0;

    // The current or last task's outcome and, for Failed, a readable reason ("HTTP 404", "receive
    // time-out", "disk full: ..."). Empty for the other outcomes.
    virtual Outcome outcome() const = 0;
    virtual std::string failureReason() const = 0;
    // For Failed, the kind of failure the reason tells of; None for the other outcomes.
    virtual Failure failureKind() const = 0;
    // For a failure of kind HttpStatus, the server's status (404); 0 otherwise.
    virtual int32_t failureStatus() const = 0;

    // Whether the current or last task failed because its file is larger than its
    // TaskLimits::maxBytes.
    virtual bool tooLarge() const = 0;

    // Waits until the current task has ended (EventEnded delivered and returned); true when no task
    // runs on return. timeoutMs < 0 waits without limit.
    virtual bool waitForEnd(int timeoutMs = -1) const = 0;

    // Stops a running task and waits at most its stop wait, checking every 20 ms whether its
    // connections have ended. Returns at once when nothing runs. The manager can be used again.
    // A task that is still running on return (past the stop wait, or destroy() called from its
    // own event routine) ends on its own; its thread is joined by waitForStoppedTasks() or, at the
    // latest, when the program ends.
    virtual void destroy() = 0;

    // For tasks added afterwards; the running one keeps what it started with.
    virtual void setLimits(const TaskLimits &limits) = 0;
    virtual TaskLimits limits() const = 0;
    virtual void setTls(const TlsSettings &tls) = 0;
    virtual TlsSettings tls() const = 0;
    // For tasks added afterwards; empty: no log.
    virtual void setLog(LogRoutine log) = 0;
};

// Waits until every task that destroy() left running has ended and its thread is joined; false
// when some still run after timeoutMs. A program calls it at its end, before it leaves main: what
// the stopped tasks still do (their last writes and events) is then done. Tasks still running
// after the wait are waited for again when the program ends, except on Windows, which ends a
// program's other threads before that.
bool waitForStoppedTasks(int timeoutMs);
// How many tasks that destroy() left running have not ended yet.
size_t stoppedTasksRunning();

class Download final : public Manager
{
public:
    Download();
    ~Download() override; // destroy()

    bool add(const TaskParam &param) override;
    void setLimits(const TaskLimits &limits) override;
    TaskLimits limits() const override;
    int32_t bytesDone() const override;
    int64_t bytesDone64() const override;
    int64_t totalSize() const override;
    Outcome outcome() const override;
    std::string failureReason() const override;
    Failure failureKind() const override;
    int32_t failureStatus() const override;
    bool tooLarge() const override;
    bool waitForEnd(int timeoutMs = -1) const override;
    void destroy() override;
    void setTls(const TlsSettings &tls) override;
    TlsSettings tls() const override;
    void setLog(LogRoutine log) override;

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
};

} // namespace dl
