#include "app/app.h"
#include "app/modules.h"

namespace launcher {

void installVideoParse(App &app)
{
    (void)app;
}

} // namespace launcher
