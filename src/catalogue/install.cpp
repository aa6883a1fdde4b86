#include "catalogue/catalogue.h"
#include "catalogue/downloads.h"
#include "catalogue/installcommand.h"
#include "catalogue/navstrip.h"
#include "catalogue/pages.h"
#include "catalogue/softwareinstaller.h"
#include "core/services.h"
#include "frame/app.h"
#include "frame/layouts.h"
#include "frame/modules.h"
#include "platform/installers.h"
#include "toolkit/form.h"
#include "toolkit/widgets.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>

#include <bitset>

namespace launcher {

namespace {

// Between two pages built in the background; the first one waits as long, so that
// the first frame is on screen before any of them.
constexpr int IdleBuildDelayMs = 30;

} // namespace

CataloguePages::CataloguePages(App &app, Form *mainWindow, CatalogueDownloads *downloads,
                               CatalogueFeedLoader *feed, NavigationStrip *strip)
    : QObject(mainWindow), m_app(app), m_main(mainWindow), m_downloads(downloads), m_feed(feed),
      m_strip(strip)
{
    setObjectName(QStringLiteral("cataloguePages"));
    connect(mainWindow->get(mainWindowIds::pages), &QTabWidget::currentChanged, this,
            &CataloguePages::ensurePage);
    mainWindow->installEventFilter(this);
}

bool CataloguePages::eventFilter(QObject *watched, QEvent *event)
{
    // Once the window is on screen, the other pages are built while the program is
    // idle, one per turn of the event loop, so that a press on the strip later only
    // switches: start-up still pays for the first page alone.
    if (watched == m_main && event->type() == QEvent::Paint) {
        m_main->removeEventFilter(this);
        // The wait starts once this paint is done and on screen, however long it took.
        QTimer::singleShot(0, this, [this] {
            QTimer::singleShot(IdleBuildDelayMs, this, &CataloguePages::buildNextWhileIdle);
        });
    }
    return false;
}

void CataloguePages::buildNextWhileIdle()
{
    for (int page = 0; page < NavigationEntryCount; ++page) {
        if (!m_built.test(std::size_t(page))) {
            ensurePage(page);
            QTimer::singleShot(IdleBuildDelayMs, this, &CataloguePages::buildNextWhileIdle);
            return;
        }
    }
}

void CataloguePages::ensurePage(int page)
{
    if (page < 0 || page >= NavigationEntryCount || m_built.test(std::size_t(page)))
        return;
    m_built.set(std::size_t(page));
    buildCataloguePage(m_main, page, m_strip);
    connectCatalogueActions(m_app, m_main, m_downloads, m_feed, page);
    emit pageBuilt(page);
}

void CataloguePages::ensureAll()
{
    for (int page = 0; page < NavigationEntryCount; ++page)
        ensurePage(page);
}

void connectSoftwareInstaller(SoftwareInstaller *installer, Form *main, CataloguePages *pages,
                              CatalogueDownloads *downloads, const CatalogueFeedLoader *feed)
{
    installer->showOnTiles(main, pages);
    downloads->setInstaller(installer);
    const QPointer<const CatalogueFeedLoader> records(feed);
    QObject::connect(downloads, &CatalogueDownloads::updateAllRequested, installer,
                     [installer, downloads, records] {
                         if (!records)
                             return;
                         QList<CatalogueDownloads::Update> updates;
                         for (const CatalogueEntry *entry : installer->updatableEntries()) {
                             const CatalogueRecord &record = records->entryRecords().of(*entry);
                             if (record.kind == EntryKind::Download && !record.address.isEmpty())
                                 updates.append({QString::fromUtf16(entry->name), record.address,
                                                 downloadExpectation(record)});
                         }
                         downloads->updateAll(updates);
                     });
}

void installCatalogue(App &app)
{
    app.onMainWindowBuilt([&app](Form *main) {
        NavigationStrip *strip = addNavigationStrip(main);
        // Lives as long as the main window; the downloads list is its child window.
        auto *downloads = new CatalogueDownloads(app.config(), main);
        // Reads the catalogue feed once the window has painted, and keeps the entries'
        // records in force.
        auto *feed = new CatalogueFeedLoader(app.config(), main);
        downloads->setObjectName(QStringLiteral("catalogueDownloads"));
        // A failed download offers its vendor's page, opened as a page entry opens.
        downloads->setPageOpener([&app](const QString &url) { app.services().openAddress(url); });
        // A page's buttons are made the first time it is shown, so start-up pays only
        // for the first page.
        auto *pages = new CataloguePages(app, main, downloads, feed, strip);
        pages->ensurePage(0);
        // Where the system keeps a list of installed programs (Windows), the tiles say
        // what is installed and the downloads list installs what it fetched.
        if (std::unique_ptr<InstalledProgramsReader> reader = createInstalledProgramsReader())
            connectSoftwareInstaller(
                new SoftwareInstaller(std::move(reader), createInstallerRunner(), feed, main), main, pages,
                downloads, feed);
        // The pages' backgrounds are shown once the window is created.
        QObject::connect(main, &Form::created, main, [main, pages = QPointer<CataloguePages>(pages)] {
            // Pages not built yet have none.
            if (!pages)
                return;
            if (pages->isBuilt(AdobePage))
                main->get(cataloguePageIds::adobeBackground)->setVisible(true);
            if (pages->isBuilt(OfficePage))
                main->get(cataloguePageIds::officeBackground)->setVisible(true);
        });
    });
}

} // namespace launcher
