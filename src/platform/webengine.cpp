#include "platform/webengine.h"

#include <QCoreApplication>
#include <QDir>
#include <QOpenGLContext>
#include <QPluginLoader>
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
    QString path = qEnvironmentVariable("LAUNCHER_WEB_PLUGIN");
    if (path.isEmpty())
        path = QCoreApplication::applicationDirPath() + QStringLiteral("/launcher_web");
    if (!QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts) &&
        !QOpenGLContext::globalShareContext()) {
        auto *context = new QOpenGLContext(QCoreApplication::instance());
        // Set even when it cannot be created: the engine then falls back to software.
        context->create();
        qt_gl_set_global_share_context(context);
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    }
    QPluginLoader loader(path);
    QObject *instance = loader.instance();
    if (!instance) {
        qWarning("web module not loaded: %s", qPrintable(loader.errorString()));
        return nullptr;
    }
    g_factory = qobject_cast<WebEngineFactory *>(instance);
    return g_factory;
}

bool webEngineLoaded()
{
    return g_factory != nullptr;
}

} // namespace launcher
