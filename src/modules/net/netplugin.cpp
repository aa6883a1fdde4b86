/*
 * Carries out HTTP reads through libcurl and signature checks through libsodium, and hands out the
 * download manager. A plain get, a header probe and a conditional get all pass through
 * setRequestOptions, which can refuse an address before anything is sent; callbacks then collect
 * headers or body into a state object while curl_easy_perform blocks. The plain get keeps its
 * handle between calls, whereas the other two create and free one per call. net::initialiseCurl
 * runs before each handle is created, and failures are reported in the returned value.
 */
#include "modules/net/netplugin.h"

#include "download/netpolicy.h"

#include <QFile>

#include <curl/curl.h>
#include <sodium.h>

namespace launcher {

// verifySignature checks lengths against libsodium's constants, so the program's own two must
// equal them; a mismatch stops the build.
static_assert(Ed25519PublicKeyBytes == crypto_sign_PUBLICKEYBYTES);
static_assert(Ed25519SignatureBytes == crypto_sign_BYTES);

namespace {

// The program's network policy (platform/netpolicy.h) with the settings of `options`, and the
// time limit of the whole request, which only reads have. False for an address that is not read
// (another scheme than http or https).
bool setRequestOptions(CURL *curl, const QByteArray &wire, const HttpClient::Options &options,
                       int totalTimeoutMs)
{
    net::Policy policy;
    policy.proxy = options.proxy.toStdString();
    policy.caFile = QFile::encodeName(options.caFile).toStdString();
    policy.connectTimeoutMs = qMax(options.connectTimeoutMs, 1);
    if (!net::applyPolicy(curl, wire.toStdString(), policy, net::Purpose::Read))
        return false;
    // libcurl reads a time-out of 0 as no limit, so zero and negative values become 1 ms. This is
    // set after the policy has been applied, and so has the last word on the total time.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(qMax(totalTimeoutMs, 1)));
    return true;
}

// Reduces libcurl's many codes to the few causes the program tells apart. TLS failures are tested
// first, so they never reach the switch; a code without a case of its own becomes Other.
HttpFailure failureOf(CURLcode code)
{
    if (net::isTlsFailure(code))
        return HttpFailure::Tls;
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return HttpFailure::HostNotFound;
    case CURLE_COULDNT_CONNECT:
        return HttpFailure::Refused;
    case CURLE_OPERATION_TIMEDOUT:
        return HttpFailure::TimedOut;
    // The address itself is checked before the request (setRequestOptions): a protocol
    // refused on the way is a redirect's.
    case CURLE_UNSUPPORTED_PROTOCOL:
        return HttpFailure::InsecureRedirect;
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
        return HttpFailure::Broken;
    default:
        return HttpFailure::Other;
    }
}

// Keeps one easy handle for its whole life, so later requests to the same host can reuse an open
// connection. The body, limit and capped flag are members shared with the write callback, so one
// object can serve just one get at a time.
class CurlTransport : public HttpTransport
{
public:
    ~CurlTransport() override
    {
        if (m_curl)
            curl_easy_cleanup(m_curl);
    }

    HttpResult get(const QByteArray &wire, const HttpClient::Options &options) override
    {
        HttpResult answer;
        // The handle is made on first use; if that fails it stays null and the next get tries
        // again.
        if (!m_curl) {
            net::initialiseCurl();
            m_curl = curl_easy_init();
        }
        if (!m_curl) {
            answer.failure = HttpFailure::Other;
            return answer;
        }
        CURL *curl = m_curl;
        // Options go back to their defaults, the open connection stays.
        curl_easy_reset(curl);

        if (!setRequestOptions(curl, wire, options, options.totalTimeoutMs)) {
            answer.failure = HttpFailure::Other;
            answer.detail = QStringLiteral("not an http or https address");
            return answer;
        }
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &CurlTransport::write);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);

        // These belong to a single request and must be reset before the transfer starts, or the
        // callback would count the previous body against the new limit.
        m_body.clear();
        m_capped = false;
        m_maxBytes = options.maxBytes;
        const CURLcode result = curl_easy_perform(curl);
        QByteArray body;
        // Moves the bytes out without a copy and leaves the member empty, also when the request
        // failed and they are dropped.
        body.swap(m_body);
        // A write error is how libcurl reports that the callback stopped it. When the size limit
        // was the cause, the truncated body counts as an answer, with its status and no failure
        // set; the same code without the flag is a real failure.
        if (result == CURLE_OK || (result == CURLE_WRITE_ERROR && m_capped)) {
            curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
            answer.body = std::move(body);
            return answer;
        }
        answer.failure = failureOf(result);
        answer.detail = QString::fromUtf8(curl_easy_strerror(result));
        return answer;
    }

private:
    // Keeps what still fits and then stops. With a limit of 10 and 8 bytes held, a chunk of 5 has
    // room for 2: those are appended, the flag is set and 0 is returned. A chunk that fits exactly
    // does not set the flag. Returning anything but the chunk's full length makes libcurl abort.
    static size_t write(char *data, size_t size, size_t count, void *user)
    {
        auto *self = static_cast<CurlTransport *>(user);
        const qint64 length = qint64(size * count);
        const qint64 room = self->m_maxBytes - self->m_body.size();
        if (length > room) {
            self->m_body.append(data, qsizetype(qMax<qint64>(room, 0)));
            self->m_capped = true;
            return 0; // stops the transfer
        }
        self->m_body.append(data, qsizetype(length));
        return size * count;
    }

    CURL *m_curl = nullptr;
    QByteArray m_body;
    qint64 m_maxBytes = 0;
    bool m_capped = false;
};

// Called once per header line. The name is compared in lower case because header names ignore
// case, while the value is cut from the original line and keeps its spelling.
size_t onProbeHeader(char *data, size_t size, size_t count, void *user)
{
    auto *probe = static_cast<AddressProbe *>(user);
    const QByteArray line = QByteArray(data, qsizetype(size * count)).trimmed();
    // Each answer of a redirect chain starts with its status line; only the last
    // answer's headers count.
    if (line.startsWith("HTTP/"))
        probe->contentDisposition.clear();
    else if (line.toLower().startsWith("content-disposition:"))
        probe->contentDisposition = line.mid(qsizetype(sizeof("content-disposition:") - 1)).trimmed();
    return size * count;
}

} // namespace

// No pointer to the new object is kept here, so the caller takes it over.
HttpTransport *NetPlugin::createHttpTransport()
{
    return new CurlTransport();
}

// Asks for an address's headers and reports the status, the address reached after redirects and
// the Content-Disposition value. On failure those fields keep their initial values.
AddressProbe NetPlugin::probeAddress(const QByteArray &wire, const HttpClient::Options &options)
{
    AddressProbe probe;
    net::initialiseCurl();
    CURL *curl = curl_easy_init();
    if (!curl)
        return probe;
    // A probe is worth no more than one connection's wait.
    if (!setRequestOptions(curl, wire, options, options.connectTimeoutMs)) {
        curl_easy_cleanup(curl);
        return probe;
    }
    // Makes the request a HEAD, so no body is transferred and no write callback is needed.
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &onProbeHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &probe);
    if (curl_easy_perform(curl) == CURLE_OK) {
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &probe.status);
        // The string belongs to the handle, so it must be copied before the cleanup below.
        char *effective = nullptr;
        if (curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
            probe.finalAddress = QString::fromUtf8(effective);
    } else {
        // A transfer can fail after some headers have arrived; their value must not pass for a
        // result.
        probe.contentDisposition.clear();
    }
    curl_easy_cleanup(curl);
    return probe;
}

dl::Manager *NetPlugin::createDownloadManager()
{
    return new dl::Download();
}

bool NetPlugin::waitForStoppedDownloads(int timeoutMs)
{
    return dl::waitForStoppedTasks(timeoutMs);
}

bool NetPlugin::verifySignature(const QByteArray &message, const QByteArray &signature,
                                const QByteArray &publicKey)
{
    // The lengths come first because libsodium reads fixed numbers of bytes from the bare pointers
    // and would run past a shorter array. sodium_init returns 1 when it has already run, so just a
    // negative value means failure.
    if (publicKey.size() != crypto_sign_PUBLICKEYBYTES || signature.size() != crypto_sign_BYTES ||
        sodium_init() < 0)
        return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(signature.constData()),
                                       reinterpret_cast<const unsigned char *>(message.constData()),
                                       static_cast<unsigned long long>(message.size()),
                                       reinterpret_cast<const unsigned char *>(publicKey.constData())) == 0;
}

namespace {

// Lives on the stack of conditionalGet for one request; both callbacks receive its address.
struct ConditionalState
{
    HttpAnswer answer;
    qint64 maxBytes = 0;
    bool capped = false;
};

// The offsets 5 and 14 are the lengths of the names with their colons. The quotes of an ETag stay
// in the value, so it can be sent back unchanged in If-None-Match.
size_t onConditionalHeader(char *data, size_t size, size_t count, void *user)
{
    auto *state = static_cast<ConditionalState *>(user);
    const QByteArray line = QByteArray(data, qsizetype(size * count)).trimmed();
    const QByteArray lower = line.toLower();
    // Only the last answer of a redirect chain counts.
    if (line.startsWith("HTTP/")) {
        state->answer.etag.clear();
        state->answer.lastModified.clear();
    } else if (lower.startsWith("etag:")) {
        state->answer.etag = line.mid(5).trimmed();
    } else if (lower.startsWith("last-modified:")) {
        state->answer.lastModified = line.mid(14).trimmed();
    }
    return size * count;
}

// Unlike CurlTransport::write, it appends nothing of a chunk that exceeds the limit, since
// conditionalGet discards an oversized answer altogether.
size_t onConditionalBody(char *data, size_t size, size_t count, void *user)
{
    auto *state = static_cast<ConditionalState *>(user);
    const qint64 length = qint64(size * count);
    if (state->answer.body.size() + length > state->maxBytes) {
        state->capped = true;
        return 0; // stops the transfer
    }
    state->answer.body.append(data, qsizetype(length));
    return size * count;
}

} // namespace

// Fetches an address unless the server finds it unchanged against the given validators. An
// unchanged resource is a successful answer with status 304 and no body; a failed or oversized
// transfer gives a default HttpAnswer.
HttpAnswer NetPlugin::conditionalGet(const QByteArray &wire, const HttpClient::Options &options,
                                     const QByteArray &etag, const QByteArray &lastModified)
{
    ConditionalState state;
    state.maxBytes = options.maxBytes;
    net::initialiseCurl();
    CURL *curl = curl_easy_init();
    if (!curl)
        return {};
    if (!setRequestOptions(curl, wire, options, options.totalTimeoutMs)) {
        curl_easy_cleanup(curl);
        return {};
    }
    // An empty validator sends no header, so with both empty this is an ordinary get.
    // curl_slist_append copies the text, which lets the temporaries be used here.
    curl_slist *headers = nullptr;
    if (!etag.isEmpty())
        headers = curl_slist_append(headers, QByteArray("If-None-Match: " + etag).constData());
    if (!lastModified.isEmpty())
        headers = curl_slist_append(headers, QByteArray("If-Modified-Since: " + lastModified).constData());
    if (headers)
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &onConditionalHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &state);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &onConditionalBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &state);
    HttpAnswer answer;
    // The collected state is copied out only after complete success, so no partial body or stray
    // validator reaches the caller.
    if (curl_easy_perform(curl) == CURLE_OK && !state.capped) {
        answer = state.answer;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
    }
    curl_easy_cleanup(curl);
    // libcurl does not copy the list, so it must stay alive until the transfer is over; freeing a
    // null list does nothing.
    curl_slist_free_all(headers);
    return answer;
}

} // namespace launcher
