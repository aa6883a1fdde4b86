#include "update/replacescript.h"

namespace launcher {

ReplaceScript replaceScriptFor(const QString &programName)
{
    return posixReplaceScript(programName);
}

} // namespace launcher
