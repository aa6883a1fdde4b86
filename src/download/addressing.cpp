/*
 * Cuts addresses into scheme, authority and rest, and builds the referer, the FTP type choice and
 * the message form from those pieces. The fingerprint skips the cutting and hashes the source as
 * given.
 */
#include "download/addressing.h"

#include "download/asciitext.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace dl {

namespace {

using asciitext::lower;
using asciitext::trimmed;

// The pieces are views into the caller's address, so they must not outlive it.
struct AddressPieces
{
    std::string_view scheme;    // without "://"
    std::string_view authority; // user:password@host:port
    std::string_view rest;      // path, query and fragment, from the first '/', '?' or '#'
};

std::optional<AddressPieces> split(std::string_view address)
{
    const auto sep = address.find("://");
    if (sep == std::string_view::npos || sep == 0)
        return std::nullopt;
    AddressPieces p;
    p.scheme = address.substr(0, sep);
    const auto afterScheme = address.substr(sep + 3);
    const auto end = afterScheme.find_first_of("/?#");
    p.authority = afterScheme.substr(0, end);
    p.rest = end == std::string_view::npos ? std::string_view() : afterScheme.substr(end);
    return p;
}

// host[:port] part of an authority, without user information.
std::string_view hostPort(std::string_view authority)
{
    // The last '@' counts, so a password holding one is dropped whole: "u:p@x@host:21" leaves
    // "host:21".
    const auto at = authority.rfind('@');
    return at == std::string_view::npos ? authority : authority.substr(at + 1);
}

} // namespace

std::string derivedReferer(std::string_view source)
{
    const auto parts = split(trimmed(source));
    if (!parts)
        return {};
    const auto hp = hostPort(parts->authority);
    if (hp.empty())
        return {};
    // Only the scheme is lowered; host and port keep their spelling.
    return lower(parts->scheme) + "://" + std::string(hp) + "/";
}

bool ftpAsciiType(int32_t transferType, std::string_view source, std::string_view imageExtensions)
{
    if (transferType == 1)
        return false;
    if (transferType != 3)
        return true;
    // Stays empty when the source has no scheme, so no extension matches and the answer is ASCII.
    std::string path;
    if (const auto parts = split(trimmed(source)))
        path = lower(parts->rest.substr(0, parts->rest.find_first_of("?#")));
    const auto lowerList = lower(imageExtensions);
    std::string_view list = lowerList;
    while (!list.empty()) {
        const auto bar = list.find('|');
        const auto ext = trimmed(list.substr(0, bar));
        // A plain suffix test on lowered text: "/a.ZIP?x=1" becomes "/a.zip" and matches ".zip". A
        // dot is required only if the list entry has one, and empty entries are skipped since they
        // would match every path.
        if (!ext.empty() && path.size() >= ext.size() &&
            path.compare(path.size() - ext.size(), ext.size(), ext) == 0)
            return false;
        if (bar == std::string_view::npos)
            break;
        list.remove_prefix(bar + 1);
    }
    return true;
}

std::string redactedAddress(std::string_view address)
{
    const auto parts = split(address);
    if (!parts)
        return std::string(address);
    return std::string(parts->scheme) + "://" + std::string(hostPort(parts->authority)) +
           std::string(parts->rest);
}

std::string sourceFingerprint(std::string_view source)
{
    uint64_t hash = 14695981039346656037ull;
    // Unsigned bytes keep values above 127 from being sign-extended into the upper hash bits.
    for (unsigned char c : source) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    // Sixteen zero-padded hex digits and the terminator, so the length is constant.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

} // namespace dl
