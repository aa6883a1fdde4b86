#pragma once

// The update source: a small JSON manifest at a configured HTTPS address, and beside
// it (the same address + ".sig") the base64 text of an Ed25519 signature over the
// manifest's exact bytes. Nothing in a manifest is used before its signature has
// been checked with the public key from the configuration.
//
//   {
//     "version": "1.0.2",
//     "url": "https://downloads.example.org/launcher-1.0.2",
//     "text": "修复已知问题……",
//     "size": 1234567,
//     "sha256": "<64 hex digits of the file's SHA-256>",
//     "installer": {"url": "https://downloads.example.org/launcher-1.0.2-setup.exe",
//                   "size": 23456789, "sha256": "<64 hex digits>"},
//     "portable": {"url": "https://downloads.example.org/launcher-1.0.2-windows-x64.zip",
//                  "size": 34567890, "sha256": "<64 hex digits>"}
//   }
//
// "url" (http, https or ftp) and "size" (bytes, > 0) and "sha256" are required: they name
// the program file alone, for a copy that is that one file. "installer" (the setup program,
// for a copy its installer put in place) and "portable" (the zip of the program's folder,
// for an unpacked copy) are optional; each needs the same three members. "text" may be
// missing (no update information). Other members are ignored.
//
// "version" is a dotted numeric version (parseVersion). A signed manifest stays valid
// for ever, so anyone on the way to the update source can serve an old one again; its
// version is what tells an old manifest from a new one. The program takes a manifest
// only when its version is newer than its own and not older than the newest manifest
// it has taken before (checkManifestVersion); a manifest without one is refused, since
// nothing would then stop the replay of an old program file.

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace launcher {

// Added to the manifest's address to find its signature.
inline constexpr char kSignatureSuffix[] = ".sig";

// One file the manifest names: where it is, how large it is and its digest.
struct UpdatePackage
{
    QString url;
    qint64 size = 0;
    QByteArray sha256; // 32 raw bytes

    bool present() const { return !url.isEmpty(); }
};

struct UpdateManifest
{
    QString version; // as written; empty when the manifest names none
    QString url;
    QString text;
    qint64 size = 0;
    QByteArray sha256;       // 32 raw bytes
    UpdatePackage installer; // the whole program's setup (empty when not named)
    UpdatePackage portable;  // the whole program's folder as a zip (empty when not named)

    // The program file alone, as a package.
    UpdatePackage programFile() const { return {url, size, sha256}; }
};

enum class ManifestError {
    None,
    NoKey,                 // no usable public key configured
    Unsigned,              // no signature, or none in the expected form
    BadSignature,          // tampered, or signed with another key
    Malformed,             // signed, but not a manifest this program understands
    BadVersion,            // signed, but its version is not a dotted numeric version
    NoVersion,             // signed, but it names no version
    NotNewer,              // not newer than the running program
    Replayed,              // older than a manifest taken before
    UnknownRunningVersion, // the running program's own version cannot be read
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

// A dotted numeric version: 1 to 4 parts of 1 to 9 decimal digits each, separated by
// single dots, nothing else (no blanks, signs or suffixes). Missing parts count as 0
// when versions are compared, so "1.2" equals "1.2.0". nullopt when malformed.
std::optional<QList<quint32>> parseVersion(const QString &text);

// Negative, zero or positive as a is older than, the same as or newer than b.
int compareVersions(const QList<quint32> &a, const QList<quint32> &b);

// Whether a signed manifest of `manifestVersion` may be taken by a program of
// `runningVersion` that has taken a manifest of `acceptedVersion` before (empty: none,
// or none readable). Gives None, NoVersion, BadVersion, Replayed, NotNewer or
// UnknownRunningVersion.
ManifestError checkManifestVersion(const QString &manifestVersion, const QString &runningVersion,
                                   const QString &acceptedVersion);

// How a refused manifest is shown in the update window's status line.
QString manifestErrorText(ManifestError error);

enum class FileCheck { Ok, Missing, SizeMismatch, DigestMismatch };

// Checks a downloaded file against the manifest's size and digest and, when the
// server announced one (reportedSize >= 0), against that size too.
FileCheck checkDownloadedFile(const QString &path, qint64 expectedSize, qint64 reportedSize,
                              const QByteArray &expectedSha256);

QString fileCheckText(FileCheck check);

} // namespace launcher
