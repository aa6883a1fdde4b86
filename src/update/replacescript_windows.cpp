/*
 * Both overloads build the script from the program name alone, relative to the current directory.
 */
#include "update/replacescript.h"

namespace launcher {

ReplaceScript replaceScriptFor(const QString &programName)
{
    return windowsScriptFor(programName);
}

ReplaceScript replaceScriptFor(const QString &programName, const QString &, const QString &)
{
    return windowsScriptFor(programName);
}

} // namespace launcher
