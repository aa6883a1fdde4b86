/*
 * Decides whether an update may be taken, in three separate steps. checkManifest() verifies the
 * signature over the raw bytes and only then parses them; checkManifestVersion() compares the
 * version it read with the running and the last accepted one; checkDownloadedFile() holds the
 * fetched file against the manifest's size and digest. A caller needs all three, since a manifest
 * that passes the first may still be old or have no version. Two further functions turn the
 * results into status texts.
 */
#include "update/manifest.h"

#include "core/signeddata.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>

namespace launcher {

namespace {

bool knownScheme(const QString &url)
{
    const QString lower = url.trimmed().toLower();
    return lower.startsWith(u"http://") || lower.startsWith(u"https://") || lower.startsWith(u"ftp://");
}

// Reads {"url", "size", "sha256"} from `o` into `package`.
bool readPackage(const QJsonObject &o, UpdatePackage *package)
{
    const QJsonValue url = o.value(u"url");
    const QJsonValue digest = o.value(u"sha256");
    if (!url.isString() || !knownScheme(url.toString()))
        return false;
    // On failure `package` may be left partly filled; checkManifest() then returns without handing
    // it out.
    if (!readWholeNumber(o.value(u"size"), 1, &package->size))
        return false;
    // The form is checked before decoding because QByteArray::fromHex() skips invalid characters
    // instead of failing. 64 digits give the 32 raw bytes that checkDownloadedFile() compares.
    const QByteArray hex = digest.toString().toLatin1();
    if (!digest.isString() || hex.size() != 64 || !isHexText(hex))
        return false;
    package->url = url.toString();
    package->sha256 = QByteArray::fromHex(hex);
    return true;
}

// An optional package member: missing is fine, present it must be complete.
bool readOptionalPackage(const QJsonObject &o, QStringView name, UpdatePackage *package)
{
    const QJsonValue value = o.value(name);
    // Undefined means the member is absent. An explicit null is present but not an object, so it
    // is refused.
    if (value.isUndefined())
        return true;
    return value.isObject() && readPackage(value.toObject(), package);
}

} // namespace

ManifestCheck checkManifest(const QByteArray &manifest, const QByteArray &signatureText,
                            const QByteArray &publicKey)
{
    ManifestCheck result;
    // Every outcome but Valid returns here, before a byte of the manifest is parsed.
    switch (checkEd25519Signature(manifest, signatureText, publicKey)) {
    case SignatureCheck::Valid:
        break;
    case SignatureCheck::NoKey:
        result.error = ManifestError::NoKey;
        return result;
    case SignatureCheck::Unsigned:
        result.error = ManifestError::Unsigned;
        return result;
    case SignatureCheck::BadSignature:
        result.error = ManifestError::BadSignature;
        return result;
    }

    // Set in advance, so that each early return below reports Malformed unless it names another
    // error.
    result.error = ManifestError::Malformed;
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(manifest, &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject())
        return result;
    const QJsonObject o = doc.object();
    const QJsonValue text = o.value(u"text");
    const QJsonValue version = o.value(u"version");
    UpdateManifest m;
    // A missing version passes here and leaves m.version empty; checkManifestVersion() refuses it
    // later as NoVersion.
    if (!version.isUndefined()) {
        if (!version.isString() || !parseVersion(version.toString())) {
            result.error = ManifestError::BadVersion;
            return result;
        }
        m.version = version.toString();
    }
    UpdatePackage program;
    if (!readPackage(o, &program))
        return result;
    m.url = program.url;
    m.size = program.size;
    m.sha256 = program.sha256;
    // Unlike the packages, the text may be null as well as missing; any other type that is not a
    // string refuses the manifest.
    if (text.isString())
        m.text = text.toString();
    else if (!text.isUndefined() && !text.isNull())
        return result;
    if (!readOptionalPackage(o, u"installer", &m.installer) ||
        !readOptionalPackage(o, u"portable", &m.portable))
        return result;
    // The manifest is copied out only now, so a result with an error carries an empty one.
    result.error = ManifestError::None;
    result.manifest = m;
    return result;
}

std::optional<QList<quint32>> parseVersion(const QString &text)
{
    constexpr int MaxParts = 4;
    constexpr int MaxDigits = 9; // fits a quint32 whatever the digits
    if (text.isEmpty())
        return std::nullopt;
    // split() keeps empty parts, so "1..2" and "1.2." reach the isEmpty() test below and are
    // refused.
    const QStringList parts = text.split(u'.');
    if (parts.size() > MaxParts)
        return std::nullopt;
    QList<quint32> numbers;
    for (const QString &part : parts) {
        if (part.isEmpty() || part.size() > MaxDigits)
            return std::nullopt;
        quint32 n = 0;
        for (const QChar c : part) {
            // Only ASCII digits: QChar::isDigit() would take other scripts' digits too.
            if (c < u'0' || c > u'9')
                return std::nullopt;
            // "105" builds up as 1, 10, 105. Nine digits reach at most 999999999, well below the
            // quint32 limit of 4294967295.
            n = n * 10 + quint32(c.unicode() - u'0');
        }
        numbers.append(n);
    }
    return numbers;
}

int compareVersions(const QList<quint32> &a, const QList<quint32> &b)
{
    // Runs to the longer list and reads missing parts as 0: {1, 2} equals {1, 2, 0}. Parts compare
    // as numbers, so 1.10 is newer than 1.9.
    for (qsizetype i = 0; i < qMax(a.size(), b.size()); ++i) {
        const quint32 x = i < a.size() ? a.at(i) : 0;
        const quint32 y = i < b.size() ? b.at(i) : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

ManifestError checkManifestVersion(const QString &manifestVersion, const QString &runningVersion,
                                   const QString &acceptedVersion)
{
    // Tested before parsing, since parseVersion() would refuse an empty text too and the result
    // would be BadVersion.
    if (manifestVersion.isEmpty())
        return ManifestError::NoVersion;
    const std::optional<QList<quint32>> offered = parseVersion(manifestVersion);
    if (!offered)
        return ManifestError::BadVersion;
    // Older than one taken before: an old signed manifest served again.
    if (const std::optional<QList<quint32>> accepted = parseVersion(acceptedVersion);
        accepted && compareVersions(*offered, *accepted) < 0)
        return ManifestError::Replayed;
    // The replay test comes first: with 1.0.3 accepted and 1.0.2 running, an offered 1.0.1 is
    // Replayed, not NotNewer. An offered 1.0.3 passes both tests, so an accepted update can be
    // taken again while the older program still runs. An unreadable accepted version counts as
    // none.
    const std::optional<QList<quint32>> running = parseVersion(runningVersion);
    if (!running)
        return ManifestError::UnknownRunningVersion;
    if (compareVersions(*offered, *running) <= 0)
        return ManifestError::NotNewer;
    return ManifestError::None;
}

QString manifestErrorText(ManifestError error)
{
    switch (error) {
    case ManifestError::None:
        return {};
    case ManifestError::NoKey:
        return QStringLiteral("未配置更新公钥，无法校验更新");
    case ManifestError::Unsigned:
        return QStringLiteral("更新信息未签名，已拒绝");
    case ManifestError::BadSignature:
        return QStringLiteral("更新信息签名无效，已拒绝");
    case ManifestError::Malformed:
        return QStringLiteral("更新信息格式错误，已拒绝");
    case ManifestError::BadVersion:
        return QStringLiteral("更新信息的版本号格式错误，已拒绝");
    case ManifestError::NoVersion:
        return QStringLiteral("更新信息没有版本号，已拒绝");
    // Worded as being up to date, not as a refusal like the other errors.
    case ManifestError::NotNewer:
        return QStringLiteral("已是最新版本");
    case ManifestError::Replayed:
        return QStringLiteral("更新信息比已采用的版本旧，已拒绝");
    case ManifestError::UnknownRunningVersion:
        return QStringLiteral("无法确定当前程序的版本，已拒绝更新");
    }
    return {};
}

FileCheck checkDownloadedFile(const QString &path, qint64 expectedSize, qint64 reportedSize,
                              const QByteArray &expectedSha256)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return FileCheck::Missing;
    const qint64 size = file.size();
    // The cheap size test spares hashing a file that is already wrong. A negative reportedSize
    // means the server gave none and skips the second comparison.
    if (size != expectedSize || (reportedSize >= 0 && size != reportedSize))
        return FileCheck::SizeMismatch;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Hashes from the handle already open; a read error part way is reported as Missing too.
    if (!hash.addData(&file))
        return FileCheck::Missing;
    // Both sides are raw bytes; a digest in hex text would never match.
    if (hash.result() != expectedSha256)
        return FileCheck::DigestMismatch;
    return FileCheck::Ok;
}

QString fileCheckText(FileCheck check)
{
    switch (check) {
    case FileCheck::Ok:
        return {};
    case FileCheck::Missing:
        return QStringLiteral("找不到下载的文件，程序未更新");
    case FileCheck::SizeMismatch:
        return QStringLiteral("下载的文件大小不符，程序未更新");
    case FileCheck::DigestMismatch:
        return QStringLiteral("下载的文件校验失败，程序未更新");
    }
    return {};
}

} // namespace launcher
