#include "app/app.h"
#include "app/modules.h"

namespace launcher {

void installCatalogue(App &app)
{
    (void)app;
}

} // namespace launcher
