#include "platform/installedprogramsreader.h"

namespace launcher {

std::unique_ptr<InstalledProgramsReader> createInstalledProgramsReader()
{
    // Programs here come from the system's package manager, which keeps its own list
    // and updates them itself.
    return nullptr;
}

} // namespace launcher
