/*
 * Creates the Windows services and returns them through their QtServices base.
 */
#include "platform/systemservices.h"
#include "platform/win/services_win.h"

namespace launcher {

std::unique_ptr<QtServices> createSystemServices(const Config &config)
{
    return std::make_unique<WinServices>(config);
}

} // namespace launcher
