/*
 * Prepares the two sides of a screen comparison and measures how far they agree. One side is an
 * App started in the driver's own process; the other runs as child processes, whose environments
 * are edited copies, so the driver's own stays as it was. A control found in the reference gets
 * its place from rectIn, centredOn gives the window's, and differingShare compares two images
 * pixel by pixel.
 */
#include "endtoend.h"

#include "catalogue/catalogue.h"
#include "catalogue/pages.h"
#include "frame/app.h"
#include "frame/modules.h"
#include "toolkit/form.h"
#include "toolkit/widgets.h"

#include <QDir>
#include <QProcess>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <cstdlib>

namespace launcher::test {

double differingShare(const QImage &a, const QImage &b)
{
    // Two null images have equal sizes, so the null test is needed to keep the division below from
    // being 0/0.
    if (a.size() != b.size() || a.isNull())
        return 1.0;
    // The loops read each scan line as QRgb, which holds only for 32-bit pixels.
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    qint64 differing = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const auto *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            const int d =
                std::max({std::abs(qRed(p[col]) - qRed(q[col])), std::abs(qGreen(p[col]) - qGreen(q[col])),
                          std::abs(qBlue(p[col]) - qBlue(q[col]))});
            // The largest channel difference decides: 100 against 148 in red alone gives 48 and is
            // not counted, 149 is; 40 in all three channels is not.
            if (d > 48)
                ++differing;
        }
    }
    return double(differing) / double(qint64(x.width()) * x.height());
}

QRect rectIn(const QWidget *control, const QWidget *window)
{
    // mapTo needs window to be an ancestor of control.
    return QRect(control->mapTo(window, QPoint(0, 0)), control->size());
}

QPoint centredOn(QSize screen, QSize window)
{
    // Integer division drops the half pixel: 1367 less 1000 gives 183. A window larger than the
    // screen gets negative coordinates.
    return QPoint((screen.width() - window.width()) / 2, (screen.height() - window.height()) / 2);
}

SuperBtn *catalogueButton(const Form *mainWindow, QStringView entryName)
{
    const CatalogueEntry *entry = findCatalogueEntry(entryName);
    if (!entry)
        qFatal("no catalogue entry %s", qPrintable(entryName.toString()));
    return mainWindow->get(catalogueButtonId(*entry));
}

bool startWindowManager(QProcess &windowManager, const QString &home)
{
    windowManager.setProgram(QStringLiteral("openbox"));
    windowManager.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    windowManager.setStandardOutputFile(QProcess::nullDevice());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    windowManager.setProcessEnvironment(env);
    windowManager.start();
    if (!windowManager.waitForStarted())
        return false;
    // waitForStarted only tells that the process runs, not that it already manages windows.
    QTest::qWait(500);
    return true;
}

QProcessEnvironment programEnvironment(const QString &home)
{
    const QDir folder(home);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A child inherits whatever the driver was started with, so both variables must leave the
    // copy.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("LAUNCHER_NO_WEB"));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), folder.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), folder.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    return env;
}

bool startReference(App &reference)
{
    installAllModules(reference);
    reference.start();
    if (!QTest::qWaitForWindowExposed(reference.mainWindow()))
        return false;
    auto *pages = reference.mainWindow()->findChild<CataloguePages *>();
    if (!pages)
        return false;
    // The pages object is looked up only after start() and the exposed window.
    pages->ensureAll();
    return true;
}

void keepShot(const QString &folder, const QString &name, const QImage &image)
{
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        image.save(QDir(folder).filePath(name + QStringLiteral(".png")));
    }
}

} // namespace launcher::test
