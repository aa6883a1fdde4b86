/*
 * Talks to the network through libcurl and checks Ed25519 signatures with libsodium. Plain GETs,
 * address probes and conditional GETs all pass through setRequestOptions first, so they share one
 * set of rules for protocols, redirects, time-outs and proxy, and then add their own callbacks.
 * The callbacks gather headers or body into an object handed to them as a user pointer, which has
 * to live until curl_easy_perform returns. CurlTransport keeps its handle between requests, while
 * probes and conditional GETs create and free one per call. Curl's global set-up has to come
 * before the first handle, hence initialiseCurl ahead of each curl_easy_init.
 */
#include "net/netplugin.h"

#include <QFile>

#include <curl/curl.h>
#include <sodium.h>

#include <mutex>

namespace launcher {

// verifySignature compares lengths with libsodium's constants while callers see the header's, so
// the build stops if the two ever differ.
static_assert(Ed25519PublicKeyBytes == crypto_sign_PUBLICKEYBYTES);
static_assert(Ed25519SignatureBytes == crypto_sign_BYTES);

namespace {

void initialiseCurl()
{
    // Threads that arrive together wait here until the first one has finished the global set-up.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// What every request of the program's own sets: HTTP(S) only, redirects followed (at
// most 10) but never from https to http, the time-outs, CA file and proxy of the options
// (see below for the proxy rule).
// libcurl copies the texts.
void setRequestOptions(CURL *curl, const QByteArray &wire, const HttpClient::Options &options,
                       int totalTimeoutMs)
{
    // The scheme of the first address decides for the whole chain: after an https start a redirect
    // to http ends in CURLE_UNSUPPORTED_PROTOCOL, while an http start may move up to https.
    const bool secure = wire.left(8).toLower() == "https://";
    curl_easy_setopt(curl, CURLOPT_URL, wire.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, secure ? "https" : "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    // Without this libcurl may use signals for its time-outs, which does not go with several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // At least 1 ms, because libcurl reads 0 not as "at once" but as its own default here and as
    // no limit at all for the total time below.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(qMax(options.connectTimeoutMs, 1)));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(qMax(totalTimeoutMs, 1)));
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "Mozilla/5.0 (compatible; launcher)");
    if (!options.caFile.isEmpty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, QFile::encodeName(options.caFile).constData());
    // One rule for every request of the program, downloads included: the proxy of the
    // settings for every host, or none at all. An empty text also keeps the environment's
    // proxy variables out, as the download component does.
    curl_easy_setopt(curl, CURLOPT_PROXY, options.proxy.toUtf8().constData());
    // The empty list overrides a no_proxy variable of the environment, which could otherwise
    // exempt hosts from the configured proxy.
    if (!options.proxy.isEmpty())
        curl_easy_setopt(curl, CURLOPT_NOPROXY, "");
}

// Groups libcurl's codes by what can be told to the user. Codes not listed, such as too many
// redirects, become Other.
HttpFailure failureOf(CURLcode code)
{
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return HttpFailure::HostNotFound;
    case CURLE_COULDNT_CONNECT:
        return HttpFailure::Refused;
    case CURLE_OPERATION_TIMEDOUT:
        return HttpFailure::TimedOut;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_CRL_BADFILE:
        return HttpFailure::Tls;
    // Only the protocols the request allows are followed (setRequestOptions).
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

// Keeps one curl handle for its lifetime so that later requests can reuse an open connection. The
// handle and the body buffer belong to the request in progress, so two threads must not call get
// on the same object at once.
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
        // Created on the first request; if that fails, m_curl stays null and the next call tries
        // again.
        if (!m_curl) {
            initialiseCurl();
            m_curl = curl_easy_init();
        }
        if (!m_curl) {
            answer.failure = HttpFailure::Other;
            return answer;
        }
        CURL *curl = m_curl;
        // Options go back to their defaults, the open connection stays.
        curl_easy_reset(curl);

        setRequestOptions(curl, wire, options, options.totalTimeoutMs);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &CurlTransport::write);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);

        // The object outlives the request, so what the last one left must go before the transfer
        // starts calling write.
        m_body.clear();
        m_capped = false;
        m_maxBytes = options.maxBytes;
        const CURLcode result = curl_easy_perform(curl);
        QByteArray body;
        // Takes the bytes out whatever the result, so that a large body is not held until the next
        // request.
        body.swap(m_body);
        // A write error is a success when write itself stopped at the limit: the caller then gets
        // the first maxBytes bytes. HTTP errors such as 404 also come this way, since to libcurl
        // the transfer succeeded; only the status tells.
        if (result == CURLE_OK || (result == CURLE_WRITE_ERROR && m_capped)) {
            curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
            answer.body = std::move(body);
            return answer;
        }
        answer.failure = failureOf(result);
        // A request for another protocol itself is no redirect.
        const QByteArray scheme = wire.left(8).toLower();
        if (answer.failure == HttpFailure::InsecureRedirect && !scheme.startsWith("http://") &&
            !scheme.startsWith("https://"))
            answer.failure = HttpFailure::Other;
        answer.detail = QString::fromUtf8(curl_easy_strerror(result));
        return answer;
    }

private:
    static size_t write(char *data, size_t size, size_t count, void *user)
    {
        auto *self = static_cast<CurlTransport *>(user);
        const qint64 length = qint64(size * count);
        // With a limit of 10 and 8 bytes stored, a block of 5 finds room for 2: those are kept and
        // the transfer ends. A block that fits exactly passes.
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

// libcurl calls this once for each header line. The name is matched in lower case, but the value
// is cut from the original line, so a file name in it keeps its case.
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

HttpTransport *NetPlugin::createHttpTransport()
{
    return new CurlTransport();
}

AddressProbe NetPlugin::probeAddress(const QByteArray &wire, const HttpClient::Options &options)
{
    AddressProbe probe;
    initialiseCurl();
    CURL *curl = curl_easy_init();
    if (!curl)
        return probe;
    // A probe is worth no more than one connection's wait.
    setRequestOptions(curl, wire, options, options.connectTimeoutMs);
    // Makes it a HEAD request: headers and status arrive, no body.
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &onProbeHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &probe);
    if (curl_easy_perform(curl) == CURLE_OK) {
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &probe.status);
        char *effective = nullptr;
        // The text belongs to the handle, so it is copied before the cleanup below.
        if (curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
            probe.finalAddress = QString::fromUtf8(effective);
    } else {
        // An earlier answer of the chain may have set this before the transfer failed.
        probe.contentDisposition.clear();
    }
    curl_easy_cleanup(curl);
    return probe;
}

dl::Manager *NetPlugin::createDownloadManager()
{
    return new dl::Download();
}

bool NetPlugin::verifySignature(const QByteArray &message, const QByteArray &signature,
                                const QByteArray &publicKey)
{
    // libsodium takes bare pointers for key and signature and reads a fixed number of bytes, so
    // both lengths are checked first. sodium_init may be called repeatedly; it returns 1 when
    // already done and is negative only on failure.
    if (publicKey.size() != crypto_sign_PUBLICKEYBYTES || signature.size() != crypto_sign_BYTES ||
        sodium_init() < 0)
        return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(signature.constData()),
                                       reinterpret_cast<const unsigned char *>(message.constData()),
                                       static_cast<unsigned long long>(message.size()),
                                       reinterpret_cast<const unsigned char *>(publicKey.constData())) == 0;
}

namespace {

// Lives on the stack of conditionalGet and is filled by the two callbacks below while the transfer
// runs.
struct ConditionalState
{
    HttpAnswer answer;
    qint64 maxBytes = 0;
    bool capped = false;
};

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
        // 5 and, below, 14 are the lengths of the names with their colon. The quotes of an ETag
        // stay, so the value can go back unchanged in If-None-Match.
        state->answer.etag = line.mid(5).trimmed();
    } else if (lower.startsWith("last-modified:")) {
        state->answer.lastModified = line.mid(14).trimmed();
    }
    return size * count;
}

size_t onConditionalBody(char *data, size_t size, size_t count, void *user)
{
    auto *state = static_cast<ConditionalState *>(user);
    const qint64 length = qint64(size * count);
    // Unlike CurlTransport::write, nothing of the block that goes over is kept, as conditionalGet
    // drops a capped answer altogether. With a limit of 100, 90 stored bytes and a block of 20
    // stop it; a block of 10 still fits.
    if (state->answer.body.size() + length > state->maxBytes) {
        state->capped = true;
        return 0; // stops the transfer
    }
    state->answer.body.append(data, qsizetype(length));
    return size * count;
}

} // namespace

// Sends the validators of an earlier answer, leaving out empty ones. A server whose content is
// unchanged can answer 304, which is returned like any other status. A failed transfer or a body
// over the limit gives a default-constructed answer.
HttpAnswer NetPlugin::conditionalGet(const QByteArray &wire, const HttpClient::Options &options,
                                     const QByteArray &etag, const QByteArray &lastModified)
{
    ConditionalState state;
    state.maxBytes = options.maxBytes;
    initialiseCurl();
    CURL *curl = curl_easy_init();
    if (!curl)
        return {};
    setRequestOptions(curl, wire, options, options.totalTimeoutMs);
    // curl_slist_append copies its text, so the temporaries may go, but the handle only refers to
    // the list: it is freed after the cleanup. Freeing a null list does nothing.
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
    if (curl_easy_perform(curl) == CURLE_OK && !state.capped) {
        answer = state.answer;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
    }
    curl_easy_cleanup(curl);
    curl_slist_free_all(headers);
    return answer;
}

} // namespace launcher
