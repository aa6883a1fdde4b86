#include "app/app.h"
#include "app/modules.h"
#include "catalogue/downloads.h"
#include "catalogue/pages.h"
#include "platform/form.h"

namespace launcher {

void installCatalogue(App &app)
{
    app.onMainWindowBuilt([&app](Form *main) {
        buildCataloguePages(main);
        // Lives as long as the main window; the downloads list is its child window.
        auto *downloads = new CatalogueDownloads(app.config(), main);
        downloads->setObjectName(QStringLiteral("catalogueDownloads"));
        connectCatalogueActions(app, main, downloads);
    });
}

} // namespace launcher
