/*
 * Registers a factory under the video-parse tool id; each call of it builds a fresh window and
 * loads it.
 */
#include "frame/app.h"
#include "frame/modules.h"
#include "frame/toolids.h"
#include "videoparse/videoparsewindow.h"

namespace launcher {

void installVideoParse(App &app)
{
    app.registerTool(QString::fromUtf16(toolIds::videoParse),
                     [](App &app, QWidget *owner) { (new VideoParseWindow(app, owner))->load(true); });
}

} // namespace launcher
