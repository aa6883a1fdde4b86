#pragma once

#include "catalogue/catalogue.h"
#include "catalogue/downloadjob.h"
#include "toolkit/form.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <bitset>

namespace launcher {

class App;
class Config;
class CatalogueDownloads;
class CatalogueFeedLoader;
class NavigationStrip;
class SoftwareInstaller;
struct CatalogueEntry;

// The controls a catalogue page puts on its page of the main window's 选择夹1 besides
// the entries' buttons and caption labels.
namespace cataloguePageIds {
inline constexpr ControlId<PicBox> adobeBackground{u"图片框3"};  // page 1, behind the buttons
inline constexpr ControlId<PicBox> officeBackground{u"图片框5"}; // page 2, behind the buttons
// Page 1, beyond its right edge; downloads do not go through it.
inline constexpr ControlId<HtmlViewer> downloadBrowser{u"超文本浏览框1"};
} // namespace cataloguePageIds

// An entry's icon button: its name is the entry's name.
ControlId<SuperBtn> catalogueButtonId(const CatalogueEntry &entry);
// A notes button of the last page.
ControlId<Button> notesButtonId(const NotesButton &notes);
// An entry's caption label, by its name (catalogueCaptionLabelName), which the id
// refers to: keep the name as long as the id.
ControlId<TransLabel> catalogueCaptionLabelId(const QString &labelName);

// Builds the catalogue pages on demand: a page's controls and handlers are made the
// first time the page is shown. It keeps the catalogue's parts that a page's controls
// reach: the downloads, the feed with the entries' records in force, the strip.
class CataloguePages : public QObject
{
    Q_OBJECT
public:
    CataloguePages(App &app, Form *mainWindow, CatalogueDownloads *downloads, CatalogueFeedLoader *feed,
                   NavigationStrip *strip);
    void ensurePage(int page);
    void ensureAll();
    bool isBuilt(int page) const
    {
        return page >= 0 && page < int(m_built.size()) && m_built.test(size_t(page));
    }

signals:
    // The page's controls and handlers have just been made.
    void pageBuilt(int page);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildNextWhileIdle();

    App &m_app;
    Form *m_main;
    CatalogueDownloads *m_downloads;
    CatalogueFeedLoader *m_feed;
    NavigationStrip *m_strip;
    std::bitset<13> m_built;
};

// The catalogue feed of the running program: once the main window has first been
// painted it reads the cached feed and asks the server for a newer one on a thread
// of its own. An accepted feed's records take effect for the next press; a refused
// feed changes nothing and is said in a box over the main window (not modal,
// object name "catalogueFeedRefused"). A child of the main window, object name
// "catalogueFeed".
//
// It keeps the entries' records in force (entryRecords()): resolved from the
// configuration when it is made (the configuration stays as loaded for the life of
// the program) and again when a feed is accepted, never on a press.
class CatalogueFeedLoader : public QObject
{
    Q_OBJECT
public:
    CatalogueFeedLoader(const Config &config, QWidget *mainWindow);

    // The feed's records in force; nullptr while no feed is.
    const CatalogueFeedRecords *records() const { return m_accepted ? &m_records : nullptr; }
    // Every entry's record in force: defaults, feed and the user's file resolved.
    const CatalogueRecords &entryRecords() const { return m_entryRecords; }
    qint64 sequence() const { return m_sequence; }
    // The last refusal in words; empty when none.
    QString refusal() const { return m_refusal; }
    bool finished() const { return m_finished; }

    // The feed loader of the app's main window; nullptr when none.
    static CatalogueFeedLoader *of(const App &app);

signals:
    // The entries' records in force have been resolved again (a feed was accepted).
    void entryRecordsChanged();
    // A refresh has ended, whatever its outcome.
    void refreshed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void start();

    const Config &m_config;
    QPointer<QWidget> m_main;
    bool m_started = false;
    bool m_finished = false;
    bool m_accepted = false;
    qint64 m_sequence = 0;
    CatalogueFeedRecords m_records;
    CatalogueRecords m_entryRecords;
    QString m_refusal;
};

// Makes the installer's states show on the pages' tiles, and the downloads list install
// through it (its 安装 buttons, installs when done, 全部更新 with the feed's records).
void connectSoftwareInstaller(SoftwareInstaller *installer, Form *main, CataloguePages *pages,
                              CatalogueDownloads *downloads, const CatalogueFeedLoader *feed);

// Puts one page's buttons, caption labels, background, the hidden download browser
// (page 1) and the notes buttons (page 12) on that page of the main window's 选择夹1,
// and its entries into the keyboard order after the strip (nullptr: none).
void buildCataloguePage(Form *mainWindow, int pageIndex, NavigationStrip *strip);

// Connects every entry of a page with an action, and the notes buttons, to their
// handlers. Placeholders stay without handler. A press reads its entry's record from
// the feed loader's records in force (without a loader: the configuration's alone).
void connectCatalogueActions(App &app, Form *mainWindow, CatalogueDownloads *downloads,
                             const CatalogueFeedLoader *feed, int pageIndex);

// What pressing an entry with its record in force does; the buttons' handlers call it.
void runCatalogueEntry(App &app, const CatalogueRecord &record, CatalogueDownloads *downloads,
                       const CatalogueEntry &entry);
void runNotesButton(App &app, const QString &buttonName);

// What a download of the record promises of its file, and how the file installs.
DownloadJob::Expected downloadExpectation(const CatalogueRecord &record);

// The objectName of an entry's caption label.
QString catalogueCaptionLabelName(const CatalogueEntry &entry);

} // namespace launcher
