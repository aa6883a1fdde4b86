/*
 * Fetches whole resources by GET: an address is first turned into its wire form, then handed with
 * the client's options to a transport from the network module. The client owns that transport and
 * reuses it for later requests. One mutex covers both its creation and the transfer, so a second
 * caller waits until the first has its answer. Failures come back as values, which a separate
 * function turns into text for the user.
 */
#include "core/http.h"

#include "core/config.h"
#include "core/netmodule.h"
#include "core/settings.h"

#include <QUrl>

#include <mutex>

namespace launcher {

namespace {

bool isUnreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

bool isReserved(unsigned char c)
{
    // '%' is not in the list, so one that starts no valid escape is itself escaped.
    return QByteArrayView(":/?#[]@!$&'()*+,;=").contains(char(c));
}

bool isHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

void appendEscaped(QByteArray &out, unsigned char c)
{
    static const char digits[] = "0123456789ABCDEF";
    out += '%';
    // High half first: 0xE9 gives the indexes 14 and 9, so "%E9". The byte has to be unsigned, or
    // a non-ASCII one could index below the table.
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
            // On an empty result the authority stays as it was, and its non-ASCII bytes are
            // escaped below.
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
        // "%2F" is copied whole, while the '%' of "50%" or "%zz" falls through and becomes "%25".
        if (c == '%' && i + 2 < bytes.size() && isHex(bytes[i + 1]) && isHex(bytes[i + 2])) {
            out += bytes.mid(i, 3);
            i += 2;
            continue;
        }
        // After a '#' a '?' belongs to the fragment and opens no query: "a?b#c" gives "a?b%23c",
        // but "a#b?c#d" stays as it is.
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
    // Made with the first request: the network module (and libcurl, TLS behind it) is
    // loaded then, so a session that never asks for anything does not pay for it.
    std::unique_ptr<HttpTransport> transport;
};

HttpClient::HttpClient() : HttpClient(Options()) {}

HttpClient::HttpClient(const Options &options) : d(std::make_unique<Private>())
{
    d->options = options;
}

// Defined here because the header knows Private only by name, and unique_ptr needs the whole type
// to delete it.
HttpClient::~HttpClient() = default;

const HttpClient::Options &HttpClient::options() const
{
    return d->options;
}

QByteArray HttpClient::get(const QString &url)
{
    // An empty body may be an empty answer or a failure; fetch() tells them apart.
    return fetch(url).body;
}

HttpResult HttpClient::fetch(const QString &url)
{
    std::lock_guard lock(d->mutex);
    // When no transport can be made the pointer stays null, so the next call tries again.
    if (!d->transport) {
        if (NetModule *module = netModule())
            d->transport.reset(module->createHttpTransport());
    }
    if (!d->transport) {
        HttpResult result;
        result.failure = HttpFailure::NoModule;
        return result;
    }
    return d->transport->get(wireUrl(url), d->options);
}

QString httpFailureText(HttpFailure failure)
{
    switch (failure) {
    case HttpFailure::None:
        return QString();
    case HttpFailure::NoModule:
        return QStringLiteral("网络模块无法加载");
    case HttpFailure::HostNotFound:
        return QStringLiteral("找不到服务器");
    case HttpFailure::Refused:
        return QStringLiteral("服务器拒绝连接");
    case HttpFailure::TimedOut:
        return QStringLiteral("连接超时");
    case HttpFailure::Tls:
        return QStringLiteral("无法建立安全连接（证书不受信任或加密协商失败）");
    case HttpFailure::InsecureRedirect:
        return QStringLiteral("服务器要求跳转到不安全的地址，已拒绝");
    case HttpFailure::Broken:
        return QStringLiteral("连接中断");
    case HttpFailure::Other:
        break;
    }
    return QStringLiteral("网络错误");
}

HttpClient::Options httpOptionsFromConfig(const Config &config)
{
    // A client copies these, so later changes to the configuration do not reach it.
    HttpClient::Options options;
    options.connectTimeoutMs = int(settings::httpConnectTimeoutMs.in(config));
    options.totalTimeoutMs = int(settings::httpTotalTimeoutMs.in(config));
    options.maxBytes = settings::httpMaxBytes.in(config);
    options.caFile = settings::httpCaFile.in(config);
    options.proxy = settings::httpProxy.in(config);
    return options;
}

} // namespace launcher
