/*
 * Both overloads hand over to posixReplaceScript; the short one leaves its folder and download
 * path empty.
 */
#include "update/replacescript.h"

namespace launcher {

ReplaceScript replaceScriptFor(const QString &programName)
{
    return posixReplaceScript(programName);
}

ReplaceScript replaceScriptFor(const QString &programName, const QString &programDir, const QString &tempPath)
{
    return posixReplaceScript(programName, programDir, tempPath);
}

} // namespace launcher
