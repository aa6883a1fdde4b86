#pragma once

#include "catalogue/downloadjob.h"
#include "catalogue/softwareinstaller.h"

#include <QDialog>
#include <QFrame>
#include <QHash>
#include <QMutex>
#include <QPointer>
#include <QSet>

#include <functional>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace launcher {

class App;
class Config;

// Opens a local file or folder with the desktop's own handler (the file scheme's
// URL handler, which tests replace).
bool openLocalPath(const QString &path);

// Sizes, speeds and durations as the list shows them.
QString formatBytes(qint64 bytes);
QString formatDuration(qint64 seconds);

// Where the downloads list opens (its frame's top-left corner) so that it hides as
// little of the main window as it can: beside it on the right, else on the left,
// else below it; where none of these is free, where it covers the least. The list
// stays inside the screen's available area (at its top-left corner when larger).
QPoint downloadsListPlacement(const QRect &mainFrame, const QSize &listSize, const QRect &available);

// The parts of a row of the downloads list.
struct DownloadRowControls
{
    QLabel *name;            // 文件名
    QLabel *size;            // 大小
    QProgressBar *progress;  // 进度
    QLabel *speed;           // 速度
    QLabel *left;            // 剩余时间
    QLabel *status;          // 状态: the state or error in words
    QLabel *installStatus;   // 安装状态: how an install of the file went; hidden when none
    QPushButton *cancel;     // 取消
    QPushButton *retry;      // 重试
    QPushButton *openFile;   // 打开文件
    QPushButton *openFolder; // 打开文件夹
    QPushButton *remove;     // 移除
    QPushButton *page;       // 打开官网: the vendor's page, shown where the record names one
    QPushButton *install;    // 安装: runs a checked installer, shown where it can be installed
};

// One line of the downloads list: the file's name, size, progress, speed, time left,
// its state or error in words, and the buttons that act on it.
class DownloadRow : public QFrame
{
    Q_OBJECT
public:
    DownloadRow(DownloadJob *job, QWidget *parent = nullptr);
    DownloadJob *job() const { return m_job; }
    const DownloadRowControls &controls() const { return m_c; }
    // What installs the finished file; none: the row offers no install.
    void setInstaller(SoftwareInstaller *installer);
    void refresh();
    // Marks the row for a moment so the eye finds it.
    void highlight();

signals:
    // The user takes the row off the list.
    void removeRequested(const QString &key);
    // The user asks for the vendor's page of a download that failed.
    void pageRequested(const QString &url);
    // The user asks to install the finished file.
    void installRequested(const QString &key);

private:
    QPointer<DownloadJob> m_job;
    QPointer<SoftwareInstaller> m_installer;
    bool m_installOffered = false;
    DownloadRowControls m_c;
};

// The downloads list: one window, not modal, newest download first.
class DownloadsWindow : public QDialog
{
    Q_OBJECT
public:
    explicit DownloadsWindow(QWidget *owner = nullptr);
    DownloadRow *addRow(DownloadJob *job);
    void removeRow(const QString &key);
    DownloadRow *row(const QString &key) const;
    // Rows from top to bottom.
    QList<DownloadRow *> rows() const;
    // Moves the row to the top, scrolls to it and shows the window in front.
    void bringForward(const QString &key);
    void showInFront();

    // The line over the rows about updates of installed programs: "N 个软件可更新" with
    // 全部更新, or the progress of updating them; hidden when text is empty.
    void setUpdatesLine(const QString &text, bool offerUpdateAll);
    QLabel *updatesLabel() const { return m_updatesLabel; }
    QPushButton *updateAllButton() const { return m_updateAll; }

signals:
    void updateAllRequested();

private:
    // Puts the list where it hides the least of its owner, the first time it shows.
    void placeBesideOwner();

    bool m_placed = false;
    // The rows by their download's key.
    QHash<QString, QPointer<DownloadRow>> m_rows;
    QScrollArea *m_scroll;
    QWidget *m_list;
    QVBoxLayout *m_layout;
    QLabel *m_folderLabel;
    QWidget *m_updatesLine;
    QLabel *m_updatesLabel;
    QPushButton *m_updateAll;
};

// The catalogue's downloads: at most one per entry at a time, any number at once.
// The list outlives the program: its rows are kept in the user's data folder
// (downloadsStateFile()) whenever one is added, gets its name, finishes, fails, is
// cancelled or removed; the next run shows them again and continues the unfinished
// ones from their partial data once the main window has painted. Each download
// folder has its own list.
class CatalogueDownloads : public QObject
{
    Q_OBJECT
public:
    CatalogueDownloads(const Config &config, QWidget *owner);
    // Writes the newest list now if a write is waiting or under way, so that the file
    // holds it before the program goes on (or ends).
    ~CatalogueDownloads() override;

    // The downloads of the app's main window; nullptr when none.
    static CatalogueDownloads *of(const App &app);

    // The configured download folder, or the user's Downloads folder.
    static QString downloadFolder(const Config &config);

    // Starts the download of an entry, or brings its row forward when it is still
    // under way. A finished or failed entry starts again. The expected SHA-256's
    // source (the catalogue feed or the configuration) is the record's.
    // installWhenDone: the checked file is installed as soon as it is there (as it is
    // for every download while the auto-install setting is on).
    void request(const QString &key, const QString &address, const DownloadJob::Expected &expected = {},
                 bool installWhenDone = false);

    // Installs what the list downloads (the 安装 buttons, installs when done, updates);
    // without one the list installs nothing.
    void setInstaller(SoftwareInstaller *installer);
    SoftwareInstaller *installer() const { return m_installer; }

    // One program to update: its entry and what to fetch.
    struct Update
    {
        QString key;
        QString address;
        DownloadJob::Expected expected;
    };
    // Downloads and installs each, one after another; the list's updates line shows how
    // far it has come. Nothing while an earlier round is under way.
    void updateAll(const QList<Update> &updates);
    bool updatingAll() const { return m_updateTotal > 0; }

    // Stops every running transfer, keeping what was received (the program ends).
    void stopAll();

    // What opens a vendor's page that a row offers (the system's browser).
    void setPageOpener(std::function<void(const QString &)> opener) { m_pageOpener = std::move(opener); }

    // Takes a row that is not under way off the list, with what it left unfinished on
    // disk; a finished file stays.
    void remove(const QString &key);

    QString stateFile() const { return m_stateFile; }

    DownloadJob *job(const QString &key) const { return m_jobs.value(key); }
    // nullptr until the first download.
    DownloadsWindow *window() const { return m_window; }
    QString folder() const { return m_settings.folder; }

signals:
    // 全部更新 was pressed: the owner of the records answers with updateAll().
    void updateAllRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ensureWindow();
    DownloadJob *addJob(const QString &key, const QString &address, const DownloadJob::Expected &expected);
    void restore();
    void resumeUnfinished();
    // Writes the list when what is kept of it has changed. The file is written and
    // flushed to disk off the GUI thread (a flush can wait long on a disk that the
    // transfers keep busy), one write at a time, the newest list last.
    void save();
    void writeNextState();
    // A download that is to be installed has ended: installs it, or moves the updates on.
    void onJobChanged(DownloadJob *job);
    void startNextUpdate();
    void showUpdatesLine();

    QPointer<QWidget> m_owner;
    QString m_stateFile;
    QList<SavedDownload> m_saved; // what the file holds, or is about to, of this folder's list
    bool m_unwritten = false;     // m_saved is newer than the last write started
    bool m_writing = false;
    quint64 m_stateWriteCount = 0;
    // Shared with the writes under way: the file is written by one at a time, and a write
    // that comes after a newer one leaves the file alone.
    struct StateWrites
    {
        QMutex lock;
        quint64 newestWritten = 0;
    };
    std::shared_ptr<StateWrites> m_stateWrites = std::make_shared<StateWrites>();
    bool m_restoring = false;
    DownloadJob::Settings m_settings;
    QHash<QString, QPointer<DownloadJob>> m_jobs;
    QPointer<DownloadsWindow> m_window;
    std::function<void(const QString &)> m_pageOpener;
    QPointer<SoftwareInstaller> m_installer;
    bool m_autoInstall = false;
    QSet<QString> m_installWhenDone; // entries installed once their download is checked
    // The round of updates under way: what is still to come, the entry at hand, counts.
    QList<Update> m_updates;
    QString m_updating;
    int m_updateTotal = 0;
    int m_updatesSucceeded = 0;
    QString m_updatesSummary; // the last round's outcome, shown until the next read
};

} // namespace launcher
