#pragma once

// The engine of one task: all its connections run on libcurl's multi interface in the task's
// thread. Ranges of the file are segments; each open connection fills one segment.

#include "download/addressing.h"
#include "download/netpolicy.h"
#include "download/partfile.h"
#include "download/taskstate.h"

#include <chrono>
#include <curl/curl.h>
#include <memory>
#include <string>
#include <vector>

namespace dl {

class Transfer
{
public:
    explicit Transfer(TaskState &state);
    ~Transfer();
    Transfer(const Transfer &) = delete;
    Transfer &operator=(const Transfer &) = delete;

    // Runs the task to its end. On return the outcome and reason are set, the connections are closed
    // and the file is in its final state; the caller sends the end event.
    void run();

private:
    using Clock = std::chrono::steady_clock;

    enum class Ranges { Unknown, Yes, No };

    struct Segment
    {
        int64_t start = 0;
        int64_t pos = 0;
        int64_t end = -1; // -1 while the size is unknown
        bool busy = false;
        int noProgress = 0; // failures in a row that brought no data
        int64_t piece = 0;  // bytes asked for per request when the file is shared by connections
        Clock::time_point retryAt{};
        bool done() const { return end >= 0 && pos >= end; }
        int64_t remaining() const { return end < 0 ? 0 : end - pos; }
    };

    struct Connection
    {
        Transfer *owner = nullptr;
        CURL *easy = nullptr;
        size_t segment = 0;
        bool probe = false;
        bool headerChecked = false;
        bool reachedEnd = false; // stopped on purpose at the segment's end
        bool restart = false;    // the whole file must be fetched again
        bool rangesRefused = false;
        bool sentIfRange = false;
        bool excess = false; // the answer went on past its Content-Length
        // The file on the server may not be the one the bytes on disk came from: this answer
        // is dropped and the segment is asked again with proof by bytes.
        bool reprove = false;
        bool mismatch = false; // the bytes before the resume point differ from those on disk
        int64_t overlap = 0;   // bytes before startPos asked for again as proof
        std::string head;      // what has arrived of them
        bool proven = false;   // they have arrived and equal the disk's
        curl_slist *headers = nullptr;
        Fault fatal;         // a reason that ends the task
        std::string timeout; // set when the watchdog ended the connection
        int64_t startPos = 0;
        int64_t requestEnd = -1; // end (exclusive) of the range asked for; -1 to the file's end
        Clock::time_point started{};
        Clock::time_point lastData{};
        Clock::time_point requestSent{};
        bool sawRequestSent = false;
        bool sawData = false;
        std::vector<char> buffer; // received, not yet written; belongs at bufferAt in the file
        int64_t bufferAt = 0;
        char error[CURL_ERROR_SIZE] = {};
    };

    static size_t onWrite(char *data, size_t size, size_t count, void *user);
    static size_t onHeader(char *data, size_t size, size_t count, void *user);
    static int onDebug(CURL *easy, curl_infotype type, char *data, size_t size, void *user);
    static void release(Connection &c);
    bool spendRetry(const Fault &reason);
    // After an answer that ended without all it was asked for: the segment is asked again, at once
    // when the answer brought new bytes, else after a back-off and against the budget. False when
    // the task fails instead.
    bool retryAfterInterruption(Segment &s, int64_t startPos, const Fault &reason);
    // Whether a resumed request must prove the file by its bytes rather than by If-Range.
    bool needsProof() const { return m_proveByBytes || m_validator.empty(); }
    // Compares the re-fetched bytes before a connection's resume point with the disk's.
    bool proveHead(Connection &c);
    // How many bytes right before `at` are on disk, at most `most`.
    int64_t onDiskBefore(int64_t at, int64_t most) const;
    // Compares the samples taken at ranges' starts with the disk, once every range is there.
    bool verifySamples();
    void note(const std::string &line) const;
    void checkSpeed(Clock::time_point now);
    size_t write(Connection &c, const char *data, size_t length);
    bool checkResponse(Connection &c);
    bool learnTotal(int64_t total, const std::string &validator, Connection *c);
    // Whether `size` bytes of the file break the task's byte limit; if so, the reason is in `fatal`
    // and nothing of the file will be kept.
    bool overLimit(int64_t size, bool announced, Fault &fatal);

    bool prepare();
    void loadResume(int64_t partSize);
    void schedule();
    void splitForIdleConnections();
    void startConnection(size_t segment, bool probe);
    void finishConnection(CURLMsg *msg);
    void watchdog();
    void closeAll(bool keepData);
    FileError flush(Connection &c);
    bool flushAll();
    void restartFromZero(Ranges ranges, const std::string &why = {});
    void checkpoint(bool force);
    void finishComplete();
    // The first failure decides; later ones are consequences of it.
    void fail(const Fault &reason);
    void fail(Failure kind, const std::string &reason) { fail(Fault{kind, 0, reason}); }
    void fail(const FileError &error);
    void announceTotal();
    int activeConnections() const;
    int64_t bytesOnDisk() const;
    // Why a connection that libcurl ended with `code` failed.
    Fault reasonFor(CURLcode code, const Connection &c) const;

    TaskState &m_state;
    const TaskParam &m_param;
    net::Scheme m_scheme = net::Scheme::Unsupported;
    bool m_ascii = false;
    std::string m_partPath, m_statePath, m_fingerprint, m_referer;
    net::Policy m_policy; // proxy, CA file and connect time-out of every connection
    PartFile m_file;
    CURLM *m_multi = nullptr;
    std::vector<Segment> m_segments;
    std::vector<std::unique_ptr<Connection>> m_connections;
    int64_t m_total = -1; // -1 unknown
    bool m_totalConfirmed = false;
    bool m_totalAnnounced = false;
    bool m_probed = false;
    std::string m_validator;
    // The validator cannot be trusted (the server gives none, ignores If-Range or named another
    // version): resumes are proven by the bytes before the resume point.
    bool m_proveByBytes = false;
    // Bytes a range's first answer brought from before the range's start, while those were not
    // yet on disk: compared with the disk when the whole file is there.
    struct Sample
    {
        int64_t at = 0;
        std::string bytes;
    };
    std::vector<Sample> m_samples;
    Ranges m_ranges = Ranges::Unknown;
    int m_restarts = 0;
    int m_retries = 0;      // answers in a row, across connections, that brought no new byte
    int m_refetches = 0;    // fetches again from the start for want of ranges
    int64_t m_received = 0; // bytes received by this run, whatever became of them
    int64_t m_windowBytes = 0;
    Clock::time_point m_windowStart{};
    Clock::time_point m_lastProgress{}; // when the last new byte of the file arrived
    bool m_discard = false;             // what is on disk cannot be trusted: keep nothing of it
    Fault m_failure;
    bool m_stateDirty = false;
    bool m_stateWritten = false;
    Clock::time_point m_lastCheckpoint{};
    Clock::time_point m_lastWatchdog{};
};

} // namespace dl
