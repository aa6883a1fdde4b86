#pragma once

// Pure helpers that turn task parameters into what libcurl is given.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dl {

enum class Scheme { Unsupported, Http, Https, Ftp };

// The scheme of an address, case-insensitive; Unsupported for anything else or for no "://".
Scheme schemeOf(std::string_view address);

// The protocols libcurl may use for an address of the scheme, and those a redirect may lead to:
// from https only https, from http http or https, from ftp only ftp. Comma-separated, as
// CURLOPT_PROTOCOLS_STR and CURLOPT_REDIR_PROTOCOLS_STR take them; empty text for Unsupported.
const char *allowedProtocols(Scheme scheme);
const char *redirectProtocols(Scheme scheme);

// "host[:port]" (or "[v6]:port", or with an "http://" prefix) as libcurl's proxy address with the
// port made explicit: port 80 when none is given. Empty when the text is empty or blank.
std::string proxyAddress(std::string_view proxy);

// The referer sent when the task gives none: the source's scheme, host and port followed by "/"
// ("http://host:8080/"), without any user name or password. Empty when it cannot be derived.
std::string derivedReferer(std::string_view source);

// Whether an FTP source is fetched in ASCII type: type 1 is image, type 3 is image for the listed
// extensions ('|'-separated, compared case-insensitively with the end of the address' path) and
// ASCII otherwise, any other type is ASCII.
bool ftpAsciiType(int32_t transferType, std::string_view source, std::string_view imageExtensions);

// The address with any user name and password removed, for messages.
std::string redactedAddress(std::string_view address);

// A stable fingerprint of the source (64-bit FNV-1a in hex), so that the resume state on disk can
// recognise its source without storing credentials that may be part of the address.
std::string sourceFingerprint(std::string_view source);

} // namespace dl
