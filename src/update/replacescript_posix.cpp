#include "update/replacescript.h"

#include "update/selfreplace.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace launcher {

ReplaceScript replaceScriptFor(const QString &programName)
{
    // The running program's own folder, whatever the current directory is: the script
    // must replace the file that runs, not a file of the same name elsewhere.
    const QString programDir = QFileInfo(QCoreApplication::applicationFilePath()).absolutePath();
    const QString tempPath = QDir::current().absoluteFilePath(
        QString::fromUtf8(kUpdateTempFileName.data(), qsizetype(kUpdateTempFileName.size())));
    return posixReplaceScript(programName, programDir, tempPath);
}

} // namespace launcher
