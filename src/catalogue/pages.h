#pragma once

#include <QString>

namespace launcher {

class App;
class CatalogueDownloads;
class Form;
struct CatalogueEntry;

// Puts the catalogue's buttons, caption labels, page backgrounds, the hidden download
// browser and the notes buttons on the pages of the main window's 选择夹1.
void buildCataloguePages(Form *mainWindow);

// Connects every entry with an action, and the notes buttons, to their handlers.
// Placeholders stay without handler.
void connectCatalogueActions(App &app, Form *mainWindow, CatalogueDownloads *downloads);

// What pressing an entry does; the buttons' handlers call it.
void runCatalogueEntry(App &app, CatalogueDownloads *downloads, const CatalogueEntry &entry);
void runNotesButton(App &app, const QString &buttonName);

// The objectName of an entry's caption label.
QString catalogueCaptionLabelName(const CatalogueEntry &entry);

} // namespace launcher
