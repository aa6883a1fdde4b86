#include "update/replacescript.h"

namespace launcher {

ReplaceScript replaceScriptFor(const QString &programName)
{
    return windowsReplaceScript(programName);
}

} // namespace launcher
