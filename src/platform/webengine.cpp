#include "platform/webengine.h"

#include "platform/plugin.h"

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QtGlobal>

// Qt keeps the context that every OpenGL user shares behind this exported call; the
// web engine needs one, but creating it at start-up costs a GL driver load that a
// session without web pages never needs, so it is made here on first use.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);

namespace launcher {

namespace {
bool g_tried = false;
WebEngineFactory *g_factory = nullptr;
} // namespace

WebEngineFactory *webEngine()
{
    if (g_tried)
        return g_factory;
    g_tried = true;
    if (qEnvironmentVariableIntValue("LAUNCHER_NO_WEB") == 1)
        return nullptr;
    if (!QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts) &&
        !QOpenGLContext::globalShareContext()) {
        auto *context = new QOpenGLContext(QCoreApplication::instance());
        // Set even when it cannot be created: the engine then falls back to software.
        context->create();
        qt_gl_set_global_share_context(context);
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    }
    g_factory = qobject_cast<WebEngineFactory *>(
        loadProgramModule(QStringLiteral("launcher_web"), "LAUNCHER_WEB_PLUGIN"));
    return g_factory;
}

bool webEngineLoaded()
{
    return g_factory != nullptr;
}

} // namespace launcher
