#pragma once

#include "core/installedprograms.h"
#include "core/installerrunner.h"

#include <memory>

namespace launcher {

// The reader of the system's installed programs: the uninstall keys on Windows;
// nullptr on a system that keeps no such list, where no installed state is shown.
std::unique_ptr<InstalledProgramsReader> createInstalledProgramsReader();

// What runs a downloaded installer: the shell's execute action on Windows; nullptr on a
// system whose programs come from its own package manager, where nothing is installed.
std::unique_ptr<InstallerRunner> createInstallerRunner();

} // namespace launcher
