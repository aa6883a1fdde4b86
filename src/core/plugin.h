#pragma once

#include <QString>
#include <QStringList>

class QObject;

namespace launcher {

// Loads one of the program's own modules (a Qt plugin named `baseName` without
// suffix) and returns its root object, or nullptr with a log line (naming what the
// program does without it, `withoutIt`) when it is missing or broken. The environment
// variable `pathVariable`, when set, names the module file instead. The module stays
// loaded for the rest of the run, and its root object belongs to the program's main
// thread whichever thread loaded it. Callers load through ModuleLoader, which makes
// sure this runs once per module.
QObject *loadProgramModule(const QString &baseName, const char *pathVariable, const char *withoutIt);

// Where the modules are looked for, in this order: beside the program (a build
// folder, an unpacked copy), then the installed module folder.
QStringList moduleFolders(const QString &programFolder);

// The module folder of an installed program: its library folder's "launcher"
// subfolder, found from the program's folder (e.g. /usr/bin ->
// /usr/lib/<multiarch>/launcher), so an install under any prefix finds its modules.
QString installedModuleFolder(const QString &programFolder);

// The name of the marker file a system package puts into the installed module folder.
inline constexpr char16_t PackagedMarkerName[] = u"packaged";

} // namespace launcher
