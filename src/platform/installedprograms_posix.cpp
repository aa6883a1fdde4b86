#include "platform/installers.h"

namespace launcher {

// Programs here come from the system's package manager, which keeps its own list and
// installs and updates them itself.

std::unique_ptr<InstalledProgramsReader> createInstalledProgramsReader()
{
    return nullptr;
}

std::unique_ptr<InstallerRunner> createInstallerRunner()
{
    return nullptr;
}

} // namespace launcher
