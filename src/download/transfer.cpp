#include "download/transfer.h"

#include "download/resumestate.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace dl {

namespace {

using namespace std::chrono_literals;

constexpr int kMaxRetries = 4;     // a range's failures in a row without new data before giving up
constexpr auto kBaseDelay = 100ms; // first back-off; doubles with each fruitless attempt
constexpr auto kMaxDelay = 5000ms;
constexpr int64_t kMinSegment = 256 * 1024; // smaller ranges are not worth a connection
// With several connections the first request asks for the file's head only: its answer gives the
// size, and the connection is free for a range of its own instead of being cut off mid-stream.
constexpr int64_t kFirstRange = 512 * 1024;
// Received data is written in large blocks: far fewer system calls than one per receive.
constexpr size_t kWriteBuffer = 128 * 1024;
// Connections sharing a file ask for it piece by piece, so an idle connection can take over part
// of a slow one's range without cutting it off. A piece lasts about kPieceTime at the connection's
// last speed, which keeps the cost of the extra request small; until a speed is known, pieces
// are 1 MiB so that the connections share the file evenly from the start, and a piece is never
// more than kMaxPieceGrowth times the one before it.
constexpr int64_t kMinPiece = 1024 * 1024;
constexpr int64_t kMaxPiece = 64 * 1024 * 1024;
constexpr double kPieceTime = 2.0;
constexpr double kMaxPieceGrowth = 4.0;
constexpr int kMaxConnections = 16; // keeps a mistyped count from flooding the server
constexpr long kMaxBlock = 20480;   // never read more than this at once
constexpr long kMinBlock = 1024;    // the smallest receive buffer libcurl accepts
// A task that leaves the size to the component (blockSize 0) reads in large blocks:
// fewer receive calls and writes per byte.
constexpr long kFastBlock = 512 * 1024;
constexpr int kMaxRestarts = 3;
// Without a validator to trust, a resumed request first fetches again this much of what lies
// before its resume point: equal to the disk's bytes, they show the file has not changed.
constexpr int64_t kProofBytes = 64 * 1024;
constexpr auto kCheckpointEvery = 1000ms;
constexpr auto kWatchdogEvery = 100ms;
constexpr auto kLongestWait = 100ms;

std::string headerValue(CURL *easy, const char *name)
{
    struct curl_header *header = nullptr;
    if (curl_easy_header(easy, name, 0, CURLH_HEADER, -1, &header) == CURLHE_OK && header && header->value)
        return header->value;
    return {};
}

// What tells one version of the server's file from another: a strong ETag, else Last-Modified
// (a weak ETag may not be used in If-Range). Empty when the server gives neither.
std::string validatorOf(CURL *easy)
{
    std::string etag = headerValue(easy, "ETag");
    if (!etag.empty() && etag.rfind("W/", 0) != 0)
        return etag;
    return headerValue(easy, "Last-Modified");
}

struct ContentRange
{
    int64_t first = -1;
    int64_t last = -1;
    int64_t total = -1; // -1 when the server gives "*"
};

// "bytes 100-199/1000", "bytes 100-199/*" or "bytes */1000".
std::optional<ContentRange> parseContentRange(const std::string &value)
{
    ContentRange range;
    const auto space = value.find(' ');
    if (space == std::string::npos)
        return std::nullopt;
    const auto slash = value.find('/', space);
    if (slash == std::string::npos)
        return std::nullopt;
    const std::string span = value.substr(space + 1, slash - space - 1);
    const std::string total = value.substr(slash + 1);
    char *end = nullptr;
    if (span != "*") {
        range.first = std::strtoll(span.c_str(), &end, 10);
        if (end == span.c_str() || *end != '-')
            return std::nullopt;
        const char *lastText = end + 1;
        range.last = std::strtoll(lastText, &end, 10);
        if (end == lastText || range.last < range.first)
            return std::nullopt;
    }
    if (total != "*") {
        range.total = std::strtoll(total.c_str(), &end, 10);
        if (end == total.c_str())
            return std::nullopt;
    }
    return range;
}

bool retryable(CURLcode code)
{
    switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_LOGIN_DENIED:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CIPHER:
    case CURLE_FILESIZE_EXCEEDED:
    case CURLE_TOO_MANY_REDIRECTS:
    case CURLE_HTTP_RETURNED_ERROR:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_OUT_OF_MEMORY:
    case CURLE_NOT_BUILT_IN:
    case CURLE_FTP_COULDNT_RETR_FILE:
        return false;
    default:
        return true;
    }
}

// The kind of failure a libcurl error is. A time-out is told apart before (Transfer::reasonFor);
// an unsupported protocol may be a redirect's, which only the connection can tell.
Failure kindOf(CURLcode code)
{
    if (net::isTlsFailure(code))
        return Failure::Tls;
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return Failure::CannotResolve;
    case CURLE_COULDNT_CONNECT:
    case CURLE_FTP_ACCEPT_FAILED:
    case CURLE_INTERFACE_FAILED:
        return Failure::CannotConnect;
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_FTP_ACCEPT_TIMEOUT:
        return Failure::TimedOut;
    case CURLE_PARTIAL_FILE:
        // A partial transfer ends a task only after answers in a row that brought no new byte:
        // an answer that brings some is asked again at once and counts nothing.
        return Failure::NothingReceived;
    case CURLE_OUT_OF_MEMORY:
        return Failure::OutOfMemory;
    default:
        return Failure::Other;
    }
}

Fault faultOf(const FileError &error)
{
    return Fault{error.diskFull ? Failure::DiskFull : Failure::LocalFile, 0, error.text};
}

bool isHttp(net::Scheme scheme)
{
    return scheme == net::Scheme::Http || scheme == net::Scheme::Https;
}

int32_t clampToInt32(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

} // namespace

Transfer::Transfer(TaskState &state) : m_state(state), m_param(state.param) {}

Transfer::~Transfer()
{
    closeAll(false);
    m_state.setWaker({});
    if (m_multi)
        curl_multi_cleanup(m_multi);
}

void Transfer::run()
{
    bool stopped = false;
    m_windowStart = m_lastProgress = Clock::now();
    if (prepare()) {
        m_state.bytes.store(bytesOnDisk());
        for (;;) {
            if (m_state.stopRequested.load()) {
                stopped = true;
                break;
            }
            if (!m_failure.empty())
                break;
            const bool allDone =
                !m_segments.empty() && activeConnections() == 0 && m_total >= 0 &&
                std::all_of(m_segments.begin(), m_segments.end(), [](const Segment &s) { return s.done(); });
            if (allDone) {
                if (!verifySamples())
                    continue; // fetched again from the start, or failed
                finishComplete();
                if (m_failure.empty()) {
                    m_state.setFailure({});
                    m_state.outcome.store(static_cast<int32_t>(Download::Outcome::Complete));
                    m_state.connectionsEnded.store(true);
                    return;
                }
                break;
            }
            schedule();
            if (!m_failure.empty())
                break;
            const int64_t before = m_state.bytes.load(std::memory_order_relaxed);
            int running = 0;
            curl_multi_perform(m_multi, &running);
            int left = 0;
            while (CURLMsg *msg = curl_multi_info_read(m_multi, &left)) {
                if (msg->msg == CURLMSG_DONE)
                    finishConnection(msg);
            }
            announceTotal();
            const auto now = Clock::now();
            if (now - m_lastWatchdog >= kWatchdogEvery) {
                m_lastWatchdog = now;
                watchdog();
            }
            checkpoint(false);
            if (!m_failure.empty() || m_state.stopRequested.load())
                continue;
            // While data flows, libcurl's own readiness check is enough; wait only when it stops.
            if (running > 0 && m_state.bytes.load(std::memory_order_relaxed) != before)
                continue;
            // A range asked again at once (its answer broke off after bringing data) starts in
            // the next round, not after a wait for connections that are not there.
            const int limit = m_totalConfirmed ? std::clamp(m_param.connections, 1, kMaxConnections) : 1;
            const bool free = activeConnections() < limit;
            auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(kLongestWait);
            for (const auto &s : m_segments) {
                if (s.busy || s.done())
                    continue;
                if (s.retryAt > now)
                    wait = std::min(wait, std::chrono::ceil<std::chrono::milliseconds>(s.retryAt - now));
                else if (free)
                    wait = std::chrono::milliseconds(0);
            }
            if (wait.count() > 0)
                curl_multi_poll(m_multi, nullptr, 0, static_cast<int>(wait.count()), nullptr);
        }
    }

    // Failed or stopped: keep what is valid on disk for the next attempt, or nothing at all.
    closeAll(!m_discard);
    m_state.connectionsEnded.store(true);
    if (m_file.isOpen()) {
        if (m_discard || bytesOnDisk() == 0) {
            m_file.close();
            removeFile(m_partPath);
            removeFile(m_statePath);
        } else {
            checkpoint(true);
            m_file.close();
        }
    }
    if (stopped && m_failure.empty()) {
        m_state.setFailure({});
        m_state.outcome.store(static_cast<int32_t>(Download::Outcome::Stopped));
    } else {
        m_state.setFailure(m_failure);
        m_state.outcome.store(static_cast<int32_t>(Download::Outcome::Failed));
    }
}

bool Transfer::prepare()
{
    m_scheme = net::schemeOf(m_param.source);
    if (!net::fetches(net::Purpose::Download, m_scheme)) {
        fail(Failure::UnsupportedAddress, "unsupported address: " + redactedAddress(m_param.source));
        return false;
    }
    m_ascii = m_scheme == net::Scheme::Ftp &&
              ftpAsciiType(m_param.ftpTransferType, m_param.source, m_param.imageExtensions);
    m_partPath = m_param.localFile + ".part";
    m_statePath = m_partPath + ".state";
    m_fingerprint = sourceFingerprint(m_param.source);
    m_policy.proxy = m_param.proxy ? *m_param.proxy : std::string();
    m_policy.caFile = m_state.tls.caFile;
    m_policy.connectTimeoutMs = std::max<long>(m_param.connectTimeoutMs, 0);
    if (isHttp(m_scheme))
        m_referer = m_param.referer ? *m_param.referer : derivedReferer(m_param.source);

    if (auto error = m_file.open(m_partPath); !error.empty()) {
        fail(error);
        return false;
    }
    loadResume(m_file.size());
    if (!m_failure.empty())
        return false;

    m_multi = curl_multi_init();
    if (!m_multi) {
        fail(Failure::OutOfMemory, "out of memory");
        return false;
    }
    // Each range gets a connection of its own, as the connections count promises.
    curl_multi_setopt(m_multi, CURLMOPT_PIPELINING, static_cast<long>(CURLPIPE_NOTHING));
    CURLM *multi = m_multi;
    m_state.setWaker([multi] { curl_multi_wakeup(multi); });
    return true;
}

void Transfer::loadResume(int64_t partSize)
{
    m_segments.assign(1, Segment{});
    if (m_ascii) {
        // Line ends change on the way, so offsets in the file say nothing about the server's.
        m_ranges = Ranges::No;
        if (auto error = m_file.truncate(0); !error.empty())
            fail(error);
        removeFile(m_statePath);
        return;
    }
    std::string text;
    if (readWholeFile(m_statePath, text)) {
        auto state = parseResumeState(text);
        bool usable = state && state->fingerprint == m_fingerprint && partSize >= 0;
        if (usable) {
            for (const auto &r : state->ranges)
                usable = usable && (r.pos == r.start || r.pos <= partSize);
        }
        if (usable) {
            m_segments.clear();
            for (const auto &r : state->ranges)
                m_segments.push_back(Segment{r.start, r.pos, r.end});
            m_total = state->total;
            m_validator = state->validator;
            m_stateWritten = true;
            // Without a validator, an HTTP resume proves the file by the bytes before each resume
            // point. FTP has neither: its bytes are fetched again.
            if (!m_validator.empty() || bytesOnDisk() == 0 || isHttp(m_scheme))
                return;
            m_segments.assign(1, Segment{});
            m_total = -1;
            m_stateWritten = false;
        }
    }
    // A partial file without a state of ours may be anyone's (a browser keeps its own partial
    // downloads under the same name): none of it is used.
    if (partSize != 0) {
        if (auto error = m_file.truncate(0); !error.empty())
            fail(error);
    }
    removeFile(m_statePath);
}

int Transfer::activeConnections() const
{
    return static_cast<int>(m_connections.size());
}

int64_t Transfer::bytesOnDisk() const
{
    int64_t sum = 0;
    for (const auto &s : m_segments)
        sum += s.pos - s.start;
    return sum;
}

void Transfer::schedule()
{
    const auto now = Clock::now();
    if (m_scheme == net::Scheme::Ftp && !m_ascii && !m_probed) {
        if (activeConnections() == 0 && now >= m_segments[0].retryAt)
            startConnection(0, true);
        return;
    }
    splitForIdleConnections();
    const int wanted = std::clamp(m_param.connections, 1, kMaxConnections);
    // Until the server has answered once, its size and range support are not known.
    const int limit = m_totalConfirmed ? wanted : 1;
    for (size_t i = 0; i < m_segments.size() && activeConnections() < limit && m_failure.empty(); ++i) {
        const Segment &s = m_segments[i];
        if (!s.busy && !s.done() && now >= s.retryAt)
            startConnection(i, false);
    }
}

void Transfer::splitForIdleConnections()
{
    if (!m_totalConfirmed || m_ranges != Ranges::Yes || m_total < 0)
        return;
    const int wanted = std::clamp(m_param.connections, 1, kMaxConnections);
    int taken = 0;
    for (const auto &s : m_segments)
        taken += s.done() ? 0 : 1;
    int idle = wanted - taken;
    bool split = false;
    while (idle > 0) {
        size_t largest = m_segments.size();
        for (size_t i = 0; i < m_segments.size(); ++i) {
            if (!m_segments[i].done() && m_segments[i].end >= 0 &&
                (largest == m_segments.size() || m_segments[i].remaining() > m_segments[largest].remaining()))
                largest = i;
        }
        if (largest == m_segments.size() || m_segments[largest].remaining() < 2 * kMinSegment)
            break;
        const int64_t from = m_segments[largest].pos;
        const int64_t to = m_segments[largest].end;
        const int parts = static_cast<int>(std::min<int64_t>(idle + 1, (to - from) / kMinSegment));
        const int64_t share = (to - from) / parts;
        m_segments[largest].end = from + share;
        for (int k = 1; k < parts; ++k) {
            Segment piece;
            piece.start = piece.pos = from + share * k;
            piece.end = k == parts - 1 ? to : piece.start + share;
            m_segments.push_back(piece);
        }
        idle -= parts - 1;
        split = true;
    }
    // The state on disk must know the new ranges before any data lands in them; otherwise the
    // partial file would later pass for one written front to back.
    if (split)
        checkpoint(true);
}

void Transfer::startConnection(size_t index, bool probe)
{
    Segment &seg = m_segments[index];
    if (!probe && m_ranges == Ranges::No && seg.pos > seg.start) {
        // Without ranges an interrupted answer can only be fetched again from the start.
        if (++m_refetches > m_state.limits.fullRefetches) {
            fail(Failure::CannotResume,
                 "the server cannot resume (it sends no ranges) and broke off the file " +
                     std::to_string(m_refetches) + " times");
            return;
        }
        seg.pos = seg.start;
        m_state.bytes.store(bytesOnDisk());
    }
    CURL *easy = curl_easy_init();
    if (!easy) {
        fail(Failure::OutOfMemory, "out of memory");
        return;
    }
    auto c = std::make_unique<Connection>();
    c->owner = this;
    c->easy = easy;
    c->segment = index;
    c->probe = probe;
    c->startPos = seg.pos;
    c->started = c->lastData = Clock::now();

    const long block =
        m_param.blockSize <= 0 ? kFastBlock : std::clamp<long>(m_param.blockSize, kMinBlock, kMaxBlock);
    // Protocols, redirects, proxy, CA file, user agent and connect time-out: the program's network
    // policy, as for its HTTP reads.
    net::applyPolicy(easy, m_param.source, m_policy, net::Purpose::Download);
    curl_easy_setopt(easy, CURLOPT_PRIVATE, c.get());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, c->error);
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, block);
    if (m_param.speedLimit > 0)
        curl_easy_setopt(easy, CURLOPT_MAX_RECV_SPEED_LARGE, static_cast<curl_off_t>(m_param.speedLimit));
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, c.get());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::onWrite);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, c.get());
    // libcurl tells of a body longer than its Content-Length only in its informational text.
    curl_easy_setopt(easy, CURLOPT_DEBUGFUNCTION, &Transfer::onDebug);
    curl_easy_setopt(easy, CURLOPT_DEBUGDATA, c.get());
    curl_easy_setopt(easy, CURLOPT_VERBOSE, 1L);

    if (isHttp(m_scheme)) {
        if (!m_referer.empty())
            curl_easy_setopt(easy, CURLOPT_REFERER, m_referer.c_str());
        if (m_ranges != Ranges::No) {
            if (seg.end >= 0 && m_param.connections > 1 && m_ranges == Ranges::Yes) {
                c->requestEnd = std::min(seg.end, seg.pos + std::max(seg.piece, kMinPiece));
                c->started = Clock::now();
            } else if (seg.end >= 0) {
                c->requestEnd = seg.end;
            } else if (m_param.connections > 1 && !m_totalConfirmed) {
                c->requestEnd = seg.pos + kFirstRange;
            }
            // A part of another version of the file must not be joined to this one. Without a
            // validator to trust, the answer starts with the bytes before the resume point, which
            // must equal the disk's.
            if (needsProof() && seg.pos > 0)
                c->overlap = std::min(kProofBytes, seg.pos);
            std::string range = std::to_string(seg.pos - c->overlap) + "-";
            if (c->requestEnd >= 0)
                range += std::to_string(c->requestEnd - 1);
            curl_easy_setopt(easy, CURLOPT_RANGE, range.c_str());
            // With If-Range a server whose file changed answers with the whole new file instead.
            if (!needsProof() && (seg.pos > 0 || c->requestEnd >= 0)) {
                c->headers = curl_slist_append(nullptr, ("If-Range: " + m_validator).c_str());
                if (!c->headers) {
                    curl_easy_cleanup(easy);
                    fail(Failure::OutOfMemory, "out of memory");
                    return;
                }
                c->sentIfRange = true;
                curl_easy_setopt(easy, CURLOPT_HTTPHEADER, c->headers);
            }
        }
    } else {
        const auto auth = m_param.source.find('@');
        const auto path = m_param.source.find('/', m_param.source.find("://") + 3);
        const bool credentialsInAddress =
            auth != std::string::npos && (path == std::string::npos || auth < path);
        if (!credentialsInAddress) {
            curl_easy_setopt(easy, CURLOPT_USERNAME, m_param.ftpUser.c_str());
            curl_easy_setopt(easy, CURLOPT_PASSWORD, m_param.ftpPassword.c_str());
        }
        curl_easy_setopt(easy, CURLOPT_TRANSFERTEXT, m_ascii ? 1L : 0L);
        if (m_param.receiveTimeoutMs > 0)
            curl_easy_setopt(easy, CURLOPT_SERVER_RESPONSE_TIMEOUT,
                             static_cast<long>((m_param.receiveTimeoutMs + 999) / 1000));
        if (probe)
            curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
        else if (seg.pos > 0)
            curl_easy_setopt(easy, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(seg.pos));
    }

    if (curl_multi_add_handle(m_multi, easy) != CURLM_OK) {
        curl_easy_cleanup(easy);
        curl_slist_free_all(c->headers);
        // No connection could be made: libcurl refuses a new handle only for want of memory.
        fail(Failure::CannotConnect, "cannot start a connection");
        return;
    }
    if (!probe)
        seg.busy = true;
    m_connections.push_back(std::move(c));
}

size_t Transfer::onHeader(char *, size_t size, size_t count, void *user)
{
    static_cast<Connection *>(user)->lastData = Clock::now();
    return size * count;
}

int Transfer::onDebug(CURL *, curl_infotype type, char *data, size_t size, void *user)
{
    static constexpr std::string_view excess = "Excess found";
    if (type == CURLINFO_TEXT && std::string_view(data, size).substr(0, excess.size()) == excess)
        static_cast<Connection *>(user)->excess = true;
    return 0;
}

void Transfer::release(Connection &c)
{
    curl_easy_cleanup(c.easy);
    c.easy = nullptr;
    curl_slist_free_all(c.headers);
    c.headers = nullptr;
}

size_t Transfer::onWrite(char *data, size_t size, size_t count, void *user)
{
    auto *c = static_cast<Connection *>(user);
    return c->owner->write(*c, data, size * count);
}

size_t Transfer::write(Connection &c, const char *data, size_t length)
{
    if (c.probe)
        return length; // libcurl hands an FTP size query's answer over as text: it is not file data
    if (!c.headerChecked) {
        c.headerChecked = true;
        if (!checkResponse(c))
            return 0;
    }
    c.lastData = Clock::now();
    c.sawData = true;
    m_received += static_cast<int64_t>(length);
    const size_t all = length;
    if (!c.proven && c.overlap > 0) {
        const size_t proof = std::min(static_cast<size_t>(c.overlap) - c.head.size(), length);
        c.head.append(data, proof);
        data += proof;
        length -= proof;
        if (static_cast<int64_t>(c.head.size()) == c.overlap && !proveHead(c))
            return 0;
        if (length == 0)
            return all;
    }
    Segment &seg = m_segments[c.segment];
    size_t take = length;
    if (seg.end >= 0) {
        const int64_t room = seg.end - seg.pos;
        if (room <= 0) {
            c.reachedEnd = true;
            return 0;
        }
        take = static_cast<size_t>(std::min<int64_t>(room, static_cast<int64_t>(length)));
    }
    // A file of unknown size may still grow past the task's limit.
    if (overLimit(seg.pos + static_cast<int64_t>(take), false, c.fatal))
        return 0;
    if (c.buffer.empty()) {
        c.buffer.reserve(kWriteBuffer);
        c.bufferAt = seg.pos;
    }
    c.buffer.insert(c.buffer.end(), data, data + take);
    seg.pos += static_cast<int64_t>(take);
    if (c.buffer.size() >= kWriteBuffer) {
        if (auto error = flush(c); !error.empty()) {
            c.fatal = faultOf(error);
            return 0;
        }
    }
    m_state.bytes.fetch_add(static_cast<int64_t>(take), std::memory_order_relaxed);
    m_stateDirty = true;
    if (take > 0) {
        // New bytes of the file: the attempts without progress start counting again.
        m_retries = 0;
        m_lastProgress = c.lastData;
    }
    if (take < length) {
        // The range was shortened after it was asked for (another connection took its tail).
        c.reachedEnd = true;
        return 0;
    }
    return all;
}

bool Transfer::proveHead(Connection &c)
{
    // The disk must hold what the other connections have received so far.
    if (!flushAll())
        return false;
    const int64_t onDisk = onDiskBefore(c.startPos, c.overlap);
    std::string disk(static_cast<size_t>(onDisk), '\0');
    if (onDisk > 0) {
        if (auto error = m_file.readAt(c.startPos - onDisk, disk.data(), disk.size()); !error.empty()) {
            c.fatal = faultOf(error);
            return false;
        }
    }
    const size_t notYet = static_cast<size_t>(c.overlap - onDisk);
    if (c.head.compare(notYet, std::string::npos, disk) != 0) {
        c.mismatch = true;
        return false;
    }
    // Bytes of another range that is not there yet: compared once it is.
    if (notYet > 0)
        m_samples.push_back(Sample{c.startPos - c.overlap, c.head.substr(0, notYet)});
    c.proven = true;
    c.head.clear();
    c.head.shrink_to_fit();
    return true;
}

int64_t Transfer::onDiskBefore(int64_t at, int64_t most) const
{
    int64_t from = at;
    while (at - from < most && from > 0) {
        const auto holder = std::find_if(m_segments.begin(), m_segments.end(), [from](const Segment &s) {
            return s.start < from && from <= s.pos;
        });
        if (holder == m_segments.end())
            break;
        from = std::max(holder->start, at - most);
    }
    return at - from;
}

bool Transfer::verifySamples()
{
    std::string disk;
    for (const auto &sample : m_samples) {
        disk.resize(sample.bytes.size());
        if (auto error = m_file.readAt(sample.at, disk.data(), disk.size()); !error.empty()) {
            fail(error);
            return false;
        }
        if (disk != sample.bytes) {
            restartFromZero(m_ranges, "the server's file changed during the download (two of its answers "
                                      "disagree about the same bytes)");
            return false;
        }
    }
    m_samples.clear();
    return true;
}

void Transfer::note(const std::string &line) const
{
    if (m_state.log)
        m_state.log(line);
}

bool Transfer::checkResponse(Connection &c)
{
    if (!isHttp(m_scheme))
        return true; // FTP problems arrive as libcurl errors
    long status = 0;
    curl_easy_getinfo(c.easy, CURLINFO_RESPONSE_CODE, &status);
    Segment &seg = m_segments[c.segment];
    const std::string validator = validatorOf(c.easy);

    if (status == 416) {
        const auto range = parseContentRange(headerValue(c.easy, "Content-Range"));
        if (range && range->total >= 0 && m_segments.size() == 1 && seg.start == 0 &&
            seg.pos == range->total) {
            // The partial file already holds the whole file.
            if (!learnTotal(range->total, validator, &c))
                return false;
            seg.end = seg.pos;
            c.reachedEnd = true;
            return false;
        }
        c.restart = true;
        return false;
    }
    if (status >= 400) {
        c.fatal = Fault{Failure::HttpStatus, static_cast<int32_t>(status), "HTTP " + std::to_string(status)};
        return false;
    }
    const std::string contentRange = headerValue(c.easy, "Content-Range");
    if (status == 206 && contentRange.empty() && seg.pos == 0 && m_segments.size() == 1) {
        // Some servers say 206 for the whole file without naming a range: it is a plain answer.
        status = 200;
    }
    if (status == 206) {
        const auto range = parseContentRange(contentRange);
        if (!range || range->first != c.startPos - c.overlap) {
            c.fatal =
                Fault{Failure::InconsistentAnswer, 0, "the server sent another range than the one asked for"};
            return false;
        }
        curl_off_t length = -1;
        curl_easy_getinfo(c.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        if (length >= 0 && range->last >= 0 && length != range->last - range->first + 1) {
            // Either the length or the range is false: nothing of the answer can be trusted.
            c.fatal = Fault{Failure::InconsistentAnswer, 0,
                            "the server's Content-Length does not match its Content-Range"};
            m_discard = true;
            return false;
        }
        m_ranges = Ranges::Yes;
        if (range->total >= 0) {
            if (!learnTotal(range->total, validator, &c))
                return false;
            if (seg.end < 0)
                seg.end = range->total;
        }
        return true;
    }
    if (status == 200) {
        if (seg.pos != 0 || m_segments.size() > 1) {
            if (c.sentIfRange) {
                // The whole file for If-Range: the file has changed, or the server does not
                // honour If-Range. The bytes before the resume point tell which.
                c.reprove = true;
                return false;
            }
            // The server ignored the range: the file is fetched again from its start.
            c.restart = true;
            c.rangesRefused = true;
            return false;
        }
        std::string accept = headerValue(c.easy, "Accept-Ranges");
        std::transform(accept.begin(), accept.end(), accept.begin(),
                       [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
        m_ranges = accept.find("bytes") != std::string::npos ? Ranges::Yes : Ranges::No;
        c.requestEnd = -1; // the answer is the whole file, whatever was asked for
        curl_off_t length = -1;
        curl_easy_getinfo(c.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        if (length >= 0) {
            if (!learnTotal(length, validator, &c))
                return false;
            seg.end = length;
        }
        return true;
    }
    c.fatal = Fault{Failure::HttpStatus, static_cast<int32_t>(status),
                    "unexpected HTTP status " + std::to_string(status)};
    return false;
}

bool Transfer::learnTotal(int64_t total, const std::string &validator, Connection *c)
{
    if (total < 0 || total > kMaxFileSize) {
        c->fatal = Fault{Failure::ImpossibleSize, 0,
                         "the server announced an impossible size (" + std::to_string(total) + " bytes)"};
        return false;
    }
    if (overLimit(total, true, c->fatal))
        return false;
    if (m_total >= 0 && total != m_total) {
        // The partial file belongs to another version of the file.
        if (m_totalAnnounced)
            c->fatal = Fault{Failure::FileChanged, 0, "the file changed on the server during the download"};
        else
            c->restart = true;
        return false;
    }
    if (!m_proveByBytes) {
        if (!m_validator.empty() && !validator.empty() && validator != m_validator) {
            // Another version, answered with a range although If-Range named the old one: the
            // server ignores If-Range. Its bytes decide.
            c->reprove = true;
            return false;
        }
        if (m_validator.empty() && validator.empty())
            m_proveByBytes = true; // nothing to send in If-Range, from the first answer on
        else if (m_validator.empty())
            m_validator = validator;
    }
    m_total = total;
    m_state.total.store(total);
    if (!m_totalConfirmed) {
        m_totalConfirmed = true;
        m_stateDirty = true;
    }
    return true;
}

bool Transfer::overLimit(int64_t size, bool announced, Fault &fatal)
{
    const int64_t limit = m_state.limits.maxBytes;
    if (limit <= 0 || size <= limit)
        return false;
    const std::string allowed = std::to_string(limit) + " bytes allowed";
    fatal =
        Fault{Failure::TooLarge, 0,
              announced ? "the server announced " + std::to_string(size) + " bytes, more than the " + allowed
                        : "the server sent more than the " + allowed};
    m_state.tooLarge.store(true);
    m_discard = true;
    return true;
}

void Transfer::finishConnection(CURLMsg *msg)
{
    Connection *c = nullptr;
    curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &c);
    const CURLcode code = msg->data.result;
    if (!c)
        return;
    Segment &seg = m_segments[c->segment];
    bool ok = code == CURLE_OK || (code == CURLE_WRITE_ERROR && c->reachedEnd);
    if (ok && !c->probe && !c->headerChecked) {
        // An answer without a body: the status still decides.
        c->headerChecked = true;
        if (!checkResponse(*c))
            ok = c->reachedEnd;
    }
    if (c->excess && c->fatal.empty()) {
        // A server that miscounts its own answer: none of what it sent can be trusted.
        c->fatal =
            Fault{Failure::TooMuchData, 0, "the server sent more data than the Content-Length it announced"};
        m_discard = true;
    }
    if (auto error = flush(*c); !error.empty() && c->fatal.empty())
        c->fatal = faultOf(error);
    const Fault fatal = c->fatal;
    const bool restart = c->restart;
    const bool refused = c->rangesRefused;
    const bool reprove = c->reprove;
    const bool mismatch = c->mismatch;
    const int64_t overlap = c->overlap;
    const int64_t startPos = c->startPos;
    const int64_t requestEnd = c->requestEnd;
    const auto started = c->started;
    const Fault reason = ok ? Fault{} : reasonFor(code, *c);
    curl_off_t probedLength = -1;
    if (c->probe && ok)
        curl_easy_getinfo(c->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &probedLength);
    const bool probe = c->probe;

    curl_multi_remove_handle(m_multi, c->easy);
    release(*c);
    if (!probe)
        seg.busy = false;
    m_connections.erase(std::find_if(m_connections.begin(), m_connections.end(),
                                     [c](const auto &p) { return p.get() == c; }));

    if (!fatal.empty()) {
        fail(fatal);
    } else if (mismatch) {
        restartFromZero(m_ranges, "the server's file has changed: the " + std::to_string(overlap) +
                                      " bytes before the resume point at " + std::to_string(startPos) +
                                      " differ from those on disk");
    } else if (reprove) {
        // Not an attempt that failed: the same range is asked again at once, proven by its bytes.
        m_proveByBytes = true;
        note("the server does not confirm that its file is unchanged (If-Range): resumes are checked "
             "against the bytes on disk");
        seg.retryAt = Clock::now();
    } else if (restart) {
        restartFromZero(refused ? Ranges::No : Ranges::Unknown,
                        refused ? "the server sends the whole file where a part of it was asked for"
                                : "the server's file is not the one the partial file came from");
    } else if (code == CURLE_FTP_COULDNT_USE_REST || code == CURLE_RANGE_ERROR) {
        restartFromZero(Ranges::No, "the server cannot resume");
    } else if (!ok) {
        Segment &s = m_segments[probe ? 0 : static_cast<size_t>(&seg - m_segments.data())];
        if (!retryable(code)) {
            fail(reason);
            return;
        }
        retryAfterInterruption(s, startPos, reason);
    } else if (probe) {
        m_probed = true;
        if (m_ranges == Ranges::Unknown)
            m_ranges = Ranges::Yes;
        if (probedLength >= 0) {
            Connection check;
            if (!learnTotal(probedLength, {}, &check)) {
                if (!check.fatal.empty())
                    fail(check.fatal);
                else
                    restartFromZero(m_ranges);
                return;
            }
            if (m_segments.size() == 1 && m_segments[0].end < 0) {
                if (m_segments[0].pos > probedLength)
                    restartFromZero(m_ranges);
                else
                    m_segments[0].end = probedLength;
            }
        }
    } else if (requestEnd >= 0 && seg.pos >= requestEnd && (seg.end < 0 || seg.pos < seg.end)) {
        // The range asked for has arrived; the segment goes on with a request of its own.
        // Only a full piece tells the connection's speed; the short first request does not.
        const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
        if (seconds > 0 && seg.pos - startPos >= kMinPiece) {
            const int64_t received = seg.pos - startPos;
            // A piece that arrived in a fraction of the piece time tells more about buffers on the
            // way and a server's start-up allowance than about the connection's lasting speed, so
            // the next piece grows from this one by a bounded factor rather than by that speed.
            const double bySpeed = static_cast<double>(received) / seconds * kPieceTime;
            const double next = std::min(bySpeed, static_cast<double>(received) * kMaxPieceGrowth);
            seg.piece = std::clamp(static_cast<int64_t>(next), kMinPiece, kMaxPiece);
        }
        seg.retryAt = Clock::now();
    } else if (seg.end < 0 && seg.pos == 0) {
        // An empty answer that announced no size: a broken answer far more often than an empty
        // file, which a server announces with "Content-Length: 0".
        retryAfterInterruption(seg, startPos,
                               Fault{Failure::EmptyAnswer, 0, "the server sent an empty answer"});
    } else if (seg.end < 0) {
        // A size announced by nobody: the answer's end is the file's end.
        seg.end = seg.pos;
        m_total = seg.pos;
        m_state.total.store(m_total);
        m_totalConfirmed = true;
    } else if (seg.pos < seg.end) {
        retryAfterInterruption(seg, startPos,
                               Fault{Failure::EndedEarly, 0, "the server ended the answer before its end"});
    } else {
        seg.noProgress = 0;
    }
}

bool Transfer::retryAfterInterruption(Segment &s, int64_t startPos, const Fault &reason)
{
    if (s.pos > startPos) {
        // The connection was bringing data a moment ago: ask again at once, and count nothing.
        s.noProgress = 0;
        s.retryAt = Clock::now();
        return true;
    }
    s.noProgress += 1;
    if (s.noProgress > kMaxRetries) {
        fail(reason);
        return false;
    }
    if (!spendRetry(reason))
        return false;
    s.retryAt = Clock::now() + std::min<Clock::duration>(kBaseDelay * (1 << s.noProgress), kMaxDelay);
    return true;
}

bool Transfer::spendRetry(const Fault &reason)
{
    if (++m_retries <= m_state.limits.retryBudget)
        return true;
    fail(Failure::RetriesSpent,
         "gave up after " + std::to_string(m_retries) +
             " interrupted attempts in a row that brought no new data (the last: " + reason.text + ")");
    return false;
}

void Transfer::checkSpeed(Clock::time_point now)
{
    const TaskLimits &limits = m_state.limits;
    if (limits.lowSpeedBytes <= 0 || limits.lowSpeedTimeMs <= 0)
        return;
    const auto window = std::chrono::milliseconds(limits.lowSpeedTimeMs);
    if (now - m_windowStart < window)
        return;
    int64_t lowest = limits.lowSpeedBytes;
    if (m_param.speedLimit > 0)
        lowest = std::min<int64_t>(lowest, std::max<int64_t>(m_param.speedLimit / 2, 1));
    const int64_t wanted = lowest * limits.lowSpeedTimeMs / 1000;
    if (m_received - m_windowBytes < wanted) {
        fail(Failure::TooSlow, "too slow: less than " + std::to_string(lowest) + " bytes per second for " +
                                   std::to_string(limits.lowSpeedTimeMs / 1000) + " s");
        return;
    }
    m_windowStart = now;
    m_windowBytes = m_received;
}

Fault Transfer::reasonFor(CURLcode code, const Connection &c) const
{
    if (!c.timeout.empty())
        return Fault{Failure::TimedOut, 0, c.timeout};
    if (code == CURLE_OPERATION_TIMEDOUT) {
        curl_off_t connected = 0;
        curl_easy_getinfo(c.easy, CURLINFO_CONNECT_TIME_T, &connected);
        if (connected == 0 && !c.sawData)
            return Fault{Failure::TimedOut, 0, "connect time-out"};
        return Fault{Failure::TimedOut, 0, "receive time-out"};
    }
    std::string text = curl_easy_strerror(code);
    std::string detail = c.error;
    while (!detail.empty() && (detail.back() == '\n' || detail.back() == '\r'))
        detail.pop_back();
    if (!detail.empty())
        text += ": " + detail;
    Failure kind = kindOf(code);
    if (code == CURLE_COULDNT_CONNECT) {
        // The system gave up waiting for the server's answer to the connect.
        long error = 0;
        curl_easy_getinfo(c.easy, CURLINFO_OS_ERRNO, &error);
#if defined(_WIN32)
        constexpr long timedOut = WSAETIMEDOUT;
#else
        constexpr long timedOut = ETIMEDOUT;
#endif
        if (error == timedOut)
            kind = Failure::TimedOut;
    } else if (code == CURLE_UNSUPPORTED_PROTOCOL) {
        // The task's own address was accepted before any connection: a protocol refused on the
        // way is a redirect's, to a scheme other than the address's own (https to http).
        char *effective = nullptr;
        curl_easy_getinfo(c.easy, CURLINFO_EFFECTIVE_URL, &effective);
        if (effective && net::schemeOf(effective) != m_scheme)
            kind = Failure::InsecureRedirect;
    }
    return Fault{kind, 0, text};
}

void Transfer::watchdog()
{
    const auto now = Clock::now();
    checkSpeed(now);
    if (!m_failure.empty())
        return;
    if (m_state.limits.stallTimeMs > 0) {
        int64_t limit = m_state.limits.stallTimeMs;
        if (m_param.speedLimit > 0) {
            // A slow limit makes libcurl read a whole block and then pause: that is no stall.
            limit = std::max<int64_t>(limit, 2 * kMaxBlock * 1000 / m_param.speedLimit);
        }
        if (now - m_lastProgress > std::chrono::milliseconds(limit)) {
            fail(Failure::NoProgress,
                 "no new data for " + (limit % 1000 == 0 ? std::to_string(limit / 1000) + " s"
                                                         : std::to_string(limit) + " ms"));
            return;
        }
    }
    std::vector<Connection *> late;
    for (const auto &p : m_connections) {
        Connection &c = *p;
        if (!c.sawRequestSent) {
            curl_off_t pretransfer = 0;
            curl_easy_getinfo(c.easy, CURLINFO_PRETRANSFER_TIME_T, &pretransfer);
            if (pretransfer > 0) {
                c.sawRequestSent = true;
                c.requestSent = now;
                if (!c.sawData)
                    c.lastData = now;
            }
        }
        if (!c.sawRequestSent && !c.sawData) {
            // libcurl bounds the connect itself; the send time-out covers getting the request out.
            if (m_param.sendTimeoutMs > 0) {
                const auto budget = std::chrono::milliseconds(std::max(m_param.connectTimeoutMs, 0)) +
                                    std::chrono::milliseconds(m_param.sendTimeoutMs);
                if (now - c.started > budget) {
                    c.timeout = "send time-out";
                    late.push_back(&c);
                }
            }
        } else if (m_param.receiveTimeoutMs > 0) {
            int64_t limit = m_param.receiveTimeoutMs;
            if (m_param.speedLimit > 0) {
                // A slow limit makes libcurl read a whole block and then pause: that is no stall.
                limit = std::max<int64_t>(limit, 2 * kMaxBlock * 1000 / m_param.speedLimit);
            }
            if (now - c.lastData > std::chrono::milliseconds(limit)) {
                c.timeout = "receive time-out";
                late.push_back(&c);
            }
        }
    }
    for (Connection *c : late) {
        CURLMsg msg{};
        msg.msg = CURLMSG_DONE;
        msg.easy_handle = c->easy;
        msg.data.result = CURLE_OPERATION_TIMEDOUT;
        finishConnection(&msg);
        if (!m_failure.empty())
            return;
    }
}

void Transfer::closeAll(bool keepData)
{
    for (auto &c : m_connections) {
        if (keepData) {
            if (auto error = flush(*c); !error.empty()) {
                // What did not reach the disk must not count as there.
                m_segments[c->segment].pos = c->bufferAt;
                fail(error);
            }
        }
        curl_multi_remove_handle(m_multi, c->easy);
        release(*c);
    }
    m_connections.clear();
    for (auto &s : m_segments)
        s.busy = false;
    m_state.bytes.store(bytesOnDisk());
}

FileError Transfer::flush(Connection &c)
{
    if (c.buffer.empty())
        return {};
    auto error = m_file.writeAt(c.bufferAt, c.buffer.data(), c.buffer.size());
    if (error.empty()) {
        c.bufferAt += static_cast<int64_t>(c.buffer.size());
        c.buffer.clear();
    }
    return error;
}

bool Transfer::flushAll()
{
    for (auto &c : m_connections) {
        if (auto error = flush(*c); !error.empty()) {
            c->fatal = faultOf(error);
            fail(error);
            return false;
        }
    }
    return true;
}

void Transfer::restartFromZero(Ranges ranges, const std::string &why)
{
    if (++m_restarts > kMaxRestarts) {
        fail(Failure::KeepsChanging, "the server keeps answering with another file");
        return;
    }
    if (!why.empty())
        note(why + "; starting again from the beginning");
    closeAll(false);
    if (auto error = m_file.truncate(0); !error.empty()) {
        fail(error);
        return;
    }
    removeFile(m_statePath);
    m_stateWritten = false;
    m_segments.assign(1, Segment{});
    m_total = -1;
    m_state.total.store(-1);
    m_totalConfirmed = false;
    m_validator.clear();
    m_proveByBytes = false;
    m_samples.clear();
    m_ranges = ranges;
    m_probed = false;
    m_state.bytes.store(0);
}

void Transfer::checkpoint(bool force)
{
    if (m_ascii || m_total < 0 || (!m_totalConfirmed && !m_stateWritten))
        return;
    const auto now = Clock::now();
    if (!force && (!m_stateDirty || now - m_lastCheckpoint < kCheckpointEvery))
        return;
    // The state may only name bytes that are on disk.
    if (!flushAll())
        return;
    ResumeState state;
    state.fingerprint = m_fingerprint;
    state.total = m_total;
    state.validator = m_validator;
    for (const auto &s : m_segments) {
        if (s.end < 0)
            return; // the layout is not settled yet
        state.ranges.push_back(ResumeRange{s.start, s.pos, s.end});
    }
    if (auto error = writeWholeFile(m_statePath, formatResumeState(state)); !error.empty()) {
        fail(error);
        return;
    }
    m_stateWritten = true;
    m_stateDirty = false;
    m_lastCheckpoint = now;
}

void Transfer::finishComplete()
{
    closeAll(true);
    if (!m_failure.empty())
        return;
    if (auto error = m_file.truncate(m_total); !error.empty()) {
        fail(error);
        return;
    }
    if (const auto size = m_file.size(); size != m_total) {
        fail(Failure::LocalFile,
             "the partial file has " + std::to_string(size) + " bytes instead of " + std::to_string(m_total));
        return;
    }
    m_file.close();
    if (auto error = replaceFile(m_partPath, m_param.localFile); !error.empty()) {
        fail(error);
        return;
    }
    removeFile(m_statePath);
    m_state.bytes.store(m_total);
    announceTotal();
}

void Transfer::fail(const Fault &reason)
{
    if (!m_failure.empty())
        return;
    m_failure = reason;
    if (m_failure.kind == Failure::None)
        m_failure.kind = Failure::Other;
    if (m_failure.text.empty())
        m_failure.text = "unknown failure";
}

void Transfer::fail(const FileError &error)
{
    fail(faultOf(error));
}

void Transfer::announceTotal()
{
    if (m_totalAnnounced || !m_totalConfirmed || m_total < 0)
        return;
    m_totalAnnounced = true;
    if (m_param.eventRoutine)
        m_param.eventRoutine(EventTotalSize, 0, clampToInt32(m_total), 0, 0);
}

} // namespace dl
