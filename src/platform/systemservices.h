#pragma once

#include "platform/qtservices.h"

#include <memory>

namespace launcher {

// The real services of the system the program was built for.
std::unique_ptr<QtServices> createSystemServices(const Config &config);

} // namespace launcher
