#pragma once

#include <QObject>
#include <QString>

#include <bitset>

namespace launcher {

class App;
class CatalogueDownloads;
class Form;
struct CatalogueEntry;

// Builds the catalogue pages on demand: a page's controls and handlers are made the
// first time the page is shown.
class CataloguePages : public QObject
{
    Q_OBJECT
public:
    CataloguePages(App &app, Form *mainWindow, CatalogueDownloads *downloads);
    void ensurePage(int page);
    void ensureAll();

private:
    App &m_app;
    Form *m_main;
    CatalogueDownloads *m_downloads;
    std::bitset<13> m_built;
};

// Puts one page's buttons, caption labels, background, the hidden download browser
// (page 1) and the notes buttons (page 12) on that page of the main window's 选择夹1.
void buildCataloguePage(Form *mainWindow, int pageIndex);

// Connects every entry of a page with an action, and the notes buttons, to their
// handlers. Placeholders stay without handler.
void connectCatalogueActions(App &app, Form *mainWindow, CatalogueDownloads *downloads, int pageIndex);

// What pressing an entry does; the buttons' handlers call it.
void runCatalogueEntry(App &app, CatalogueDownloads *downloads, const CatalogueEntry &entry);
void runNotesButton(App &app, const QString &buttonName);

// The objectName of an entry's caption label.
QString catalogueCaptionLabelName(const CatalogueEntry &entry);

} // namespace launcher
