/*
 * Registers the picture tools with the application under their ids. Each is stored as a function
 * that builds its window and loads it modally, so no window exists until a tool is opened.
 */
#include "frame/app.h"
#include "frame/modules.h"
#include "frame/toolids.h"
#include "pictures/cards.h"
#include "pictures/memes.h"
#include "pictures/videopage.h"
#include "pictures/viewers.h"
#include "toolkit/form.h"

namespace launcher {

namespace {

// Each opening builds a new window; it is gone when its modal loop ends.
template <typename Window> void openModal(App &app, QWidget *owner)
{
    (new Window(app, owner))->load(true);
}

} // namespace

void installPictures(App &app)
{
    for (int i = 0; i < ViewerCount; ++i) {
        // One window class serves all viewers; i, captured by value to outlast the loop, tells it
        // which one to be.
        app.registerTool(QString::fromUtf16(toolIds::viewers[std::size_t(i)]),
                         [i](App &a, QWidget *owner) { (new ViewerWindow(a, i, owner))->load(true); });
    }
    app.registerTool(QString::fromUtf16(toolIds::cards), openModal<CardWindow>);
    app.registerTool(QString::fromUtf16(toolIds::memes), openModal<MemeWindow>);
    app.registerTool(QString::fromUtf16(toolIds::videoPage), openModal<VideoPageWindow>);
}

} // namespace launcher
