/*
 * Builds the plain Qt services as they are, for systems that need no subclass.
 */
#include "platform/systemservices.h"

namespace launcher {

std::unique_ptr<QtServices> createSystemServices(const Config &config)
{
    return std::make_unique<QtServices>(config);
}

} // namespace launcher
