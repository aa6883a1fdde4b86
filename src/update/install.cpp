#include "frame/app.h"
#include "frame/modules.h"
#include "toolkit/afterpaint.h"
#include "update/menuwindows.h"
#include "update/updater.h"
#include "update/wholeupdate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QWidget>

namespace launcher {

namespace {

// How often and how long the start retries removing an update's leftovers that are still in
// use (the swap helper or setup program that started this copy ends a moment after it).
constexpr int LeftoverRetryMs = 2000;
constexpr int LeftoverRetries = 60;

bool hasUpdateLeftovers(const QString &programDir)
{
    const QDir dir(programDir);
    for (const char *name : {kSetupDownloadName, kPortableDownloadName, kStagingFolderName}) {
        if (QFileInfo::exists(dir.filePath(QLatin1String(name))))
            return true;
    }
    return false;
}

} // namespace

void installUpdate(App &app)
{
    // The download manager and its parameters live from here to the exit routine.
    Updater &updater = Updater::instance();
    updater.setUp(app.services(), app.config());
    updater.setStatusReporter(&reportToUpdateWindows);

    app.setMenuAction(MenuEntry::Update, [](App &a) { (new UpdateWindow(a))->load(false); });
    app.setMenuAction(MenuEntry::Feedback, [](App &a) { (new FeedbackWindow(a))->load(false); });
    app.setMenuAction(MenuEntry::About, [](App &a) { (new AboutWindow(a))->load(false); });
}

void settleUpdateAfterStart(QWidget *mainWindow, const QString &programDir, bool confirmStart)
{
    if (confirmStart) {
        runAfterFirstPaint(mainWindow, 0, [programDir] {
            QFile confirmed(
                QDir(programDir)
                    .filePath(QLatin1String(kStagingFolderName) + u'/' + QLatin1String(kConfirmedName)));
            if (!confirmed.open(QIODevice::WriteOnly))
                qWarning("update: cannot confirm the start in %s", qPrintable(confirmed.fileName()));
        });
    }
    if (!hasUpdateLeftovers(programDir))
        return;
    runAfterFirstPaint(mainWindow, LeftoverRetryMs, [mainWindow, programDir] {
        auto *timer = new QTimer(mainWindow);
        timer->setInterval(LeftoverRetryMs);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, programDir, tries = 0]() mutable {
            if (removeUpdateLeftovers(programDir) || ++tries >= LeftoverRetries) {
                timer->stop();
                timer->deleteLater();
            }
        });
        if (removeUpdateLeftovers(programDir))
            timer->deleteLater();
        else
            timer->start();
    });
}

} // namespace launcher
