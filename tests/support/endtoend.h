#pragma once

// What the end-to-end drivers share: the reference (the same windows built off screen,
// with services that never leave the machine), the program's surroundings on the
// display (its environment, the window manager), and the helpers that place a
// reference window's controls on the screen and compare a screen grab with them.

#include "platform/qtservices.h"

#include <QImage>
#include <QPoint>
#include <QProcessEnvironment>
#include <QRect>
#include <QSize>
#include <QString>

class QProcess;
class QWidget;

namespace launcher {
class App;
class Form;
class SuperBtn;
} // namespace launcher

namespace launcher::test {

inline QString s(const char16_t *text)
{
    return QString::fromUtf16(text);
}

#ifdef LAUNCHER_BINARY
// The program the user runs: the build's, or an installed one named by
// LAUNCHER_E2E_BINARY (the package check runs the tests on /usr/bin/launcher).
inline QString programUnderTest()
{
    const QString installed = qEnvironmentVariable("LAUNCHER_E2E_BINARY");
    return installed.isEmpty() ? QStringLiteral(LAUNCHER_BINARY) : installed;
}
#endif

// The reference program never leaves the machine or ends the test.
class ReferenceServices : public QtServices
{
public:
    using QtServices::QtServices;
    bool openAddress(const QString &) override { return true; }
    void endProgram(int) override {}
};

// Share of pixels that differ visibly between two images of one size (1 where the
// sizes differ).
double differingShare(const QImage &a, const QImage &b);

// A control's rectangle in its window's coordinates.
QRect rectIn(const QWidget *control, const QWidget *window);

// Where a window of that size stands when it is centred on the screen.
QPoint centredOn(QSize screen, QSize window);

// The button of the catalogue entry of that name in a (reference) main window. The
// drivers name only entries their catalogue has: a name it lacks ends the run.
SuperBtn *catalogueButton(const Form *mainWindow, QStringView entryName);

// Starts openbox with a home of its own (no settings of the user's) and gives it a
// moment to take the display over; false when it did not start.
bool startWindowManager(QProcess &windowManager, const QString &home);

// The environment of the program under test: on the real display and with its web
// view (which the driver's own reference goes without), its settings and data in
// folders below `home`.
QProcessEnvironment programEnvironment(const QString &home);

// Installs every module into the reference, starts it and waits until its main window
// is shown off screen, with all its catalogue pages built; false where that failed.
bool startReference(App &reference);

// Keeps a screen grab as <folder>/<name>.png; an empty folder keeps nothing.
void keepShot(const QString &folder, const QString &name, const QImage &image);

} // namespace launcher::test
