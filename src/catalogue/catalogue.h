#pragma once

#include <QRect>
#include <QString>

#include <span>

namespace launcher {

class Config;

// What pressing a catalogue button does.
enum class Action {
    Download,    // saves the configured file into the download folder
    WebPage,     // opens the configured address in the default browser
    Tool,        // opens a tool window, modal, owned by the main window
    CopyAndOpen, // copies a text, shows a notice, then opens the configured address
    Placeholder, // an empty grid place without handler
};

// Entries designed to save a file but shipped with a vendor's page instead, because
// the vendor publishes no stable direct address of the file (or the designed file is
// one the program must not hand out). A user file may still configure a page address
// for them; they open in the browser either way.
enum class FileOffered { AsDesigned, PageInstead };

// One icon button of the catalogue. Rows and columns count from 1; the page is the
// index of the page in 选择夹1.
struct CatalogueEntry
{
    int page;
    int row;
    int column;
    const char16_t *name;    // the button's control name
    const char16_t *caption; // the label under the button; nullptr: no label
    Action action;
    const char16_t *configKey; // the address under [catalogue] (Download, WebPage, CopyAndOpen)
    const char16_t *toolId;    // the tool window (Tool)
    FileOffered offered;
    const char16_t *tileText; // text drawn on the icon; nullptr: from the caption
};

inline constexpr int CataloguePageCount = 13;
inline constexpr int AdobePage = 1;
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

// The configured address of an entry ("catalogue.<key>"), trimmed; empty when none.
QString catalogueAddress(const Config &config, const CatalogueEntry &entry);
// The configured SHA-256 of an entry's file ("catalogue.sha256.<key>"), lower-case
// hex; empty when none is configured.
QString catalogueSha256(const Config &config, const CatalogueEntry &entry);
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
