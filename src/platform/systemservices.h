#pragma once

#include "platform/posix/services_posix.h"

#include <memory>

namespace launcher {

// The real services of the system the program was built for.
std::unique_ptr<PosixServices> createSystemServices(const Config &config);

} // namespace launcher
