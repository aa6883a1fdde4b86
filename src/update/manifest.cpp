#include "update/manifest.h"

#include "platform/netmodule.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace launcher {

namespace {

bool isHexText(const QByteArray &text)
{
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    }
    return true;
}

QByteArray strictBase64(const QByteArray &text)
{
    const auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return {};
    return decoded.decoded;
}

bool knownScheme(const QString &url)
{
    const QString lower = url.trimmed().toLower();
    return lower.startsWith(u"http://") || lower.startsWith(u"https://") || lower.startsWith(u"ftp://");
}

// JSON numbers are doubles: sizes are whole numbers up to 2^53.
bool readSize(const QJsonValue &value, qint64 *size)
{
    if (!value.isDouble())
        return false;
    const double d = value.toDouble();
    constexpr double kLargest = 9007199254740992.0;
    if (!(d >= 1.0 && d <= kLargest) || d != static_cast<double>(static_cast<qint64>(d)))
        return false;
    *size = static_cast<qint64>(d);
    return true;
}

} // namespace

QByteArray decodePublicKey(const QString &text)
{
    const QByteArray t = text.trimmed().toLatin1();
    QByteArray key;
    if (t.size() == 2 * Ed25519PublicKeyBytes && isHexText(t))
        key = QByteArray::fromHex(t);
    else
        key = strictBase64(t);
    if (key.size() != Ed25519PublicKeyBytes)
        return {};
    return key;
}

ManifestCheck checkManifest(const QByteArray &manifest, const QByteArray &signatureText,
                            const QByteArray &publicKey)
{
    ManifestCheck result;
    if (publicKey.size() != Ed25519PublicKeyBytes) {
        result.error = ManifestError::NoKey;
        return result;
    }
    const QByteArray signature = strictBase64(signatureText.trimmed());
    if (signature.size() != Ed25519SignatureBytes) {
        result.error = ManifestError::Unsigned;
        return result;
    }
    // Without the module nothing can be verified, so nothing passes.
    NetModule *module = netModule();
    if (!module || !module->verifySignature(manifest, signature, publicKey)) {
        result.error = ManifestError::BadSignature;
        return result;
    }

    result.error = ManifestError::Malformed;
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(manifest, &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject())
        return result;
    const QJsonObject o = doc.object();
    const QJsonValue url = o.value(u"url");
    const QJsonValue text = o.value(u"text");
    const QJsonValue digest = o.value(u"sha256");
    UpdateManifest m;
    if (!url.isString() || !knownScheme(url.toString()))
        return result;
    m.url = url.toString();
    if (text.isString())
        m.text = text.toString();
    else if (!text.isUndefined() && !text.isNull())
        return result;
    if (!readSize(o.value(u"size"), &m.size))
        return result;
    const QByteArray hex = digest.toString().toLatin1();
    if (!digest.isString() || hex.size() != 64 || !isHexText(hex))
        return result;
    m.sha256 = QByteArray::fromHex(hex);
    result.error = ManifestError::None;
    result.manifest = m;
    return result;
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
    if (size != expectedSize || (reportedSize >= 0 && size != reportedSize))
        return FileCheck::SizeMismatch;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return FileCheck::Missing;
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
