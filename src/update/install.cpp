#include "frame/app.h"
#include "frame/modules.h"
#include "update/menuwindows.h"
#include "update/updater.h"

namespace launcher {

void installUpdate(App &app)
{
    // The download manager and its parameters live from here to the exit routine.
    Updater &updater = Updater::instance();
    updater.setUp(app.services(), app.config());
    updater.setStatusReporter(&reportToUpdateWindows);

    app.setMenuAction(MenuEntry::Update, [](App &a) { (new UpdateWindow(a))->load(false); });
    app.setMenuAction(MenuEntry::Feedback, [](App &a) { (new FeedbackWindow(a))->load(false); });
    app.setMenuAction(MenuEntry::About, [](App &a) { (new AboutWindow(a))->load(false); });
}

} // namespace launcher
