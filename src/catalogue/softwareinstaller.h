#pragma once

#include "catalogue/catalogue.h"
#include "catalogue/installedstate.h"
#include "core/installedprograms.h"
#include "core/installerrunner.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <memory>
#include <vector>

class QAbstractButton;

namespace launcher {

class App;
class CataloguePages;
class CatalogueFeedLoader;
class Form;
class DownloadJob;

// What the system says is installed of the catalogue's programs, and the installs the
// downloads list starts. The installed programs are read off the GUI thread: first once
// the main window has painted, then after every install. A child of the main window,
// object name "softwareInstaller".
class SoftwareInstaller : public QObject
{
    Q_OBJECT
public:
    // reader: nullptr where the system keeps no list of installed programs (no state is
    // shown); runner: nullptr where nothing is installed from the list. The entries'
    // records come from the feed loader (the records in force, again when they change).
    SoftwareInstaller(std::unique_ptr<InstalledProgramsReader> reader,
                      std::unique_ptr<InstallerRunner> runner, const CatalogueFeedLoader *feed,
                      QWidget *mainWindow);
    ~SoftwareInstaller() override;

    // The installer of the app's main window; nullptr when none.
    static SoftwareInstaller *of(const App &app);

    // Reads the installed programs again; a read asked for while one runs follows it.
    void readInstalled();
    // Whether a read has finished (the states below are known).
    bool hasRead() const { return m_readCount > 0; }
    int readCount() const { return m_readCount; }

    // The entry's program as the last read found it.
    InstalledState state(const CatalogueEntry &entry) const;
    // The entries whose program is installed in an older version than their record's and
    // whose record says how its file installs (an update from here), in catalogue order.
    QList<const CatalogueEntry *> updatableEntries() const;

    // Shows the states on the tiles of the pages built (showInstalledState), and again
    // whenever a read changes them or another page is built.
    void showOnTiles(Form *mainWindow, CataloguePages *pages);

    // Whether a finished download can be installed: a runner is there, its SHA-256 was
    // checked, and its record says how it installs.
    bool canInstall(const DownloadJob *job) const;

    // An install from the list, as its row shows it.
    struct Run
    {
        enum class Step { None, Checking, Running, Succeeded, Failed };
        Step step = Step::None;
        QString text; // in the user's words; empty for None
        bool active() const { return step == Step::Checking || step == Step::Running; }
    };
    Run run(const QString &key) const { return m_runs.value(key); }

    // Checks the file against its SHA-256 once more (off the GUI thread), then runs its
    // installer and waits for it without blocking the window; the installed programs are
    // read again once it ends. Nothing while an install of the entry is under way.
    void install(DownloadJob *job);

signals:
    // A read has finished: the states may have changed.
    void statesChanged();
    // The run of the entry (key) has moved on.
    void runChanged(const QString &key);
    // The run of the entry has ended; installed: the installer reported success.
    void runFinished(const QString &key, bool installed);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void startRead();
    void updateStates();
    void setRun(const QString &key, Run::Step step, const QString &text);
    void launch(const QString &key, const QString &program, const QStringList &arguments, bool elevated,
                bool silent);

    std::shared_ptr<InstalledProgramsReader> m_reader; // shared with the read under way
    std::unique_ptr<InstallerRunner> m_runner;
    QPointer<const CatalogueFeedLoader> m_feed;
    QPointer<QWidget> m_main;
    bool m_reading = false;
    bool m_readAgain = false;
    int m_readCount = 0;
    std::vector<InstalledProgram> m_programs;
    QHash<QString, InstalledState> m_states; // by entry name, installed ones only
    QHash<QString, Run> m_runs;
};

// Shows the entry's installed state on its tile: a small mark ("已安装" or "可更新",
// object name "安装状态") in its top right corner, and the state in words in its tooltip
// and accessible description. A tile of a program not installed has neither.
void showInstalledState(QAbstractButton *tile, const CatalogueEntry &entry, const InstalledState &state);

} // namespace launcher
