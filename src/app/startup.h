#pragma once

namespace launcher {

// The program's start routine: reads the options (--config FILE, --screenshot FILE,
// --help, --version; see commandline.h), sets up the application, loads the main window
// and runs the message loop. Returns the exit status, 2 for a mistake in the options.
int runLauncher(int argc, char **argv);

} // namespace launcher
