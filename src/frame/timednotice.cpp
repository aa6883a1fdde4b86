/*
 * Fills in whatever a notice leaves out, shows it through the timed message box service and shifts
 * the result down by one.
 */
#include "frame/timednotice.h"

namespace launcher {

QString timedNoticeDefaultTitle()
{
    return QStringLiteral("友情提醒");
}

WindowHandle findNoticeOwner(Services &services)
{
    WindowSearch search;
    search.processId = services.currentProcessId();
    search.timeLimitMs = TimedNoticeOwnerSearchMs;
    search.visibleOnly = true;
    return services.findProcessWindow(search);
}

int showTimedNotice(Services &services, const TimedNotice &notice)
{
    // The window search, which may take up to a second, runs only without a given owner; an
    // explicit owner of 0 is kept as it is.
    const WindowHandle owner = notice.owner ? *notice.owner : findNoticeOwner(services);
    const QString title = notice.title ? *notice.title : timedNoticeDefaultTitle();
    const int style = notice.style ? *notice.style : TimedNoticeDefaultStyle;
    const int timeoutMs = notice.timeoutMs ? *notice.timeoutMs : TimedNoticeDefaultTimeoutMs;
    return services.timedMessageBox(owner, notice.text, title, style, timeoutMs) - 1;
}

} // namespace launcher
