/*
 * Finds a module's file, override first, and has QPluginLoader create its root object.
 */
#include "platform/plugin.h"

#include <QCoreApplication>
#include <QPluginLoader>

namespace launcher {

QObject *loadProgramModule(const QString &baseName, const char *pathVariable)
{
    QString path = qEnvironmentVariable(pathVariable);
    if (path.isEmpty())
        path = QCoreApplication::applicationDirPath() + u'/' + baseName;
    QPluginLoader loader(path);
    // Destroying the loader on return does not unload the library, so the instance stays valid.
    QObject *instance = loader.instance();
    if (!instance)
        qWarning("module %s not loaded: %s", qPrintable(baseName), qPrintable(loader.errorString()));
    return instance;
}

} // namespace launcher
