#pragma once

// What every request of the program may do, whoever makes it: the HTTP reads of the network
// module (pictures, the update manifest and its signature, the catalogue feed, the address probe
// of a download) and the download component (the update, catalogue downloads, launcher-get).
// Each of them sets up its libcurl handles through applyPolicy() and sets nothing here again.
//
// The rules:
// - Protocols: an http:// address may use http and https, an https:// address only https (a
//   redirect never leaves TLS), an ftp:// address only ftp (a web address is never redirected to
//   FTP). HTTP reads take http:// and https:// addresses only; downloads take ftp:// as well.
// - Redirects are followed, at most kMaxRedirects of them.
// - Proxy: the one of the settings ([http] proxy, or a download's own) for every host, whatever
//   NO_PROXY says; without one, none. The environment's proxy variables (http_proxy, https_proxy,
//   ALL_PROXY, NO_PROXY) are never used, so a download and the query of its name cannot take
//   different ways. A proxy given without a port is asked on port 80.
// - CA file: the one of the settings ([http] ca_file); else the file named by SSL_CERT_FILE,
//   the convention of OpenSSL-based programs (launcher-get has no setting of its own); else the
//   system's store. A file that cannot be read fails every https request: there is no fall-back.
// - User agent: kUserAgent, the same for every request.
// - Connect time-out: the caller's own (a setting); 0 leaves libcurl's. The time-outs after the
//   connect differ by purpose and stay with each caller: a whole answer's for a read, the wait
//   for the next data for a download.
// - No signals: requests run on threads of their own.
//
// Plain C++ on libcurl, no Qt: the download component (and so launcher-get) and the network
// module both link it; the program itself reaches it only through the network module.

#include <curl/curl.h>

#include <string>
#include <string_view>

namespace net {

enum class Scheme { Unsupported, Http, Https, Ftp };

// What a request is for: a read takes web addresses only, a download FTP addresses as well.
enum class Purpose { Read, Download };

inline constexpr char kUserAgent[] = "Mozilla/5.0 (compatible; launcher)";
inline constexpr long kMaxRedirects = 10;

// The settings a request is made under; the rules above decide what they mean.
struct Policy
{
    std::string proxy;         // as given ("host[:port]", with or without "http://"); empty: none
    std::string caFile;        // PEM file in the system's encoding; empty: SSL_CERT_FILE, else the store
    long connectTimeoutMs = 0; // > 0: the longest wait for a connection; 0: libcurl's own
};

// The scheme of an address, case-insensitive; Unsupported for anything else or for no "://".
Scheme schemeOf(std::string_view address);

// Whether a request for `purpose` fetches addresses of `scheme` at all.
bool fetches(Purpose purpose, Scheme scheme);

// The protocols libcurl may use for an address of the scheme, the first request and every
// redirect alike; comma-separated as CURLOPT_PROTOCOLS_STR takes them; "" for Unsupported.
const char *allowedProtocols(Scheme scheme);

// A proxy text as libcurl's proxy address with the port made explicit ("host" gives
// "http://host:80"); "" when the text is empty or blank.
std::string proxyAddress(std::string_view proxy);

// The CA file an https request trusts under `policy`; "" for the system's store.
std::string caFileFor(const Policy &policy);

// Whether a libcurl error means the TLS connection failed (the server's certificate not
// trusted, or no TLS could be agreed): the HTTP reads and the downloads tell the user alike.
bool isTlsFailure(CURLcode code);

// libcurl's process-wide set-up, once, before the first handle (any thread).
void initialiseCurl();

// Sets `address` and every rule above on an easy handle that is new or just reset. Returns false,
// setting nothing, for an address that a request for `purpose` does not fetch.
bool applyPolicy(CURL *easy, const std::string &address, const Policy &policy, Purpose purpose);

} // namespace net
