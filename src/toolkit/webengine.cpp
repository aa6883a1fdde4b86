#include "toolkit/webengine.h"

#include "core/moduleloader.h"

#include <QCoreApplication>
#include <QtGlobal>
#include <QtGui/qtguiglobal.h>

#if QT_CONFIG(opengl)
#include <QOpenGLContext>

// Qt keeps the context that every OpenGL user shares behind this exported call; the
// web engine needs one, but creating it at start-up costs a GL driver load that a
// session without web pages never needs, so it is made here on first use.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);
#endif

namespace launcher {

namespace {

bool prepareWebEngine()
{
    if (qEnvironmentVariableIntValue("LAUNCHER_NO_WEB") == 1)
        return false;
#if QT_CONFIG(opengl)
    if (!QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts) &&
        !QOpenGLContext::globalShareContext()) {
        auto *context = new QOpenGLContext(QCoreApplication::instance());
        // Set even when it cannot be created: the engine then falls back to software.
        context->create();
        qt_gl_set_global_share_context(context);
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    }
#endif
    return true;
}

constinit ModuleLoader<WebEngineFactory> g_loader{u"launcher_web", "LAUNCHER_WEB_PLUGIN",
                                                  "web views show their address instead", prepareWebEngine};

} // namespace

WebEngineFactory *webEngine()
{
    return g_loader.get();
}

bool webEngineLoaded()
{
    return g_loader.loaded();
}

bool webEngineBuilt()
{
#ifdef LAUNCHER_WEB_MODULE_BUILT
    return true;
#else
    return false;
#endif
}

QString webEngineUnavailableText()
{
    return QStringLiteral("网页组件不可用");
}

} // namespace launcher
