/*
 * Builds the POSIX services from the configuration and passes on ownership.
 */
#include "platform/systemservices.h"

namespace launcher {

std::unique_ptr<PosixServices> createSystemServices(const Config &config)
{
    return std::make_unique<PosixServices>(config);
}

} // namespace launcher
