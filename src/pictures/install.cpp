#include "frame/app.h"
#include "frame/modules.h"
#include "pictures/cards.h"
#include "pictures/memes.h"
#include "pictures/videopage.h"
#include "pictures/viewers.h"
#include "toolkit/form.h"

using namespace Qt::StringLiterals;

namespace launcher {

void installPictures(App &app)
{
    // Each opening builds a new window; it is gone when its modal loop ends.
    for (int i = 0; i < ViewerCount; ++i) {
        app.registerTool(viewerToolId(i),
                         [i](App &a, QWidget *owner) { createViewerWindow(a, i, owner)->load(true); });
    }
    app.registerTool(u"cards"_s, [](App &a, QWidget *owner) { createCardWindow(a, owner)->load(true); });
    app.registerTool(u"memes"_s, [](App &a, QWidget *owner) { createMemeWindow(a, owner)->load(true); });
    app.registerTool(u"videopage"_s,
                     [](App &a, QWidget *owner) { createVideoPageWindow(a, owner)->load(true); });
}

} // namespace launcher
