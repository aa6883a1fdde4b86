/*
 * Fills the common factory with the Windows subclass, handed out as its QtServices base.
 */
#include "platform/services_win.h"
#include "platform/systemservices.h"

namespace launcher {

std::unique_ptr<QtServices> createSystemServices(const Config &config)
{
    return std::make_unique<WinServices>(config);
}

} // namespace launcher
