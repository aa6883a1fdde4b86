#include "platform/webengine.h"

#include <QCoreApplication>
#include <QDir>
#include <QPluginLoader>
#include <QtGlobal>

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
