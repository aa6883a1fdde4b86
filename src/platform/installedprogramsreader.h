#pragma once

#include "core/installedprograms.h"

#include <memory>

namespace launcher {

// The reader of the system's installed programs: the uninstall keys on Windows;
// nullptr on a system that keeps no such list, where no installed state is shown.
std::unique_ptr<InstalledProgramsReader> createInstalledProgramsReader();

} // namespace launcher
