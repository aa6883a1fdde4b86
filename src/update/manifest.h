#pragma once

// The update source: a small JSON manifest at a configured HTTPS address, and beside
// it (the same address + ".sig") the base64 text of an Ed25519 signature over the
// manifest's exact bytes. Nothing in a manifest is used before its signature has
// been checked with the public key from the configuration.
//
//   {
//     "url": "https://downloads.example.org/launcher-1.0.2",
//     "text": "修复已知问题……",
//     "size": 1234567,
//     "sha256": "<64 hex digits of the file's SHA-256>"
//   }
//
// "url" (http, https or ftp) and "size" (bytes, > 0) and "sha256" are required;
// "text" may be missing (no update information). Other members are ignored.

#include <QByteArray>
#include <QString>

namespace launcher {

// Added to the manifest's address to find its signature.
inline constexpr char kSignatureSuffix[] = ".sig";

struct UpdateManifest
{
    QString url;
    QString text;
    qint64 size = 0;
    QByteArray sha256; // 32 raw bytes
};

enum class ManifestError {
    None,
    NoKey,        // no usable public key configured
    Unsigned,     // no signature, or none in the expected form
    BadSignature, // tampered, or signed with another key
    Malformed,    // signed, but not a manifest this program understands
};

struct ManifestCheck
{
    ManifestError error = ManifestError::Malformed;
    UpdateManifest manifest;
};

// Checks the signature (base64 text, surrounding white space allowed) over the
// exact manifest bytes, then reads the manifest.
ManifestCheck checkManifest(const QByteArray &manifest, const QByteArray &signatureText,
                            const QByteArray &publicKey);

// How a refused manifest is shown in the update window's status line.
QString manifestErrorText(ManifestError error);

enum class FileCheck { Ok, Missing, SizeMismatch, DigestMismatch };

// Checks a downloaded file against the manifest's size and digest and, when the
// server announced one (reportedSize >= 0), against that size too.
FileCheck checkDownloadedFile(const QString &path, qint64 expectedSize, qint64 reportedSize,
                              const QByteArray &expectedSha256);

QString fileCheckText(FileCheck check);

} // namespace launcher
