#include "app/app.h"
#include "app/modules.h"

namespace launcher {

void installUpdate(App &app)
{
    (void)app;
}

} // namespace launcher
