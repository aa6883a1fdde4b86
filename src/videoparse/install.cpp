#include "frame/app.h"
#include "frame/modules.h"
#include "videoparse/videoparsewindow.h"

namespace launcher {

void installVideoParse(App &app)
{
    app.registerTool(QStringLiteral("videoparse"),
                     [](App &app, QWidget *owner) { createVideoParseWindow(app, owner)->load(true); });
}

} // namespace launcher
