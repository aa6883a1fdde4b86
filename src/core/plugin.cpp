#include "core/plugin.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>

// The installed module folder relative to the installed program's folder; the build
// sets it from its install folders.
#ifndef LAUNCHER_MODULE_DIR_FROM_BIN
#define LAUNCHER_MODULE_DIR_FROM_BIN "../lib/launcher"
#endif

namespace launcher {

QString installedModuleFolder(const QString &programFolder)
{
    return QDir::cleanPath(programFolder + u'/' + QLatin1String(LAUNCHER_MODULE_DIR_FROM_BIN));
}

QStringList moduleFolders(const QString &programFolder)
{
    return {programFolder, installedModuleFolder(programFolder)};
}

QObject *loadProgramModule(const QString &baseName, const char *pathVariable, const char *withoutIt)
{
    const QString named = qEnvironmentVariable(pathVariable);
    QStringList candidates;
    if (!named.isEmpty()) {
        candidates.append(named);
    } else {
        const QStringList folders = moduleFolders(QCoreApplication::applicationDirPath());
        for (const QString &folder : folders)
            candidates.append(folder + u'/' + baseName);
    }
    QStringList errors;
    for (const QString &path : std::as_const(candidates)) {
        QPluginLoader loader(path);
        if (QObject *instance = loader.instance()) {
            // Loaded on a worker thread, the root object would belong to a thread that
            // ends; it belongs to the main thread like the rest of the program.
            QCoreApplication *application = QCoreApplication::instance();
            if (application && instance->thread() != application->thread())
                instance->moveToThread(application->thread());
            return instance;
        }
        errors.append(loader.errorString());
    }
    qWarning("module %s not loaded (%s): %s", qPrintable(baseName), withoutIt,
             qPrintable(errors.join(u"; ")));
    return nullptr;
}

} // namespace launcher
