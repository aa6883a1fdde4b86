#include "update/replacescript.h"

#include "core/text.h"
#include "update/selfreplace.h"

namespace launcher {

ReplaceScript windowsReplaceScript(const QString &programName)
{
    ReplaceScript s;
    s.fileName = QString::fromUtf8(kUpdateBatchFileName.data(), qsizetype(kUpdateBatchFileName.size()));
    s.bytes = toGbk(QString::fromStdString(batchScriptUtf8(programName.toStdString())));
    // A batch file is run through its interpreter; "del %0" then names the script
    // exactly as given here, relative to the program's directory.
    s.program = QStringLiteral("cmd.exe");
    s.arguments = {QStringLiteral("/c"), s.fileName};
    return s;
}

ReplaceScript posixReplaceScript(const QString &programName, const QString &programDir,
                                 const QString &tempPath)
{
    ReplaceScript s;
    s.fileName = QString::fromUtf8(kUpdateShellFileName.data(), qsizetype(kUpdateShellFileName.size()));
    s.bytes = QByteArray::fromStdString(
        posixScriptUtf8(programName.toStdString(), programDir.toStdString(), tempPath.toStdString()));
    s.program = QStringLiteral("/bin/sh");
    s.arguments = {s.fileName};
    return s;
}

} // namespace launcher
