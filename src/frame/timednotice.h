#pragma once

#include "core/services.h"

#include <QString>

#include <optional>

namespace launcher {

// A modal message box that closes itself after a time-out. Every parameter but the
// text may be left out; a left-out parameter takes its default.
struct TimedNotice
{
    QString text;
    std::optional<int> style;          // message-box style bits; default 0 (OK, no icon)
    std::optional<QString> title;      // default "友情提醒"
    std::optional<WindowHandle> owner; // default: the program's first visible top-level window
    std::optional<int> timeoutMs;      // default 5000
};

inline constexpr int TimedNoticeDefaultStyle = 0;
inline constexpr int TimedNoticeDefaultTimeoutMs = 5000;
inline constexpr int TimedNoticeOwnerSearchMs = 1000;
QString timedNoticeDefaultTitle();

// The owner a notice without one gets: the first visible, parentless window of this
// process, searched for at most a second (0 when there is none).
WindowHandle findNoticeOwner(Services &services);

// Shows the notice and returns when it is closed or has timed out: the box's result
// minus one, so 0 for OK and 31999 for a time-out.
int showTimedNotice(Services &services, const TimedNotice &notice);

} // namespace launcher
