#pragma once

// The Windows package manager's community manifests (the repository winget-pkgs, folder
// manifests/) as catalogue records: a package's version folders, its manifests read with
// yaml-cpp, one installer chosen, and the record a catalogue feed's "entries" holds.
//
// A package "Publisher.Name[.More]" lives in manifests/<first letter of the id, lower
// case>/<Publisher>/<Name>[/<More>]/<version>/. A version folder holds either one
// singleton manifest (<id>.yaml, ManifestType singleton) or a version manifest
// (<id>.yaml), an installer manifest (<id>.installer.yaml) and locale manifests; only the
// version and installer manifests are read. Every manifest schema from 1.0 on is read.

#include "core/versionorder.h"

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>

#include <vector>

namespace launcher::winget {

// The package manager's version ordering (see compareVersionTexts): negative when a
// is older than b, 0 when equal, positive when newer.
inline int compareVersions(const QString &a, const QString &b)
{
    return compareVersionTexts(a, b);
}

// One installer of a manifest, with the manifest's root-level values already passed
// down to it (InstallerType, NestedInstallerType, Scope, InstallerLocale, ProductCode,
// Platform, AppsAndFeaturesEntries; InstallerSwitches merged key by key).
struct Installer
{
    QString architecture; // as written: x64, x86, neutral, arm64, arm
    QString type;         // InstallerType, lower case
    QString nestedType;   // NestedInstallerType of a zip, lower case
    QString url;
    QString sha256; // lower case
    QString scope;  // user, machine or empty
    QString locale; // InstallerLocale, empty when none
    QString productCode;
    QString displayName; // of the first AppsAndFeaturesEntries entry
    QStringList platforms;
    QMap<QString, QString> switches; // InstallerSwitches by name (Silent, Custom, ...)
};

struct Manifest
{
    QString type; // ManifestType: version, installer, singleton, defaultLocale, locale, merged
    QString schemaVersion;
    QString packageId;
    QString packageVersion;
    std::vector<Installer> installers; // installer, singleton and merged manifests
};

// Reads one manifest's text. False, with the reason, for a text that is no YAML
// mapping, a manifest without ManifestType, PackageIdentifier or PackageVersion, or a
// field of the wrong form. Texts above MaxManifestBytes are refused unread.
inline constexpr qsizetype MaxManifestBytes = 1024 * 1024;
bool readManifest(const QByteArray &text, Manifest *manifest, QString *error);

// The installer a catalogue download uses, or nullptr when none fits (why says which
// is missing): installers the launcher cannot run (msix, appx, msstore, pwa), for ARM,
// for a platform other than Windows.Desktop, without address or SHA-256, or with an
// http address and no SHA-256, are left out; of the others x64 before x86 before
// neutral, then user scope before none before machine, then the locale zh-CN before
// none before en-US before any other; the first in the manifest among equals.
const Installer *chooseInstaller(const std::vector<Installer> &installers, QString *why);

// The switches of a silent install: the manifest's Silent, else the usual ones of the
// installer's kind (NSIS /S, Inno Setup /VERYSILENT ..., MSI, WiX and Burn /quiet
// /norestart); then its Custom switches. Empty for zip and portable.
QString silentSwitches(const Installer &installer);

// The installer type a record keeps: the manifest's own where the launcher knows it;
// a zip stays zip (the record describes the downloaded file).
QString recordInstallerType(const Installer &installer);

// The map of catalogue entries to packages, in TOML:
//   [entries] "<entry key>" = "<package id>"
//   [pin]     "<entry key>" = "<version folder>"      the version to take, whatever is newer
//   [exclude] "<package id>" = ["<version>", ...]      versions never to take
//   [page]    "<entry key>" = "<vendor's page>"        kept in the record as its fallback
struct Map
{
    QMap<QString, QString> entries;
    QMap<QString, QString> pins;
    QMap<QString, QStringList> excludes;
    QMap<QString, QString> pages;
};
bool readMap(const QByteArray &toml, const QString &sourceName, Map *map, QString *error);

// The folder of a package under the manifests folder; empty for an id that is not
// Publisher.Name (at least two parts, no empty part, no "..").
QString packageFolder(const QString &manifestsDir, const QString &packageId);

struct Choice
{
    QString versionFolder; // the chosen version's folder
    QStringList files;     // its version and installer manifests (or its singleton)
    Manifest installer;    // the manifest that holds the installers
    Installer chosen;      // the installer taken
    QJsonObject record;    // the catalogue record
};

struct Failure
{
    QString entry;
    QString reason;
};

struct Import
{
    QJsonObject entries; // a feed's "entries": the records by entry key
    QMap<QString, Choice> choices;
    std::vector<Failure> failures;
};

// Resolves every entry of the map against the manifests folder (the repository's
// "manifests", or a snapshot of the same layout): the newest version folder by
// compareVersions that the map does not exclude, or the pinned one; its manifests;
// one installer; the record.
Import importPackages(const QString &manifestsDir, const Map &map);

// The package's version folders (those holding <id>.yaml), in no particular order.
QStringList versionFolders(const QString &manifestsDir, const QString &packageId);

// The entries as written: indented JSON, keys sorted, ending with a line break.
QByteArray formatEntries(const QJsonObject &entries);

} // namespace launcher::winget
