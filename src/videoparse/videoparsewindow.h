#pragma once

#include "platform/form.h"

#include <QString>

class QWidget;

namespace launcher {

class App;

// The video-parse window: hands a video page's address to the parse service in the
// default browser, and opens the home pages of eight video sites.
FormDesign videoParseWindowDesign();

inline constexpr int ParseNodeCount = 5;
inline constexpr int VideoSiteCount = 8;

// The service's base address (ending in "?url=") followed by the link exactly as
// typed: the service expects the raw address, so nothing is percent-encoded.
QString parseAddress(const QString &base, const QString &link);

// Builds the window with its handlers; the caller loads it (modal, owned by the
// main window when opened from the catalogue).
Form *createVideoParseWindow(App &app, QWidget *owner);

} // namespace launcher
