/*
 * Downloads resources over HTTP with one reusable libcurl handle per client. get takes the
 * client's mutex, creates the handle if there is none yet, sets the options afresh and lets
 * Private::write collect the body up to the size limit. wireUrl first turns the address into plain
 * bytes that a request can carry. The body buffer and the capped flag are shared by get and write
 * and describe one transfer at a time, which is why the mutex is held throughout.
 */
#include "platform/http.h"

#include "platform/config.h"

#include <QUrl>

#include <curl/curl.h>

#include <mutex>

namespace launcher {

namespace {

// The ranges are spelled out so that the locale has no say; bytes from 0x80 up fail the test and
// end up escaped.
bool isUnreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

bool isReserved(unsigned char c)
{
    return QByteArrayView(":/?#[]@!$&'()*+,;=").contains(char(c));
}

bool isHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// The byte must be unsigned for the shift to give a valid index: 0xE9 splits into 14 and 9 and
// becomes "%E9".
void appendEscaped(QByteArray &out, unsigned char c)
{
    static const char digits[] = "0123456789ABCDEF";
    out += '%';
    out += digits[c >> 4];
    out += digits[c & 0xF];
}

} // namespace

QByteArray wireUrl(const QString &url)
{
    QString text = url;
    // A host with non-ASCII letters goes on the wire in its ACE form (xn--...).
    const qsizetype schemeEnd = text.indexOf(u"://");
    if (schemeEnd > 0) {
        const qsizetype start = schemeEnd + 3;
        qsizetype end = start;
        while (end < text.size() && text[end] != u'/' && text[end] != u'?' && text[end] != u'#')
            ++end;
        const QString authority = text.mid(start, end - start);
        bool ascii = true;
        for (QChar c : authority)
            ascii = ascii && c.unicode() < 0x80;
        if (!ascii) {
            // If the conversion yields nothing, the text stays as it is and its non-ASCII bytes
            // are escaped below.
            const QByteArray ace = QUrl::toAce(authority);
            if (!ace.isEmpty())
                text.replace(start, end - start, QString::fromLatin1(ace));
        }
    }

    const QByteArray bytes = text.toUtf8();
    QByteArray out;
    out.reserve(bytes.size() + bytes.size() / 4);
    bool inQuery = false;
    bool inFragment = false;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        // A complete escape is copied whole, so "%2F" is not escaped twice. Any other '%' falls
        // through to the escaping at the end: "%zz" becomes "%25zz".
        if (c == '%' && i + 2 < bytes.size() && isHex(bytes[i + 1]) && isHex(bytes[i + 2])) {
            out += bytes.mid(i, 3);
            i += 2;
            continue;
        }
        // A '?' after the fragment has begun is ordinary text; counting it as a query would escape
        // a later '#'.
        if (c == '?' && !inFragment)
            inQuery = true;
        if (c == '#') {
            // Text glued onto a query may hold '#': it belongs to the query.
            if (inQuery) {
                appendEscaped(out, c);
                continue;
            }
            inFragment = true;
        }
        if (isUnreserved(c) || isReserved(c))
            out += char(c);
        else
            appendEscaped(out, c);
    }
    return out;
}

struct HttpClient::Private
{
    Options options;
    std::mutex mutex;
    CURL *curl = nullptr;
    QByteArray body;
    bool capped = false;

    static size_t write(char *data, size_t size, size_t count, void *user)
    {
        auto *self = static_cast<Private *>(user);
        const qint64 length = qint64(size * count);
        const qint64 room = self->options.maxBytes - self->body.size();
        // With maxBytes 100 and 90 bytes held, a block of 16 adds 10 and ends the transfer. A body
        // of exactly maxBytes is not capped.
        if (length > room) {
            self->body.append(data, qsizetype(qMax<qint64>(room, 0)));
            self->capped = true;
            return 0; // stops the transfer
        }
        self->body.append(data, qsizetype(length));
        return size * count;
    }
};

// The guard makes repeated calls, also from several threads, run the global set-up once.
void initialiseHttpLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

HttpClient::HttpClient() : HttpClient(Options()) {}

HttpClient::HttpClient(const Options &options) : d(std::make_unique<Private>())
{
    d->options = options;
}

// The mutex is not taken here, so no get may still be running on this client.
HttpClient::~HttpClient()
{
    if (d->curl)
        curl_easy_cleanup(d->curl);
}

const HttpClient::Options &HttpClient::options() const
{
    return d->options;
}

QByteArray HttpClient::get(const QString &url)
{
    std::lock_guard lock(d->mutex);
    // The handle (and the TLS library behind it) comes with the first request, so a
    // session that never asks for anything does not pay for it at start.
    if (!d->curl) {
        initialiseHttpLibrary();
        d->curl = curl_easy_init();
    }
    if (!d->curl)
        return QByteArray();
    CURL *curl = d->curl;
    // Options go back to their defaults, the open connection stays.
    curl_easy_reset(curl);

    const QByteArray wire = wireUrl(url);
    const QByteArray caFile = d->options.caFile.toLocal8Bit();
    const QByteArray proxy = d->options.proxy.toUtf8();
    curl_easy_setopt(curl, CURLOPT_URL, wire.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Without this limit a redirect could lead to other protocols that libcurl supports.
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // At least 1 ms, because libcurl reads 0 as its own default for connecting and as no limit at
    // all for the whole transfer.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(qMax(d->options.connectTimeoutMs, 1)));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(qMax(d->options.totalTimeoutMs, 1)));
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "Mozilla/5.0 (compatible; launcher)");
    if (!caFile.isEmpty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.constData());
    if (!proxy.isEmpty())
        curl_easy_setopt(curl, CURLOPT_PROXY, proxy.constData());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Private::write);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, d.get());

    d->body.clear();
    d->capped = false;
    const CURLcode result = curl_easy_perform(curl);
    QByteArray body;
    // The swap hands the body to the caller and leaves the client's buffer empty, so a large
    // response is not kept until the next call.
    body.swap(d->body);
    // Stopping in write makes libcurl report a write error. capped tells that intended stop from a
    // real failure, whose partial body is dropped.
    if (result == CURLE_OK || (result == CURLE_WRITE_ERROR && d->capped))
        return body;
    return QByteArray();
}

// The numbers already in options serve as the fallbacks, so the defaults are kept in one place,
// the Options struct.
HttpClient::Options httpOptionsFromConfig(const Config &config)
{
    HttpClient::Options options;
    options.connectTimeoutMs = int(config.integer(u"http.connect_timeout_ms", options.connectTimeoutMs));
    options.totalTimeoutMs = int(config.integer(u"http.total_timeout_ms", options.totalTimeoutMs));
    options.maxBytes = config.integer(u"http.max_bytes", options.maxBytes);
    options.caFile = config.string(u"http.ca_file");
    options.proxy = config.string(u"http.proxy");
    return options;
}

} // namespace launcher
