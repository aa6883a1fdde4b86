#include "update/replacescript.h"

namespace launcher {

ReplaceScript replaceScriptFor(const QString &programName)
{
    return windowsReplaceScript(programName);
}

ReplaceScript replaceScriptFor(const QString &programName, const QString &, const QString &)
{
    return windowsReplaceScript(programName);
}

} // namespace launcher
