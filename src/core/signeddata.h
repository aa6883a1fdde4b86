#pragma once

// What the update manifest and the catalogue feed share: Ed25519 keys and signatures
// in their text forms, and the strict reading of the JSON values they carry.

#include <QByteArray>
#include <QString>

class QJsonValue;

namespace launcher {

// The 32-byte Ed25519 public key from its configured text: 64 hex digits or base64.
// Empty when the text is neither.
QByteArray decodeEd25519PublicKey(const QString &text);

enum class SignatureCheck {
    Valid,
    NoKey,        // no usable public key
    Unsigned,     // no signature, or none in the expected form
    BadSignature, // tampered, or signed with another key
};

// Checks the signature (base64 text, surrounding white space allowed) over the exact
// bytes. Without the network module nothing can be verified, so nothing passes.
SignatureCheck checkEd25519Signature(const QByteArray &bytes, const QByteArray &signatureText,
                                     const QByteArray &publicKey);

// Hex digits only (either case).
bool isHexText(const QByteArray &text);
// Base64 that decodes without error; empty otherwise.
QByteArray strictBase64(const QByteArray &text);
// A JSON number that is a whole number from minimum up to 2^53 (JSON numbers are
// doubles; beyond that they are not exact).
bool readWholeNumber(const QJsonValue &value, qint64 minimum, qint64 *out);

} // namespace launcher
