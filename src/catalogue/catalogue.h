#pragma once

#include <QHash>
#include <QRect>
#include <QString>

#include <span>
#include <vector>

namespace launcher {

class Config;

// What pressing a catalogue button does, as designed.
enum class Action {
    Download,    // an address entry designed to save a file; its record decides (CatalogueRecord)
    WebPage,     // an address entry designed to open a page; its record decides as well
    Tool,        // opens a tool window, modal, owned by the main window
    CopyAndOpen, // copies a text, shows a notice, then opens the configured address
    Placeholder, // an empty grid place without handler
};

// One icon button of the catalogue. Rows and columns count from 1; the page is the
// index of the page in 选择夹1.
struct CatalogueEntry
{
    int page;
    int row;
    int column;
    const char16_t *name;      // the button's control name
    const char16_t *caption;   // the label under the button; nullptr: no label
    Action action;             // as designed; see CatalogueRecord for address entries
    const char16_t *configKey; // the entry's key in the [catalogue] tables (address entries, CopyAndOpen)
    const char16_t *toolId;    // the tool window (Tool)
    const char16_t *tileText;  // text drawn on the icon; nullptr: from the caption
};

inline constexpr int CataloguePageCount = 13;
inline constexpr int AdobePage = 1;
inline constexpr int OfficePage = 2;
inline constexpr int NotesPage = 12;

std::span<const CatalogueEntry> catalogueEntries();
const CatalogueEntry *findCatalogueEntry(QStringView name);

// Geometry of a page's grid, relative to the page.
QRect catalogueButtonRect(const CatalogueEntry &entry);
// The caption label's rectangle; empty for entries without caption.
QRect catalogueCaptionRect(const CatalogueEntry &entry);

// The Adobe page's product names by control name: the short name drawn on the tile
// and the name that screen readers announce.
struct AdobeProduct
{
    const char16_t *shortName;
    const char16_t *fullName;
};
AdobeProduct adobeProduct(QStringView controlName);

// The name a screen reader announces for the entry's button.
QString catalogueAccessibleName(const CatalogueEntry &entry);
// The text drawn on the entry's tile (empty for placeholders).
QString catalogueTileText(const CatalogueEntry &entry);

// Whether pressing the entry saves a file or opens a page is data, not code: the
// entry's record.
enum class EntryKind { Download, Page };

// Where a value of an entry's record came from.
enum class RecordSource {
    Default,  // the built-in defaults
    Feed,     // an accepted catalogue feed
    UserFile, // the user's settings file
};

// What an address entry does and what it promises about its file.
struct CatalogueRecord
{
    EntryKind kind = EntryKind::Page;
    QString address;  // trimmed; empty: not configured, pressing does nothing
    QString sha256;   // lower-case hex of the file's SHA-256; empty: none promised
    qint64 size = -1; // the file's size in bytes; -1: none promised
    QString version;  // shown nowhere yet; empty: none

    // Where each value came from. A value the user's address dropped (the lower
    // sources' SHA-256, size, version and how the file installs) counts as the user
    // file's.
    struct Sources
    {
        RecordSource kind = RecordSource::Default;
        RecordSource address = RecordSource::Default;
        RecordSource sha256 = RecordSource::Default;
        RecordSource size = RecordSource::Default;
        RecordSource version = RecordSource::Default;
        RecordSource install = RecordSource::Default; // the user file's once it sets any install key
        RecordSource page = RecordSource::Default;
        static constexpr Sources all(RecordSource source)
        {
            return {source, source, source, source, source, source, source};
        }
        friend bool operator==(const Sources &, const Sources &) = default;
    };
    Sources from = {};

    // How the file installs, as the package's manifest says; each text is empty when
    // not known.
    struct Install
    {
        QString installerType; // one of installerTypes()
        QString silent;        // the switches of a silent install
        QString scope;         // "user" or "machine"
        QString architecture;  // "x64", "x86" or "neutral"
        QString productCode;   // the uninstall key's name or an MSI product code
        QString displayName;   // the uninstall entry's name, where no product code is known
        friend bool operator==(const Install &, const Install &) = default;
    };
    Install install = {};
    // The vendor's page for the program: where a user goes when the file cannot be
    // used (the vendor has replaced it, say). Empty: none known.
    QString page = {};
};

// The installer types a record may name.
std::span<const QStringView> installerTypes();
// The value of an install key as a record keeps it: the installer type, scope and
// architecture in lower case and only when known (else empty); other texts trimmed.
// `key` is the key's name in the settings and the feed (installer_type, silent, ...);
// false for a key that is none of them.
bool installValue(QStringView key, const QString &text, CatalogueRecord::Install *install);
// The value of an install key; empty for a key that is none of them.
QString installText(const CatalogueRecord::Install &install, QStringView key);
// The record keys of how a file installs, in the order of CatalogueRecord::Install.
std::span<const QStringView> installKeys();
// A vendor's page: an http or https address, trimmed; empty for anything else.
QString vendorPage(const QString &text);

// Records of a catalogue feed by entry key.
using CatalogueFeedRecords = QHash<QString, CatalogueRecord>;

// True for the entries that carry a record (designed downloads and web pages).
bool hasCatalogueRecord(const CatalogueEntry &entry);

// The record in force for an address entry. Sources, each over the one before:
// the built-in defaults; the record of an accepted catalogue feed (it replaces the
// default record whole); the user's own settings, key by key. A user address takes
// the lower sources' SHA-256, size and version with it (they describe another file)
// unless the user gives them too, and so does it take how that file installs. Keys:
//   [catalogue] "<key>" = address        [catalogue.kind] "<key>" = "download" | "page"
//   [catalogue.sha256] "<key>" = hex     [catalogue.size] "<key>" = bytes
//   [catalogue.version] "<key>" = text   [catalogue.page] "<key>" = the vendor's page
//   [catalogue.installer_type], [catalogue.silent], [catalogue.scope],
//   [catalogue.architecture], [catalogue.product_code], [catalogue.display_name]:
//   how the file installs (CatalogueRecord::Install), each key on its own.
// The built-in record of an entry that the package manifests cover is the imported
// one (builtInPackageRecords()); the others come from the built-in settings.
// A value counts as the user's wherever the user's file sets it, to the built-in value
// as well (the built-in kinds live in a table of their own, [catalogue.default_kind]).
// Entries without a record get an empty page record with the configured address.
CatalogueRecord catalogueRecord(const Config &config, const CatalogueEntry &entry,
                                const CatalogueFeedRecords *feed = nullptr);

// The built-in records imported from the package manifests (the resource
// ":/config/catalogue-packages.json", a feed's "entries" object), by entry key.
const CatalogueFeedRecords &builtInPackageRecords();

// The records in force of every entry, resolved once from the built-in defaults, an
// accepted feed and the user's file (as catalogueRecord does), and again only when
// one of those changes: a press reads its entry's record here.
class CatalogueRecords
{
public:
    CatalogueRecords(const Config &config, const CatalogueFeedRecords *feed);

    // The entry's record; an empty page record for an entry of no catalogue table.
    const CatalogueRecord &of(const CatalogueEntry &entry) const;

private:
    std::vector<CatalogueRecord> m_records; // in the order of catalogueEntries()
};

// The address of the record from the configuration alone (no feed); empty when none.
QString catalogueAddress(const Config &config, const CatalogueEntry &entry);
// The SHA-256 of the record from the configuration alone, lower-case hex; empty when none.
QString catalogueSha256(const Config &config, const CatalogueEntry &entry);
// A SHA-256 in hex, lower-case, or empty when the text is not 64 hex digits.
QString normalisedSha256(const QString &text);
// The text the copy-and-open entry puts on the clipboard.
QString catalogueClipboardText(const Config &config);

// The notes buttons on the last page.
struct NotesButton
{
    const char16_t *name;
    const char16_t *caption;
    QRect rect;
};
std::span<const NotesButton> notesButtons();

// The timed notice of a notes button, from [catalogue.notes.<button name>]: title,
// body (its lines joined by CR LF) and time-out; a time-out outside 1 ms to an hour
// gives NotesTimeoutMs.
struct NotesNotice
{
    QString title;
    QString body;
    int timeoutMs;
};
inline constexpr int NotesTimeoutMs = 60000;
NotesNotice notesNotice(const Config &config, QStringView buttonName);

} // namespace launcher
