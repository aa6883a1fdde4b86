#pragma once

// Pure helpers that turn task parameters into what libcurl is given. What every request may do
// (protocols, proxy, CA file) is the program's network policy: platform/netpolicy.h.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dl {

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
