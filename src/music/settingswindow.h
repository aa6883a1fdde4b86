#pragma once

#include "platform/form.h"

namespace launcher {

class App;

// The settings window: music on/off, change and copy the song, restore the default
// music state, check for updates.
FormDesign settingsWindowDesign();

// Builds the window and connects its handlers; the caller loads it (not modal, no
// owner). The main window is enabled again whenever the window goes.
Form *createSettingsWindow(App &app);

} // namespace launcher
