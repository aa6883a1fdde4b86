#include "catalogue/probe.h"

#include <curl/curl.h>

#include <QFile>

namespace launcher {

namespace {

size_t onHeader(char *data, size_t size, size_t count, void *user)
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

AddressProbe probeAddress(const QString &address, const HttpClient::Options &options)
{
    AddressProbe probe;
    initialiseHttpLibrary();
    CURL *curl = curl_easy_init();
    if (!curl)
        return probe;
    const QByteArray wire = wireUrl(address);
    const QByteArray caFile = QFile::encodeName(options.caFile);
    const QByteArray proxy = options.proxy.toUtf8();
    curl_easy_setopt(curl, CURLOPT_URL, wire.constData());
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(qMax(options.connectTimeoutMs, 1)));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(qMax(options.connectTimeoutMs, 1)));
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "Mozilla/5.0 (compatible; launcher)");
    if (!caFile.isEmpty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.constData());
    if (!proxy.isEmpty())
        curl_easy_setopt(curl, CURLOPT_PROXY, proxy.constData());
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &onHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &probe);
    if (curl_easy_perform(curl) == CURLE_OK) {
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &probe.status);
        char *effective = nullptr;
        if (curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
            probe.finalAddress = QString::fromUtf8(effective);
    } else {
        probe.contentDisposition.clear();
    }
    curl_easy_cleanup(curl);
    return probe;
}

} // namespace launcher
