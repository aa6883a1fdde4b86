/*
 * Reads which programs are installed, matches them against the catalogue's records to mark the
 * tiles, and runs downloaded installers. A background read replaces m_programs; updateStates then
 * rebuilds m_states from it and the feed's records and emits statesChanged, which redraws the
 * tiles. An install goes from canInstall through a fresh file check to launch, each step recorded
 * by setRun under the download's key. An installer that ends without crashing starts another read,
 * which brings the tiles up to date.
 */
#include "catalogue/softwareinstaller.h"

#include "catalogue/downloadjob.h"
#include "catalogue/installcommand.h"
#include "catalogue/pages.h"
#include "core/worker.h"
#include "frame/app.h"
#include "toolkit/form.h"

#include <QAbstractButton>
#include <QEvent>
#include <QLabel>
#include <QTimer>

namespace launcher {

SoftwareInstaller::SoftwareInstaller(std::unique_ptr<InstalledProgramsReader> reader,
                                     std::unique_ptr<InstallerRunner> runner, const CatalogueFeedLoader *feed,
                                     QWidget *mainWindow)
    : QObject(mainWindow), m_reader(std::move(reader)), m_runner(std::move(runner)), m_feed(feed),
      m_main(mainWindow)
{
    setObjectName(QStringLiteral("softwareInstaller"));
    if (feed)
        connect(feed, &CatalogueFeedLoader::entryRecordsChanged, this, &SoftwareInstaller::updateStates);
    // Never before the first paint: start-up pays nothing for the registry.
    if (m_reader && mainWindow)
        mainWindow->installEventFilter(this);
}

SoftwareInstaller::~SoftwareInstaller() = default;

SoftwareInstaller *SoftwareInstaller::of(const App &app)
{
    Form *main = app.mainWindow();
    // The constructor makes the main window the parent, so searching its direct children is
    // enough.
    return main ? main->findChild<SoftwareInstaller *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

bool SoftwareInstaller::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_main && event->type() == QEvent::Paint) {
        // Only the first paint counts; later reads are asked for through readInstalled.
        m_main->removeEventFilter(this);
        // The zero timer lets this paint finish before the read starts.
        QTimer::singleShot(0, this, &SoftwareInstaller::readInstalled);
    }
    return false;
}

void SoftwareInstaller::readInstalled()
{
    if (!m_reader)
        return;
    // The read under way may already be past what has just changed, so its result cannot answer
    // this call. One flag is enough: three calls during a read lead to a single further read.
    if (m_reading) {
        m_readAgain = true;
        return;
    }
    startRead();
}

void SoftwareInstaller::startRead()
{
    m_reading = true;
    m_readAgain = false;
    // The task holds its own share of the reader, so the reader stays alive even if this object is
    // destroyed while the read runs.
    runInBackground(
        this, [reader = m_reader] { return reader->read(); },
        [](SoftwareInstaller *self, std::vector<InstalledProgram> programs) {
            // Cleared before updateStates: a statesChanged handler that calls readInstalled then
            // starts a read at once, and startRead resets m_readAgain, so the check below does not
            // start a second one.
            self->m_reading = false;
            self->m_programs = std::move(programs);
            ++self->m_readCount;
            self->updateStates();
            if (self->m_readAgain)
                self->startRead();
        });
}

void SoftwareInstaller::updateStates()
{
    // A feed can be accepted before the first read is back; publishing then would report every
    // program as not installed.
    if (m_readCount == 0)
        return;
    const CatalogueRecords *records = m_feed ? &m_feed->entryRecords() : nullptr;
    // Rebuilt from nothing, so a program uninstalled since the last read loses its state.
    m_states.clear();
    for (const CatalogueEntry &entry : catalogueEntries()) {
        if (!records || !hasCatalogueRecord(entry))
            continue;
        const CatalogueRecord &record = records->of(entry);
        // With neither a product code nor a display name there is nothing to look the program up
        // by.
        if (record.install.productCode.isEmpty() && record.install.displayName.isEmpty())
            continue;
        const InstalledState state = installedState(record, m_programs);
        if (state.installed)
            m_states.insert(QString::fromUtf16(entry.name), state);
    }
    emit statesChanged();
}

InstalledState SoftwareInstaller::state(const CatalogueEntry &entry) const
{
    // An entry missing from m_states gives a default-constructed state.
    return m_states.value(QString::fromUtf16(entry.name));
}

QList<const CatalogueEntry *> SoftwareInstaller::updatableEntries() const
{
    QList<const CatalogueEntry *> entries;
    const CatalogueRecords *records = m_feed ? &m_feed->entryRecords() : nullptr;
    for (const CatalogueEntry &entry : catalogueEntries()) {
        if (records && state(entry).updatable() && installsWithCommand(records->of(entry).install))
            entries.append(&entry);
    }
    return entries;
}

void SoftwareInstaller::showOnTiles(Form *mainWindow, CataloguePages *pages)
{
    // page: one page just built, or -1 for every page built so far.
    const auto show = [this, main = QPointer<Form>(mainWindow),
                       pages = QPointer<CataloguePages>(pages)](int page) {
        // The connections below last as long as this object, which may be longer than the pages,
        // hence the guarded pointers.
        if (!main || !pages || !hasRead())
            return;
        for (const CatalogueEntry &entry : catalogueEntries()) {
            // show(3) touches the entries of page 3 only; show(-1) passes over pages not built
            // yet, as their buttons do not exist.
            if (!hasCatalogueRecord(entry) || (page < 0 ? !pages->isBuilt(entry.page) : entry.page != page))
                continue;
            showInstalledState(main->get(catalogueButtonId(entry)), entry, state(entry));
        }
    };
    connect(pages, &CataloguePages::pageBuilt, this, show);
    connect(this, &SoftwareInstaller::statesChanged, this, [show] { show(-1); });
    // Pages built and reads finished before this call have already sent their signals.
    show(-1);
}

bool SoftwareInstaller::canInstall(const DownloadJob *job) const
{
    return m_runner && job && job->state() == DownloadJob::State::Complete && job->sha256Checked() &&
           installCommand(job->install(), job->filePath()).has_value();
}

void SoftwareInstaller::setRun(const QString &key, Run::Step step, const QString &text)
{
    // Stored before the signals, so a handler that calls run(key) sees the new step.
    m_runs.insert(key, {step, text});
    emit runChanged(key);
    if (step == Run::Step::Succeeded || step == Run::Step::Failed)
        emit runFinished(key, step == Run::Step::Succeeded);
}

void SoftwareInstaller::install(DownloadJob *job)
{
    // A second press while the run is Checking or Running is ignored; after Succeeded or Failed
    // the entry can be installed again.
    if (!job || run(job->key()).active())
        return;
    const QString key = job->key();
    if (!canInstall(job)) {
        // Said on the row: a press never ends in nothing.
        setRun(key, Run::Step::Failed,
               job->sha256Checked() ? QStringLiteral("无法安装：软件目录没有说明它的安装方式")
                                    : installerCheckText(InstallerCheck::NoPromise));
        return;
    }
    // canInstall has just found a value for the same arguments, so the optional is not empty.
    // Command, key, path and hash are copied, and nothing after this needs the job, which may go
    // away during the check.
    const InstallCommand command = *installCommand(job->install(), job->filePath());
    setRun(key, Run::Step::Checking, QStringLiteral("正在再次校验 SHA-256…"));
    // The download folder can be written by anyone who can write there: the file that
    // runs is the one that was checked, read again just before.
    runInBackground(
        this, [path = job->filePath(), sha256 = job->sha256()] { return checkInstallerFile(path, sha256); },
        [key, command](SoftwareInstaller *self, InstallerCheck check) {
            if (check != InstallerCheck::Matches) {
                self->setRun(key, Run::Step::Failed, installerCheckText(check));
                return;
            }
            self->launch(key, command.program, command.arguments, command.elevated, command.silent);
        });
}

void SoftwareInstaller::launch(const QString &key, const QString &program, const QStringList &arguments,
                               bool elevated, bool silent)
{
    setRun(key, Run::Step::Running,
           silent ? QStringLiteral("正在安装…") : QStringLiteral("安装程序已打开，请在它的窗口中完成安装…"));
    // install gets here only after canInstall has found a runner. The exit code is looked at last,
    // since it means something only for an installer that started and did not crash.
    m_runner->start(program, arguments, elevated, this, [this, key](const InstallerExit &exit) {
        if (!exit.started) {
            setRun(key, Run::Step::Failed, QStringLiteral("安装失败：") + exit.error);
            return;
        }
        if (exit.crashed) {
            setRun(key, Run::Step::Failed, QStringLiteral("安装失败：安装程序意外结束"));
            return;
        }
        const InstallOutcome outcome = installOutcome(exit.exitCode);
        // A pending restart still counts as success.
        const bool done = outcome == InstallOutcome::Done || outcome == InstallOutcome::DoneRestartNeeded;
        // What the installer changed shows on the tiles once the read is back.
        readInstalled();
        // This can come before the new read is back, so runFinished handlers may still see the old
        // states.
        setRun(key, done ? Run::Step::Succeeded : Run::Step::Failed, installOutcomeText(exit.exitCode));
    });
}

void showInstalledState(QAbstractButton *tile, const CatalogueEntry &entry, const InstalledState &state)
{
    if (!tile)
        return;
    const QString name = QStringLiteral("安装状态");
    // Found again by its object name, so repeated calls reuse one label per tile.
    auto *mark = tile->findChild<QLabel *>(name, Qt::FindDirectChildrenOnly);
    const QString accessible = catalogueAccessibleName(entry);
    const QString words = installedStateText(state);
    tile->setAccessibleDescription(words);
    // A placeholder's tooltip is left as it is.
    if (entry.action != Action::Placeholder)
        tile->setToolTip(words.isEmpty() ? accessible : accessible + u'\n' + words);
    if (!state.installed) {
        // Hidden rather than deleted; a later install shows the same label again.
        if (mark)
            mark->hide();
        return;
    }
    if (!mark) {
        mark = new QLabel(tile);
        mark->setObjectName(name);
        // Presses on the mark go through to the tile beneath.
        mark->setAttribute(Qt::WA_TransparentForMouseEvents);
        mark->setAlignment(Qt::AlignCenter);
        QFont font = mark->font();
        font.setPixelSize(10);
        font.setBold(true);
        mark->setFont(font);
    }
    mark->setText(installedMarkText(state));
    // The tiles are green: installed is a white label with green words, a newer version
    // an orange one that stands out. A style sheet of its own, so the tile's style and
    // palette do not reach it.
    mark->setStyleSheet(
        state.updatable()
            ? QStringLiteral("QLabel { background: #d66e0a; color: #ffffff; border: 1px solid #ffffff;"
                             " border-radius: 3px; padding: 0px 3px; }")
            : QStringLiteral("QLabel { background: #ffffff; color: #1e7a34; border: 1px solid #228b3a;"
                             " border-radius: 3px; padding: 0px 3px; }"));
    // The move below uses the label's width, which depends on the text just set.
    mark->adjustSize();
    // In the top right corner of the drawn tile (the icon's square, inset as the tile
    // icon draws it), not of the button around it.
    const int side = qMin(tile->iconSize().width(), tile->iconSize().height());
    // A 64 pixel icon on a 100 by 90 tile gives an inset of 3 and a 58 pixel square at (21, 16).
    const int inset = side * 6 / 100;
    const QRect square(QPoint((tile->width() - side) / 2 + inset, (tile->height() - side) / 2 + inset),
                       QSize(side - 2 * inset, side - 2 * inset));
    // In that example right() is 78, so a mark 36 wide goes to (44, 14), standing out one pixel to
    // the right of the square and two above it.
    mark->move(square.right() - mark->width() + 2, square.top() - 2);
    mark->show();
    mark->raise();
}

} // namespace launcher
