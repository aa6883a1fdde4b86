#pragma once

namespace launcher {

// The program's start routine: sets up the application, loads the main window and
// runs the message loop. Options: --config FILE, --screenshot FILE.
int runLauncher(int argc, char **argv);

} // namespace launcher
