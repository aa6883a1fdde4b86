#pragma once

// The catalogue feed: a JSON file of entry records on any static host, and beside it
// (the same address + ".sig") the base64 text of an Ed25519 signature over the feed's
// exact bytes. Nothing in a feed is read before its signature has been checked with
// the configured public key.
//
//   {
//     "sequence": 12,                       // whole number >= 1, grows with every edition
//     "expires": "2026-01-31T00:00:00Z",    // optional, ISO 8601 with its time zone
//     "entries": {
//       "<entry key>": {                    // keyed like [catalogue] in the settings
//         "kind": "download",               // or "page"
//         "url": "https://files.example.org/cy/setup.exe",
//         "sha256": "<64 hex digits>",      // optional
//         "size": 1234567,                  // optional, bytes
//         "version": "1.2.3",               // optional
//         "installer_type": "nullsoft",     // optional, as are the keys below: how the
//         "silent": "/S",                   //   file installs (CatalogueRecord::Install)
//         "scope": "user",
//         "architecture": "x64",
//         "product_code": "...",
//         "display_name": "...",
//         "page": "https://www.example.org/" // the vendor's page
//       }
//     }
//   }
//
// A feed with a member of the wrong type, or any record without kind and url, is
// refused whole. Records of keys the program does not know are left unused, and so
// are members it does not know; an installer type, scope or architecture it does not
// know is a string still, left empty in the record.

#include "catalogue/catalogue.h"
#include "core/http.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonValue>
#include <QString>

namespace launcher {

inline constexpr char kFeedSignatureSuffix[] = ".sig";
// Feeds and signatures are small; anything larger is no feed.
inline constexpr qint64 kFeedMaxBytes = 4 * 1024 * 1024;

struct CatalogueFeed
{
    qint64 sequence = 0;
    QDateTime expires; // invalid: never
    CatalogueFeedRecords records;
};

enum class FeedError {
    None,
    NoKey,        // no usable public key configured
    Unsigned,     // no signature, or none in the expected form
    BadSignature, // tampered, or signed with another key
    Malformed,    // signed, but not a feed this program understands
    Rollback,     // older than (or as old as, yet different from) the feed accepted before
    Expired,      // past its expiry
};

struct FeedCheck
{
    FeedError error = FeedError::Malformed;
    CatalogueFeed feed; // filled whenever the signature holds and the feed could be read
};

// One record of a feed's "entries"; false when it is not in the feed's form.
bool readCatalogueRecord(const QJsonValue &value, CatalogueRecord *record);

// Reads a feed's bytes as they are (no signature check); Malformed when they are no
// feed of this form.
FeedCheck parseCatalogueFeed(const QByteArray &bytes);

// Checks the signature (base64 text, surrounding white space allowed) over the exact
// bytes, then reads them, then refuses a feed whose sequence is lower than
// acceptedSequence (or equal to it while its bytes differ from acceptedBytes) and a
// feed past its expiry at `now`.
FeedCheck checkCatalogueFeed(const QByteArray &bytes, const QByteArray &signatureText,
                             const QByteArray &publicKey, qint64 acceptedSequence,
                             const QByteArray &acceptedBytes, const QDateTime &now);

// The refusal in the user's words.
QString feedErrorText(FeedError error);

// The accepted feed as kept in the user's cache folder, with what the server said
// of it for the next conditional request.
struct FeedCache
{
    QByteArray bytes;
    QByteArray signature;
    QByteArray etag;
    QByteArray lastModified;
};

// "launcher" in the user's cache folder ($XDG_CACHE_HOME, else ~/.cache, on Linux).
QString feedCacheFolder();
// Empty when there is none or it cannot be read.
FeedCache readFeedCache(const QString &folder);
// Written whole or not at all (a new file renamed over the old one).
bool writeFeedCache(const QString &folder, const FeedCache &cache);

struct FeedSettings
{
    QString url;          // empty: no feed is fetched
    QByteArray publicKey; // 32 bytes; anything else accepts no feed
    HttpClient::Options http;
    QString cacheFolder;
};

// The feed settings of the configuration ([catalogue] feed_url, feed_public_key).
FeedSettings feedSettingsFromConfig(const Config &config);

// What a refresh leaves in force.
struct FeedRefresh
{
    bool accepted = false; // a feed is in force (cached or fetched)
    CatalogueFeed feed;
    FeedError refused = FeedError::None; // a feed was offered and refused
    bool fetched = false;                // the server answered (200 or 304)
};

// Blocking: reads the cached feed, then asks the server for a newer one with the
// cached ETag and Last-Modified. A fetched feed is checked against the cached one
// and, once accepted, replaces it in the cache. A refused feed changes nothing.
// Runs on any thread.
FeedRefresh refreshCatalogueFeed(const FeedSettings &settings, const QDateTime &now);

} // namespace launcher
