/*
 * Turns configured or received text into raw keys, signatures and whole numbers, and reports
 * malformed input as an empty array or false. The key decoder and the signature check share the
 * strict base64 reader; the check then passes raw bytes to the network module.
 */
#include "core/signeddata.h"

#include "core/netmodule.h"

#include <QJsonValue>

namespace launcher {

// An empty text passes, so the key decoder tests the length as well.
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
    return decoded ? decoded.decoded : QByteArray();
}

bool readWholeNumber(const QJsonValue &value, qint64 minimum, qint64 *out)
{
    if (!value.isDouble())
        return false;
    const double d = value.toDouble();
    constexpr double kLargest = 9007199254740992.0;
    // The negated comparison also refuses NaN, and the range is tested before the cast because
    // converting an out-of-range double is undefined. 2.5 casts to 2 and fails.
    if (!(d >= double(minimum) && d <= kLargest) || d != double(qint64(d)))
        return false;
    *out = qint64(d);
    return true;
}

QByteArray decodeEd25519PublicKey(const QString &text)
{
    const QByteArray t = text.trimmed().toLatin1();
    const QByteArray key =
        t.size() == 2 * Ed25519PublicKeyBytes && isHexText(t) ? QByteArray::fromHex(t) : strictBase64(t);
    return key.size() == Ed25519PublicKeyBytes ? key : QByteArray();
}

SignatureCheck checkEd25519Signature(const QByteArray &bytes, const QByteArray &signatureText,
                                     const QByteArray &publicKey)
{
    if (publicKey.size() != Ed25519PublicKeyBytes)
        return SignatureCheck::NoKey;
    const QByteArray signature = strictBase64(signatureText.trimmed());
    // Broken base64 arrives here as an empty array, so it counts as Unsigned, not BadSignature.
    if (signature.size() != Ed25519SignatureBytes)
        return SignatureCheck::Unsigned;
    NetModule *module = netModule();
    if (!module || !module->verifySignature(bytes, signature, publicKey))
        return SignatureCheck::BadSignature;
    return SignatureCheck::Valid;
}

} // namespace launcher
