/*
 * Turns a signed JSON feed into catalogue records and keeps the last accepted one on disk.
 * refreshCatalogueFeed drives the rest: it reads the cache, runs the cached bytes through
 * checkCatalogueFeed, asks the server for a newer edition and runs that through the same check.
 * The order inside the check matters: signature first, then parsing, then sequence and expiry. The
 * cached feed supplies the sequence and bytes a fetched one is measured against, so the cache is
 * both a fallback and the guard against older editions. Functions here share no mutable state;
 * everything passes through arguments and results.
 */
#include "catalogue/feed.h"

#include "core/config.h"
#include "core/netmodule.h"
#include "core/settings.h"
#include "core/signeddata.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QSaveFile>
#include <QStandardPaths>

namespace launcher {

namespace {

const QString CacheFileName = QStringLiteral("catalogue-feed.json");

bool knownScheme(const QString &url, bool download)
{
    const QString lower = url.trimmed().toLower();
    return lower.startsWith(u"https://") || lower.startsWith(u"http://") ||
           (download && lower.startsWith(u"ftp://"));
}

} // namespace

// On false the record may be partly filled, because members are stored as they are read;
// parseCatalogueFeed passes a fresh record each time and drops it on failure.
bool readCatalogueRecord(const QJsonValue &value, CatalogueRecord *record)
{
    if (!value.isObject())
        return false;
    const QJsonObject o = value.toObject();
    const QJsonValue kind = o.value(u"kind");
    if (kind == QJsonValue(QStringLiteral("download")))
        record->kind = EntryKind::Download;
    else if (kind == QJsonValue(QStringLiteral("page")))
        record->kind = EntryKind::Page;
    else
        return false;
    const QJsonValue url = o.value(u"url");
    if (!url.isString() || !knownScheme(url.toString(), record->kind == EntryKind::Download))
        return false;
    record->address = url.toString().trimmed();
    record->from = CatalogueRecord::Sources::all(RecordSource::Feed);
    // An absent checksum is fine, but one that is present must be usable: a number or null becomes
    // an empty string here and fails the same test as text that normalisedSha256 returns empty. A
    // broken promise thus refuses the record instead of passing as no promise.
    if (const QJsonValue sha = o.value(u"sha256"); !sha.isUndefined()) {
        record->sha256 = sha.isString() ? normalisedSha256(sha.toString()) : QString();
        if (record->sha256.isEmpty())
            return false;
    }
    if (const QJsonValue size = o.value(u"size"); !size.isUndefined()) {
        if (!readWholeNumber(size, 0, &record->size))
            return false;
    }
    if (const QJsonValue version = o.value(u"version"); !version.isUndefined()) {
        if (!version.isString())
            return false;
        record->version = version.toString();
    }
    for (const QStringView key : installKeys()) {
        const QJsonValue member = o.value(key);
        if (member.isUndefined())
            continue;
        if (!member.isString())
            return false;
        // Only a member of the wrong type refuses the record; what installValue makes of the text
        // is not checked here.
        installValue(key, member.toString(), &record->install);
    }
    if (const QJsonValue page = o.value(u"page"); !page.isUndefined()) {
        if (!page.isString())
            return false;
        record->page = vendorPage(page.toString());
    }
    return true;
}

FeedCheck parseCatalogueFeed(const QByteArray &bytes)
{
    FeedCheck result;
    // Malformed stands until the last lines, so each early return reports it with an empty feed;
    // records gathered before a bad one stay in the local feed and are lost with it.
    result.error = FeedError::Malformed;
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject())
        return result;
    const QJsonObject o = doc.object();
    CatalogueFeed feed;
    if (!readWholeNumber(o.value(u"sequence"), 1, &feed.sequence))
        return result;
    if (const QJsonValue expires = o.value(u"expires"); !expires.isUndefined()) {
        if (!expires.isString())
            return result;
        // "2026-01-31T00:00:00Z" parses as UTC and is kept; the same text without the Z parses as
        // local time and is refused below.
        feed.expires = QDateTime::fromString(expires.toString(), Qt::ISODate);
        // Only a moment with its time zone is one moment everywhere.
        if (!feed.expires.isValid() || feed.expires.timeSpec() == Qt::LocalTime)
            return result;
    }
    const QJsonValue entries = o.value(u"entries");
    if (!entries.isObject())
        return result;
    const QJsonObject records = entries.toObject();
    for (auto it = records.constBegin(); it != records.constEnd(); ++it) {
        CatalogueRecord record;
        if (!readCatalogueRecord(it.value(), &record))
            return result;
        feed.records.insert(it.key(), record);
    }
    result.error = FeedError::None;
    result.feed = feed;
    return result;
}

FeedCheck checkCatalogueFeed(const QByteArray &bytes, const QByteArray &signatureText,
                             const QByteArray &publicKey, qint64 acceptedSequence,
                             const QByteArray &acceptedBytes, const QDateTime &now)
{
    FeedCheck result;
    switch (checkEd25519Signature(bytes, signatureText, publicKey)) {
    case SignatureCheck::Valid:
        break;
    case SignatureCheck::NoKey:
        result.error = FeedError::NoKey;
        return result;
    case SignatureCheck::Unsigned:
        result.error = FeedError::Unsigned;
        return result;
    case SignatureCheck::BadSignature:
        result.error = FeedError::BadSignature;
        return result;
    }
    // This replaces the whole result, and the feed stays in it even when the checks below set an
    // error. refreshCatalogueFeed needs that to read the sequence of an expired feed.
    result = parseCatalogueFeed(bytes);
    if (result.error != FeedError::None)
        return result;
    // With sequence 12 accepted, 11 is refused, 13 goes on, and 12 goes on only with identical
    // bytes, so one number cannot stand for two editions. Rollback is tested before expiry and
    // hides it. A feed whose expiry equals now has already expired.
    if (result.feed.sequence < acceptedSequence ||
        (result.feed.sequence == acceptedSequence && bytes != acceptedBytes))
        result.error = FeedError::Rollback;
    else if (result.feed.expires.isValid() && result.feed.expires <= now)
        result.error = FeedError::Expired;
    return result;
}

QString feedErrorText(FeedError error)
{
    switch (error) {
    case FeedError::None:
        return {};
    case FeedError::NoKey:
        return QStringLiteral("未配置软件目录的公钥，无法校验软件目录更新");
    case FeedError::Unsigned:
        return QStringLiteral("软件目录更新未签名，已拒绝");
    case FeedError::BadSignature:
        return QStringLiteral("软件目录更新签名无效，已拒绝");
    case FeedError::Malformed:
        return QStringLiteral("软件目录更新格式错误，已拒绝");
    case FeedError::Rollback:
        return QStringLiteral("软件目录更新比已采用的旧，已拒绝");
    case FeedError::Expired:
        return QStringLiteral("软件目录更新已过期，已拒绝");
    }
    // Reached only by a value outside the enumeration; with no default label, the compiler can
    // warn about an enumerator the switch lacks.
    return {};
}

QString feedCacheFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation))
        .filePath(QStringLiteral("launcher"));
}

FeedCache readFeedCache(const QString &folder)
{
    QFile file(QDir(folder).filePath(CacheFileName));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Base64 grows the feed by a third, so a full 4 MiB feed takes about 5.3 MiB and fits the 8
    // MiB plus 64 KiB read here. Broken or cut-off JSON gives an empty object, and so a cache with
    // empty fields.
    const QJsonObject o = QJsonDocument::fromJson(file.read(2 * kFeedMaxBytes + 65536)).object();
    FeedCache cache;
    cache.bytes = strictBase64(o.value(u"feed").toString().toLatin1());
    cache.signature = o.value(u"signature").toString().toLatin1();
    cache.etag = o.value(u"etag").toString().toLatin1();
    cache.lastModified = o.value(u"last_modified").toString().toLatin1();
    return cache;
}

bool writeFeedCache(const QString &folder, const FeedCache &cache)
{
    if (!QDir().mkpath(folder))
        return false;
    QJsonObject o;
    // Base64 keeps the feed byte for byte, which the signature and the equal-sequence comparison
    // both depend on.
    o.insert(u"feed", QString::fromLatin1(cache.bytes.toBase64()));
    o.insert(u"signature", QString::fromLatin1(cache.signature));
    o.insert(u"etag", QString::fromLatin1(cache.etag));
    o.insert(u"last_modified", QString::fromLatin1(cache.lastModified));
    QSaveFile file(QDir(folder).filePath(CacheFileName));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QJsonDocument(o).toJson(QJsonDocument::Compact));
    // QSaveFile remembers a failed write, so commit reports it too and leaves the old file in
    // place.
    return file.commit();
}

FeedSettings feedSettingsFromConfig(const Config &config)
{
    FeedSettings settings;
    settings.url = settings::catalogueFeedUrl.in(config).trimmed();
    settings.publicKey = decodeEd25519PublicKey(settings::catalogueFeedPublicKey.in(config));
    settings.http = httpOptionsFromConfig(config);
    // Both requests of a refresh use these options, so the limit holds for the signature as well
    // as the feed.
    settings.http.maxBytes = kFeedMaxBytes;
    settings.cacheFolder = feedCacheFolder();
    return settings;
}

FeedRefresh refreshCatalogueFeed(const FeedSettings &settings, const QDateTime &now)
{
    FeedRefresh result;
    // Without an address even a cached feed is not put in force.
    if (settings.url.isEmpty())
        return result;
    FeedCache cache = readFeedCache(settings.cacheFolder);
    // The cached feed is checked again: the key may have changed, the feed expired.
    qint64 acceptedSequence = 0;
    QByteArray acceptedBytes;
    if (!cache.bytes.isEmpty()) {
        // Sequence 0 and empty bytes switch the rollback test off, since a parsed feed has at
        // least sequence 1.
        const FeedCheck cached =
            checkCatalogueFeed(cache.bytes, cache.signature, settings.publicKey, 0, {}, now);
        // After any other error acceptedSequence stays 0, so once the key has changed, a feed
        // signed with the new one may start again at 1.
        if (cached.error == FeedError::None || cached.error == FeedError::Expired) {
            // An expired feed no longer applies, but nothing older may follow it.
            acceptedSequence = cached.feed.sequence;
            acceptedBytes = cache.bytes;
        }
        if (cached.error == FeedError::None) {
            result.accepted = true;
            result.feed = cached.feed;
        } else {
            result.refused = cached.error;
        }
    }
    NetModule *module = netModule();
    if (!module)
        return result;
    // The validators are sent only when the cached bytes passed as current or expired. Otherwise a
    // 304 would confirm bytes that cannot be used, where a full answer is needed.
    const bool conditional = !acceptedBytes.isEmpty();
    const HttpAnswer answer =
        module->conditionalGet(wireUrl(settings.url), settings.http, conditional ? cache.etag : QByteArray(),
                               conditional ? cache.lastModified : QByteArray());
    // The result keeps what the cache check found: an unchanged feed that has expired stays
    // refused as Expired. A 304 to an unconditional request falls through and counts as no answer.
    if (answer.status == 304 && conditional) {
        result.fetched = true;
        return result;
    }
    if (answer.status != 200) {
        qInfo("catalogue feed: no answer from %s (HTTP %ld)", qPrintable(settings.url), answer.status);
        return result;
    }
    result.fetched = true;
    const HttpAnswer signature = module->conditionalGet(
        wireUrl(settings.url + QLatin1String(kFeedSignatureSuffix)), settings.http, {}, {});
    // Any status but 200 for the signature passes an empty text, so an error page is never taken
    // for a signature.
    const FeedCheck check =
        checkCatalogueFeed(answer.body, signature.status == 200 ? signature.body : QByteArray(),
                           settings.publicKey, acceptedSequence, acceptedBytes, now);
    if (check.error != FeedError::None) {
        qWarning("catalogue feed from %s refused: %s", qPrintable(settings.url),
                 qPrintable(feedErrorText(check.error)));
        // accepted and feed keep their values from the cache, so a result can hold a feed in force
        // and a refusal at once.
        result.refused = check.error;
        return result;
    }
    result.accepted = true;
    result.feed = check.feed;
    // Clears a refusal left by the cached feed, such as Expired, now that a newer one has replaced
    // it.
    result.refused = FeedError::None;
    FeedCache accepted{answer.body, signature.body.trimmed(), answer.etag, answer.lastModified};
    // A failed write does not undo the acceptance: the feed applies now, but the next refresh
    // compares against whatever the cache still holds.
    if (!writeFeedCache(settings.cacheFolder, accepted))
        qWarning("catalogue feed: cannot keep it in %s", qPrintable(settings.cacheFolder));
    return result;
}

} // namespace launcher
