#pragma once

#include <QString>

class QObject;

namespace launcher {

// Loads one of the program's own modules (a Qt plugin beside the program, named
// `baseName` without suffix) and returns its root object, or nullptr with a log line
// when it is missing or broken. The environment variable `pathVariable`, when set,
// names the module file instead. The module stays loaded for the rest of the run.
QObject *loadProgramModule(const QString &baseName, const char *pathVariable);

} // namespace launcher
