/*
 * Turns an address and a Policy into options on a libcurl easy handle. applyPolicy() drives this:
 * schemeOf() classifies the address, fetches() decides whether the purpose takes it, and only then
 * are options set, with allowedProtocols(), proxyAddress() and caFileFor() supplying values. It
 * does not call initialiseCurl(), whose once flag is the only state kept here, so callers run that
 * before they create a handle. isTlsFailure() comes in after a transfer, to sort its result code.
 */
#include "download/netpolicy.h"

#include "download/asciitext.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <mutex>

namespace net {

using asciitext::lower;
using asciitext::trimmed;

Scheme schemeOf(std::string_view address)
{
    address = trimmed(address);
    const auto sep = address.find("://");
    // An address such as "://host" has a separator but no scheme name, so it is refused like one
    // without any separator.
    if (sep == std::string_view::npos || sep == 0)
        return Scheme::Unsupported;
    const auto scheme = lower(address.substr(0, sep));
    if (scheme == "http")
        return Scheme::Http;
    if (scheme == "https")
        return Scheme::Https;
    if (scheme == "ftp")
        return Scheme::Ftp;
    return Scheme::Unsupported;
}

bool fetches(Purpose purpose, Scheme scheme)
{
    switch (scheme) {
    case Scheme::Http:
    case Scheme::Https:
        return true;
    case Scheme::Ftp:
        return purpose == Purpose::Download;
    case Scheme::Unsupported:
        break;
    }
    return false;
}

const char *allowedProtocols(Scheme scheme)
{
    switch (scheme) {
    case Scheme::Http:
        return "http,https";
    case Scheme::Https:
        return "https";
    case Scheme::Ftp:
        return "ftp";
    case Scheme::Unsupported:
        break;
    }
    return "";
}

std::string proxyAddress(std::string_view proxy)
{
    auto text = trimmed(proxy);
    if (text.empty())
        return {};
    std::string scheme = "http";
    if (const auto sep = text.find("://"); sep != std::string_view::npos) {
        scheme = lower(text.substr(0, sep));
        text = text.substr(sep + 3);
    }
    // Anything after the host and port (a trailing "/") means nothing for a proxy.
    text = text.substr(0, text.find('/'));
    // The last '@' is taken, so an '@' inside a password stays with the login: "u:p@w@host" splits
    // into "u:p@w@" and "host". The login part keeps its final '@', and is empty when there is
    // none, so joining the pieces needs no special case.
    const auto at = text.rfind('@');
    const auto hostPort = at == std::string_view::npos ? text : text.substr(at + 1);
    const auto user = text.substr(0, text.size() - hostPort.size());
    bool hasPort = false;
    // The colons inside an IPv6 literal are no port separator; only one right after ']' is.
    // "[::1]" therefore gets ":80" added, while "[::1]:3128" stays as it is.
    if (!hostPort.empty() && hostPort.front() == '[') {
        const auto close = hostPort.find(']');
        hasPort =
            close != std::string_view::npos && close + 1 < hostPort.size() && hostPort[close + 1] == ':';
    } else {
        hasPort = hostPort.find(':') != std::string_view::npos;
    }
    std::string out = scheme + "://" + std::string(user) + std::string(hostPort);
    // Left without a port, libcurl would ask an HTTP proxy on 1080.
    if (!hasPort)
        out += ":80";
    return out;
}

std::string caFileFor(const Policy &policy)
{
    if (!policy.caFile.empty())
        return policy.caFile;
    // A variable that is set but empty counts as not set.
    if (const char *file = std::getenv("SSL_CERT_FILE"); file && *file)
        return file;
    return {};
}

bool isTlsFailure(CURLcode code)
{
    switch (code) {
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    // An unreadable CA file is counted here too, so it is reported as a TLS failure.
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_USE_SSL_FAILED:
        return true;
    default:
        return false;
    }
}

void initialiseCurl()
{
    static std::once_flag once;
    // Threads arriving during the first call wait until it has finished, so none goes on with
    // libcurl half set up.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool applyPolicy(CURL *easy, const std::string &address, const Policy &policy, Purpose purpose)
{
    const Scheme scheme = schemeOf(address);
    // This test stands before the first option, so a refused address leaves the handle as it was.
    if (!easy || !fetches(purpose, scheme))
        return false;
    // libcurl copies every text it is given.
    curl_easy_setopt(easy, CURLOPT_URL, address.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, allowedProtocols(scheme));
    // libcurl's own default for redirects is wider than one scheme, so the list is given for them
    // as well.
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, allowedProtocols(scheme));
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
    // An empty text keeps the environment's proxy variables out as well: none means direct.
    const std::string proxy = proxyAddress(policy.proxy);
    curl_easy_setopt(easy, CURLOPT_PROXY, proxy.c_str());
    // Likewise a given proxy is used for every host, whatever NO_PROXY says.
    if (!proxy.empty())
        curl_easy_setopt(easy, CURLOPT_NOPROXY, "");
    // With no file the option is left alone, which keeps libcurl's default store. A value from
    // earlier use would survive here, hence the need for a new or reset handle.
    if (const std::string ca = caFileFor(policy); !ca.empty())
        curl_easy_setopt(easy, CURLOPT_CAINFO, ca.c_str());
    curl_easy_setopt(easy, CURLOPT_USERAGENT, kUserAgent);
    if (policy.connectTimeoutMs > 0)
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, policy.connectTimeoutMs);
    // Without this libcurl may use SIGALRM to time out name look-ups, which does not work in a
    // program with several threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    return true;
}

} // namespace net
