#include "app/app.h"
#include "app/modules.h"

namespace launcher {

void installMusic(App &app)
{
    (void)app;
}

} // namespace launcher
