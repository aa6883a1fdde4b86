#include "app/app.h"
#include "app/modules.h"
#include "catalogue/catalogue.h"
#include "catalogue/downloads.h"
#include "catalogue/navstrip.h"
#include "catalogue/pages.h"
#include "platform/form.h"
#include "platform/widgets.h"

#include <QPointer>

#include <bitset>

namespace launcher {

CataloguePages::CataloguePages(App &app, Form *mainWindow, CatalogueDownloads *downloads)
    : QObject(mainWindow), m_app(app), m_main(mainWindow), m_downloads(downloads)
{
    setObjectName(QStringLiteral("cataloguePages"));
    if (auto *tab = mainWindow->control<Tab>(QStringLiteral("选择夹1")))
        connect(tab, &QTabWidget::currentChanged, this, &CataloguePages::ensurePage);
}

void CataloguePages::ensurePage(int page)
{
    if (page < 0 || page >= NavigationEntryCount || m_built.test(std::size_t(page)))
        return;
    m_built.set(std::size_t(page));
    buildCataloguePage(m_main, page);
    connectCatalogueActions(m_app, m_main, m_downloads, page);
}

void CataloguePages::ensureAll()
{
    for (int page = 0; page < NavigationEntryCount; ++page)
        ensurePage(page);
}

void installCatalogue(App &app)
{
    app.onMainWindowBuilt([&app](Form *main) {
        // Lives as long as the main window; the downloads list is its child window.
        auto *downloads = new CatalogueDownloads(app.config(), main);
        // Reads the catalogue feed once the window has painted.
        new CatalogueFeedLoader(app.config(), main);
        downloads->setObjectName(QStringLiteral("catalogueDownloads"));
        // A page's buttons are made the first time it is shown, so start-up pays only
        // for the first page.
        auto *pages = new CataloguePages(app, main, downloads);
        pages->ensurePage(0);
    });
}

} // namespace launcher
