#include "app/app.h"
#include "app/modules.h"

namespace launcher {

void installPictures(App &app)
{
    (void)app;
}

} // namespace launcher
