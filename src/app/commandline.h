#pragma once

#include <QString>
#include <QStringList>

namespace launcher {

// What the program's command line asks for. It is read before the application object
// exists, so that --help, --version and a mistyped option need neither a display nor
// a Qt platform.
struct StartOptions
{
    enum class Action { Run, Help, Version, Error };
    Action action = Action::Run;
    // As given: relative names are the caller's, relative to where it started us.
    QString configFile;
    QString screenshotFile;
    // Started by an update's swap helper: say once the main window has painted that this
    // version starts (the helper puts the old version back otherwise).
    bool confirmUpdate = false;
    // What is wrong with the command line, for Action::Error.
    QString error;
};

// Reads `arguments` (without the program's own name). Qt's own options (-platform NAME,
// -style NAME, -reverse, ...) are let through for the application object to take.
StartOptions parseStartOptions(const QStringList &arguments);

// The usage text for --help, the name and version for --version, and the text for a
// mistake in the arguments, each ending with a new line.
QString startHelpText();
QString startVersionText();
QString startErrorText(const QString &error);

// Writes `text` on standard output, or on standard error when `error` is set. A Windows
// program started without a console has neither, so there it shows a message box.
void showCommandLineText(const QString &text, bool error);

} // namespace launcher
