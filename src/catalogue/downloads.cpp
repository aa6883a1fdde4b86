/*
 * Shows catalogue downloads as rows in a list window, keeps those rows in a state file between
 * runs and hands finished files to the installer. A request creates or reuses a job; the job's
 * changed signal then redraws its row, starts a pending install or moves an update round on, and
 * saves the list if a kept field differs. State writes run in the background on copies, ordered by
 * a lock and a running number, and the destructor writes what is still pending. An update round
 * takes its entries one at a time, waiting for an install to finish or a download to end without a
 * file.
 */
#include "catalogue/downloads.h"

#include "catalogue/softwareinstaller.h"

#include "core/config.h"
#include "core/exitroutines.h"
#include "core/settings.h"
#include "core/worker.h"
#include "frame/app.h"

#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace launcher {

// The path goes through fromLocalFile() so that characters with a meaning in URLs, such as # or %,
// stay part of the file name. The result says whether the desktop took the request, not whether a
// program managed to show the file.
bool openLocalPath(const QString &path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

QString formatBytes(qint64 bytes)
{
    if (bytes < 0)
        return QStringLiteral("未知");
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(" B");
    static const char *const units[] = {"KB", "MB", "GB", "TB"};
    double value = double(bytes);
    // Starts one below the first unit because the value is at least 1024 here, so the loop divides
    // at least once and the index ends between 0 and 3. 1536 bytes become 1.5 and print as "1.50
    // KB"; 10240 print as "10.0 KB". Beyond the last unit the number simply grows.
    int unit = -1;
    while (value >= 1024.0 && unit < 3) {
        value /= 1024.0;
        ++unit;
    }
    return QString::number(value, 'f', value < 10 ? 2 : 1) + u' ' + QLatin1StringView(units[unit]);
}

// Hours appear only when there are some, and are not padded: 65 seconds give "01:05", 3725 give
// "1:02:05". A negative value stands for an unknown time, as secondsLeft() reports it.
QString formatDuration(qint64 seconds)
{
    if (seconds < 0)
        return QStringLiteral("--:--");
    const qint64 h = seconds / 3600;
    const qint64 m = (seconds / 60) % 60;
    const qint64 s = seconds % 60;
    const auto two = [](qint64 v) { return QString::number(v).rightJustified(2, u'0'); };
    if (h > 0)
        return QString(QString::number(h) + u':' + two(m) + u':' + two(s));
    return QString(two(m) + u':' + two(s));
}

namespace {

// lo when the range is empty (the list is larger than the screen).
int clampInto(int value, int lo, int hi)
{
    return hi < lo ? lo : qBound(lo, value, hi);
}

// How much of [start, start + length) lies inside [otherStart, otherStart + otherLength).
int overlapLength(int start, int length, int otherStart, int otherLength)
{
    // The earlier end minus the later start, floored at 0 for ranges that are apart or merely
    // touch. A range from 0 of length 100 against one from 60 of length 100 gives 100 - 60 = 40.
    return qMax(0, qMin(start + length, otherStart + otherLength) - qMax(start, otherStart));
}

} // namespace

// Tries the right side of the main window, then the left, then below, and takes the first that
// fits on the screen whole. Edges are computed as x + width because QRect::right() is one pixel
// less. With a 1920 x 1040 screen, a main window of 800 x 600 at (100, 100) and a list of 560 x
// 360, rightX is 900 and lastX is 1360, so the list goes to (900, 100).
QPoint downloadsListPlacement(const QRect &mainFrame, const QSize &listSize, const QRect &available)
{
    const int w = listSize.width();
    const int h = listSize.height();
    const int left = available.x();
    const int top = available.y();
    const int lastX = available.x() + available.width() - w; // rightmost x still inside
    const int lastY = available.y() + available.height() - h;
    const int besideY = clampInto(mainFrame.y(), top, lastY);

    const int rightX = mainFrame.x() + mainFrame.width();
    if (rightX >= left && rightX <= lastX)
        return {rightX, besideY};
    const int leftX = mainFrame.x() - w;
    if (leftX >= left && leftX <= lastX)
        return {leftX, besideY};
    const int belowY = mainFrame.y() + mainFrame.height();
    if (belowY >= top && belowY <= lastY)
        return {clampInto(mainFrame.x(), left, lastX), belowY};

    // The covered area is the horizontal overlap times the vertical one, each
    // smallest at one end of the range the list can take on its axis.
    const auto bestEnd = [](int low, int high, int length, int otherStart, int otherLength) {
        // A list larger than the screen makes high smaller than low; raising it leaves the single
        // position low, so the list's top left corner stays visible. On equal overlap the high end
        // wins.
        high = qMax(low, high);
        return overlapLength(high, length, otherStart, otherLength) <=
                       overlapLength(low, length, otherStart, otherLength)
                   ? high
                   : low;
    };
    // Placing the list above is tried here, at the screen's edge rather than against the main
    // window. With a screen height of 1040, a list height of 360 and a main window from 400 to
    // 1040, the top position overlaps by 0 and the bottom one by 360, so y becomes 0.
    const int y = bestEnd(top, lastY, h, mainFrame.y(), mainFrame.height());
    if (overlapLength(y, h, mainFrame.y(), mainFrame.height()) == 0) // above it
        return {clampInto(mainFrame.x(), left, lastX), y};
    // No free strip is left, so the vertical end with less overlap is kept and the horizontal end
    // is chosen in the same way, which gives the smallest covered area.
    return {bestEnd(left, lastX, w, mainFrame.x(), mainFrame.width()), y};
}

DownloadRow::DownloadRow(DownloadJob *job, QWidget *parent) : QFrame(parent), m_job(job)
{
    setObjectName(job->key());
    setFrameShape(QFrame::StyledPanel);
    // Needed for highlight(): without a filled background the changed Window colour of the row
    // would not be painted.
    setAutoFillBackground(true);
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(8, 6, 8, 6);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(3);

    const auto label = [this](const QString &name) {
        auto *l = new QLabel(this);
        l->setObjectName(name);
        return l;
    };
    m_c.name = label(QStringLiteral("文件名"));
    QFont bold = m_c.name->font();
    bold.setBold(true);
    m_c.name->setFont(bold);
    m_c.name->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_c.size = label(QStringLiteral("大小"));
    m_c.speed = label(QStringLiteral("速度"));
    m_c.left = label(QStringLiteral("剩余时间"));
    m_c.status = label(QStringLiteral("状态"));
    m_c.status->setWordWrap(true);
    m_c.installStatus = label(QStringLiteral("安装状态"));
    m_c.installStatus->setWordWrap(true);
    m_c.installStatus->hide();
    m_c.progress = new QProgressBar(this);
    m_c.progress->setObjectName(QStringLiteral("进度"));
    // The bar counts in thousandths, not bytes, because QProgressBar takes int values and a file
    // size can exceed them.
    m_c.progress->setRange(0, 1000);
    m_c.progress->setTextVisible(false);
    m_c.progress->setFixedHeight(10);

    const auto button = [this](const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(text);
        b->setCursor(Qt::PointingHandCursor);
        // Push buttons inside a dialog are auto-default, so Enter could press one the user did not
        // aim at. With this off, a focused button is pressed with Space.
        b->setAutoDefault(false);
        return b;
    };
    m_c.cancel = button(QStringLiteral("取消"));
    m_c.retry = button(QStringLiteral("重试"));
    m_c.openFile = button(QStringLiteral("打开文件"));
    m_c.openFolder = button(QStringLiteral("打开文件夹"));
    m_c.remove = button(QStringLiteral("移除"));
    m_c.remove->setToolTip(QStringLiteral("从列表中移除（已完成的文件保留）"));
    m_c.page = button(QStringLiteral("打开官网"));
    m_c.page->setToolTip(QStringLiteral("在浏览器中打开厂商的下载网页"));
    m_c.install = button(QStringLiteral("安装"));
    m_c.install->setToolTip(QStringLiteral("再次校验 SHA-256 后运行安装程序"));

    grid->addWidget(m_c.name, 0, 0, 1, 3);
    grid->addWidget(m_c.progress, 1, 0, 1, 3);
    grid->addWidget(m_c.size, 2, 0);
    grid->addWidget(m_c.speed, 2, 1);
    grid->addWidget(m_c.left, 2, 2);
    grid->addWidget(m_c.status, 3, 0, 1, 3);
    grid->addWidget(m_c.installStatus, 4, 0, 1, 3);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton *b :
         {m_c.page, m_c.install, m_c.cancel, m_c.retry, m_c.openFile, m_c.openFolder, m_c.remove})
        buttons->addWidget(b);
    grid->addLayout(buttons, 5, 0, 1, 3);

    // The handlers test m_job first because a row can outlive its job:
    // CatalogueDownloads::remove() deletes the job at once, while the row waits for deleteLater().
    connect(m_c.cancel, &QPushButton::clicked, this, [this] {
        if (m_job)
            m_job->cancel();
    });
    connect(m_c.retry, &QPushButton::clicked, this, [this] {
        if (m_job)
            m_job->retry();
    });
    connect(m_c.openFile, &QPushButton::clicked, this, [this] {
        if (!m_job || m_job->state() != DownloadJob::State::Complete)
            return;
        // The file may have gone since the row last looked.
        if (QFileInfo::exists(m_job->filePath()))
            openLocalPath(m_job->filePath());
        // Runs whether or not the file was opened, so a file that has gone turns the status to the
        // "moved or deleted" text and disables the button.
        refresh();
    });
    connect(m_c.openFolder, &QPushButton::clicked, this, [this] {
        if (m_job)
            openLocalPath(m_job->folder());
    });
    connect(m_c.page, &QPushButton::clicked, this, [this] {
        if (m_job && m_job->state() == DownloadJob::State::Failed && !m_job->page().isEmpty())
            emit pageRequested(m_job->page());
    });
    connect(m_c.install, &QPushButton::clicked, this, [this] {
        if (m_job && m_job->state() == DownloadJob::State::Complete)
            emit installRequested(m_job->key());
    });
    connect(m_c.remove, &QPushButton::clicked, this, [this] {
        if (m_job && !m_job->isActive())
            emit removeRequested(m_job->key());
    });
    connect(job, &DownloadJob::changed, this, &DownloadRow::refresh);
    refresh();
}

void DownloadRow::setInstaller(SoftwareInstaller *installer)
{
    m_installer = installer;
    refresh();
}

// Rebuilds the whole row from the job and the installer, so it may run at any time and in any
// order with other updates. The one thing carried from call to call is m_installOffered. It runs
// on the job's changed signal, when an installer is set and when an install run of this key
// changes.
void DownloadRow::refresh()
{
    if (!m_job)
        return;
    using State = DownloadJob::State;
    const State state = m_job->state();
    const QString name = m_job->fileName();
    m_c.name->setText(name.isEmpty() ? m_job->key() : name);
    m_c.name->setToolTip(m_job->address());

    const qint64 done = m_job->bytesDone();
    const qint64 total = m_job->totalSize();
    if (state == State::Preparing) {
        m_c.size->setText(QString());
    } else if (total >= 0) {
        m_c.size->setText(formatBytes(done) + QStringLiteral(" / ") + formatBytes(total));
    } else {
        m_c.size->setText(formatBytes(done));
    }
    if (state == State::Complete) {
        m_c.progress->setRange(0, 1000);
        m_c.progress->setValue(1000);
    } else if (total > 0) {
        m_c.progress->setRange(0, 1000);
        // The branch asks for a total above 0, while the size text accepts 0 as well: an empty
        // file shows "0 B / 0 B" but must not reach this division. The product is 64-bit and is
        // bounded before the cast to int. 300 of 1200 bytes give 250; more bytes than promised
        // stay at 1000.
        m_c.progress->setValue(int(qBound(qint64(0), done * 1000 / total, qint64(1000))));
    } else if (state == State::Running || state == State::Preparing) {
        m_c.progress->setRange(0, 0); // busy, size not known
    } else {
        m_c.progress->setRange(0, 1000);
        m_c.progress->setValue(0);
    }

    const bool running = state == State::Running;
    m_c.speed->setText(running ? formatBytes(qint64(m_job->bytesPerSecond())) + QStringLiteral("/s")
                               : QString());
    m_c.left->setText(running ? QStringLiteral("剩余 ") + formatDuration(m_job->secondsLeft()) : QString());

    // A finished file that was moved or deleted since is not offered for opening.
    const bool fileThere = state != State::Complete || QFileInfo::exists(m_job->filePath());
    QString status;
    QPalette palette = m_c.status->palette();
    // The label keeps its palette between calls, so the normal colour is put back first. Otherwise
    // the red of a failure would remain after a successful retry.
    palette.setColor(QPalette::WindowText, palette.color(QPalette::Active, QPalette::Text));
    switch (state) {
    case State::Preparing:
        status = QStringLiteral("正在准备…");
        break;
    case State::Running:
        status = QStringLiteral("正在下载");
        break;
    case State::Verifying:
        status = QStringLiteral("正在校验…");
        break;
    case State::Complete:
        status = !fileThere               ? QStringLiteral("文件已被移动或删除：")
                 : m_job->sha256Checked() ? QStringLiteral("已完成，SHA-256 校验通过：")
                                          : QStringLiteral("已完成：");
        status += QDir::toNativeSeparators(m_job->filePath());
        break;
    case State::Failed:
        // A failed download always has a way forward where the vendor's page is known.
        status = m_job->errorText() +
                 (m_job->page().isEmpty() ? QString() : QStringLiteral("。可点「打开官网」到厂商网页下载"));
        palette.setColor(QPalette::WindowText, QColor(200, 40, 40));
        break;
    case State::Cancelled:
        status = m_job->awaitsResume() ? QStringLiteral("等待继续下载…") : QStringLiteral("已取消");
        break;
    }
    // An install from this row: how far it has come, or how it ended.
    const SoftwareInstaller::Run run =
        m_installer && m_job ? m_installer->run(m_job->key()) : SoftwareInstaller::Run{};
    m_c.status->setText(status);
    m_c.status->setPalette(palette);
    // The install text belongs to a finished file. While the same entry downloads again, the
    // outcome of an earlier run is hidden rather than shown next to the new progress.
    const bool installSaid = run.step != SoftwareInstaller::Run::Step::None && state == State::Complete;
    m_c.installStatus->setText(installSaid ? run.text : QString());
    QPalette installPalette = m_c.installStatus->palette();
    installPalette.setColor(QPalette::WindowText, run.step == SoftwareInstaller::Run::Step::Failed
                                                      ? QColor(200, 40, 40)
                                                      : palette.color(QPalette::Active, QPalette::Text));
    m_c.installStatus->setPalette(installPalette);
    m_c.installStatus->setVisible(installSaid);
    const bool installable = m_installer && m_installer->canInstall(m_job);
    m_c.install->setVisible(installable);
    // The button stays visible but disabled while an install runs or when the file has gone, so
    // the row's layout does not jump.
    m_c.install->setEnabled(installable && fileThere && !run.active());
    // A file that has just become installable: 安装 is the next step, one key away.
    if (installable && !m_installOffered)
        m_c.install->setFocus();
    // Remembered so that the focus moves only on the change from not installable to installable.
    // Without it each refresh, such as one caused by install progress, would pull the focus back
    // to the button.
    m_installOffered = installable;

    m_c.cancel->setEnabled(m_job->isActive());
    m_c.retry->setEnabled(state == State::Failed || state == State::Cancelled);
    m_c.openFile->setEnabled(state == State::Complete && fileThere);
    m_c.openFolder->setEnabled(true);
    m_c.remove->setEnabled(!m_job->isActive());
    m_c.page->setVisible(!m_job->page().isEmpty());
    // The button is shown wherever a page is known but works only after a failure; the click
    // handler checks the same condition again.
    m_c.page->setEnabled(state == State::Failed);
}

void DownloadRow::highlight()
{
    QPalette marked = palette();
    marked.setColor(QPalette::Window, QColor(255, 246, 200));
    setPalette(marked);
    // The row is the timer's context object, so the call is dropped if the row is deleted within
    // the 1.5 seconds. A default palette makes the row inherit its parent's colours again.
    QTimer::singleShot(1500, this, [this] { setPalette(QPalette()); });
}

DownloadsWindow::DownloadsWindow(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("下载列表"));
    setWindowTitle(QStringLiteral("下载列表"));
    setModal(false);
    resize(560, 360);
    auto *outer = new QVBoxLayout(this);
    m_folderLabel = new QLabel(this);
    m_folderLabel->setObjectName(QStringLiteral("下载文件夹"));
    outer->addWidget(m_folderLabel);
    m_updatesLine = new QWidget(this);
    m_updatesLine->setObjectName(QStringLiteral("软件更新"));
    auto *updates = new QHBoxLayout(m_updatesLine);
    updates->setContentsMargins(0, 0, 0, 0);
    m_updatesLabel = new QLabel(m_updatesLine);
    m_updatesLabel->setObjectName(QStringLiteral("可更新"));
    m_updatesLabel->setWordWrap(true);
    m_updateAll = new QPushButton(QStringLiteral("全部更新"), m_updatesLine);
    m_updateAll->setObjectName(QStringLiteral("全部更新"));
    m_updateAll->setAutoDefault(false);
    m_updateAll->setCursor(Qt::PointingHandCursor);
    m_updateAll->setToolTip(QStringLiteral("依次下载并安装每个软件的新版本"));
    updates->addWidget(m_updatesLabel, 1);
    updates->addWidget(m_updateAll);
    m_updatesLine->hide();
    connect(m_updateAll, &QPushButton::clicked, this, &DownloadsWindow::updateAllRequested);
    outer->addWidget(m_updatesLine);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_list = new QWidget(m_scroll);
    m_layout = new QVBoxLayout(m_list);
    m_layout->setContentsMargins(0, 0, 0, 0);
    // Rows are inserted at index 0, so this stretch stays last and pushes them to the top. It is a
    // layout item without a widget, which is why rows() has to filter what it finds.
    m_layout->addStretch(1);
    m_scroll->setWidget(m_list);
    outer->addWidget(m_scroll);
}

// The key must not have a row yet, since m_rows holds one per key; callers check m_jobs first. The
// newest row goes on top. The folder label can be shared because addJob() gives its jobs the same
// settings.
DownloadRow *DownloadsWindow::addRow(DownloadJob *job)
{
    auto *row = new DownloadRow(job, m_list);
    m_rows.insert(job->key(), row);
    m_layout->insertWidget(0, row);
    m_folderLabel->setText(QStringLiteral("保存到：") + QDir::toNativeSeparators(job->folder()));
    return row;
}

// An empty text hides the whole line, and with it the button, whatever offerUpdateAll says.
void DownloadsWindow::setUpdatesLine(const QString &text, bool offerUpdateAll)
{
    m_updatesLabel->setText(text);
    m_updateAll->setVisible(offerUpdateAll);
    m_updatesLine->setVisible(!text.isEmpty());
}

void DownloadsWindow::removeRow(const QString &key)
{
    // Gone from the list at once, not on the next turn of the event loop.
    if (DownloadRow *r = m_rows.take(key)) {
        m_layout->removeWidget(r);
        r->hide();
        // Removal usually starts from a click on this row's own button, so the row is still on the
        // call stack. Deleting it here would destroy the sender in the middle of its signal.
        r->deleteLater();
    }
}

DownloadRow *DownloadsWindow::row(const QString &key) const
{
    return m_rows.value(key);
}

// Read from the layout rather than from m_rows because the order matters: top to bottom here is
// the order save() stores and restore() rebuilds.
QList<DownloadRow *> DownloadsWindow::rows() const
{
    QList<DownloadRow *> result;
    for (int i = 0; i < m_layout->count(); ++i) {
        if (auto *row = qobject_cast<DownloadRow *>(m_layout->itemAt(i)->widget()))
            result.append(row);
    }
    return result;
}

// Unknown keys are ignored. The window is shown before scrolling, so the scroll area has its real
// size when it brings the row into view.
void DownloadsWindow::bringForward(const QString &key)
{
    DownloadRow *r = row(key);
    if (!r)
        return;
    m_layout->removeWidget(r);
    m_layout->insertWidget(0, r);
    showInFront();
    m_scroll->ensureWidgetVisible(r);
    r->highlight();
}

// Works from the frame of the owner's top-level window, title bar and borders included, so the
// list does not cover them. Without an owner or a screen the position is left to the system.
void DownloadsWindow::placeBesideOwner()
{
    QWidget *owner = parentWidget();
    if (!owner)
        return;
    QScreen *screen = owner->screen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    const QRect ownerFrame = owner->window()->frameGeometry();
    // The frame is known exactly only once the window is shown; before that its size
    // is the window's own, and the list moves once more if the frame turns out larger.
    move(downloadsListPlacement(ownerFrame, frameGeometry().size(), available));
    show();
    const QPoint exact = downloadsListPlacement(ownerFrame, frameGeometry().size(), available);
    if (exact != frameGeometry().topLeft())
        move(exact);
}

void DownloadsWindow::showInFront()
{
    // Placement happens on the first showing only; after that the window stays where the user
    // moved it.
    if (!m_placed) {
        m_placed = true;
        placeBesideOwner();
    }
    show();
    raise();
    activateWindow();
}

// Finds the object through the Qt parent relation the constructor sets up, so it works only while
// the owner passed there is the main window. Callers must expect null, as there may be no main
// window or no such child.
CatalogueDownloads *CatalogueDownloads::of(const App &app)
{
    Form *main = app.mainWindow();
    return main ? main->findChild<CatalogueDownloads *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

CatalogueDownloads::CatalogueDownloads(const Config &config, QWidget *owner)
    : QObject(owner), m_owner(owner), m_stateFile(downloadsStateFile())
{
    m_settings.folder = downloadFolder(config);
    m_settings.http = httpOptionsFromConfig(config);
    // When the program ends, running transfers stop cleanly; their data stays.
    const QPointer<CatalogueDownloads> guard(this);
    // The routine may run after this object was destroyed with its owner. The guarded pointer is
    // null by then and the call does nothing.
    registerExitRoutine([guard] {
        if (guard)
            guard->stopAll();
    });
    m_settings.connections = int(settings::catalogueDownloadConnections.in(config));
    m_autoInstall = settings::catalogueAutoInstall.in(config);
    // Comes last because addJob() hands m_settings to the jobs, which keep their own copy. A
    // setting read after this point would not reach the restored rows.
    restore();
}

namespace {

bool sameFolder(const QString &a, const QString &b)
{
    // Compares the cleaned text without looking at the disk: "D:/a/../b/" equals "D:/b", but a
    // link to that folder does not.
    return QDir::cleanPath(a) == QDir::cleanPath(b);
}

// Writes this folder's rows; the lists of other download folders stay as they are while
// their folder exists.
void writeFolderState(const QString &stateFile, const QString &folder, const QList<SavedDownload> &rows)
{
    // The file is read and then written again as a whole, so callers must hold the lock in
    // m_stateWrites; two writers at once could lose each other's rows. Stored rows of this folder
    // are dropped in favour of the given ones.
    QList<SavedDownload> all = rows;
    for (const SavedDownload &other : readDownloadsState(stateFile)) {
        if (!sameFolder(other.folder, folder) && QFileInfo(other.folder).isDir())
            all.append(other);
    }
    if (!writeDownloadsState(stateFile, all))
        qWarning("downloads: cannot write %s", qPrintable(QDir::toNativeSeparators(stateFile)));
}

} // namespace

CatalogueDownloads::~CatalogueDownloads()
{
    if (!m_unwritten && !m_writing)
        return;
    const QMutexLocker lock(&m_stateWrites->lock);
    writeFolderState(m_stateFile, m_settings.folder, m_saved);
    // Taking the next number makes a background write that is still waiting give up. If that one
    // has number 4, this becomes 5, and the worker finds 5 > 4 once it gets the lock and leaves
    // the newer list alone.
    m_stateWrites->newestWritten = ++m_stateWriteCount;
}

// The window is built on first need. Calls to showUpdatesLine() made before that had nowhere to
// write, so the line is filled in here.
void CatalogueDownloads::ensureWindow()
{
    if (m_window)
        return;
    m_window = new DownloadsWindow(m_owner);
    connect(m_window, &DownloadsWindow::updateAllRequested, this, &CatalogueDownloads::updateAllRequested);
    showUpdatesLine();
}

// The key must not be in m_jobs yet. Qt calls slots in the order they were connected, so on a
// change the row redraws first, as its constructor connected it, then onJobChanged() runs, and
// save() comes last.
DownloadJob *CatalogueDownloads::addJob(const QString &key, const QString &address,
                                        const DownloadJob::Expected &expected)
{
    ensureWindow();
    auto *job = new DownloadJob(key, address, expected, m_settings, this);
    m_jobs.insert(key, job);
    DownloadRow *row = m_window->addRow(job);
    row->setInstaller(m_installer);
    connect(row, &DownloadRow::removeRequested, this, &CatalogueDownloads::remove);
    connect(row, &DownloadRow::installRequested, this, [this](const QString &key) {
        if (m_installer && m_jobs.value(key))
            m_installer->install(m_jobs.value(key));
    });
    connect(job, &DownloadJob::changed, this, [this, job] { onJobChanged(job); });
    connect(row, &DownloadRow::pageRequested, this, [this](const QString &url) {
        if (m_pageOpener)
            m_pageOpener(url);
    });
    // Cheap to compare on every progress tick; written only when a kept field changes.
    connect(job, &DownloadJob::changed, this, &CatalogueDownloads::save);
    return job;
}

void CatalogueDownloads::restore()
{
    // The rows of this download folder, bottom first so the list keeps its order.
    QList<SavedDownload> rows = readDownloadsState(m_stateFile);
    bool unfinished = false;
    // Keeps save() quiet while the list is being rebuilt; a changed signal at this stage would
    // otherwise replace the stored list with a partly filled one.
    m_restoring = true;
    for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
        // Should the file hold a key twice, the later row wins, because the rows are walked from
        // the end and the earlier one then finds its key taken.
        if (!sameFolder(it->folder, m_settings.folder) || m_jobs.contains(it->key))
            continue;
        DownloadJob *job =
            addJob(it->key, it->address, {it->sha256, it->size, it->sha256Source, it->page, it->install});
        job->restore(*it);
        unfinished = unfinished || job->awaitsResume();
    }
    m_restoring = false;
    // The rebuilt rows become the baseline save() compares with, so starting the program does not
    // by itself cause a write.
    m_saved.clear();
    if (m_window) {
        for (DownloadRow *row : m_window->rows())
            m_saved.append(row->job()->saved());
    }
    if (!unfinished)
        return;
    // Resuming loads the network module: not before the window is on screen.
    if (m_owner)
        m_owner->installEventFilter(this);
    else
        QTimer::singleShot(0, this, &CatalogueDownloads::resumeUnfinished);
}

// Waits for the owner's first paint event and then removes itself, so resuming is triggered once.
// The zero timer lets that paint finish first, and returning false leaves the event to the owner.
bool CatalogueDownloads::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_owner && event->type() == QEvent::Paint) {
        m_owner->removeEventFilter(this);
        QTimer::singleShot(0, this, &CatalogueDownloads::resumeUnfinished);
    }
    return false;
}

void CatalogueDownloads::resumeUnfinished()
{
    bool resumed = false;
    for (const QPointer<DownloadJob> &job : std::as_const(m_jobs)) {
        if (job && job->awaitsResume()) {
            // Recorded before resume(), so that onJobChanged() finds the wish even if the job
            // completes quickly, for example when its file only had to be checked.
            if (m_autoInstall)
                m_installWhenDone.insert(job->key());
            job->resume();
            resumed = true;
        }
    }
    // What runs in the background is shown.
    if (resumed && m_window)
        m_window->showInFront();
}

void CatalogueDownloads::save()
{
    if (m_restoring)
        return;
    QList<SavedDownload> rows;
    if (m_window) {
        for (DownloadRow *row : m_window->rows()) {
            if (row->job())
                rows.append(row->job()->saved());
        }
    }
    if (rows == m_saved)
        return;
    // m_saved is ahead of the disk from here on; m_unwritten records the difference until a write
    // has picked it up.
    m_saved = rows;
    m_unwritten = true;
    writeNextState();
}

// Keeps one background write going at a time. Changes during a write only set m_unwritten, and the
// completion handler calls this again, so three changes in that time cost one more write, with the
// latest rows. The worker gets copies because it must not touch this object, which may be
// destroyed meanwhile.
void CatalogueDownloads::writeNextState()
{
    if (m_writing || !m_unwritten)
        return;
    m_writing = true;
    m_unwritten = false;
    runInBackground(
        this,
        [file = m_stateFile, folder = m_settings.folder, rows = m_saved, writes = m_stateWrites,
         number = ++m_stateWriteCount] {
            const QMutexLocker lock(&writes->lock);
            if (writes->newestWritten > number)
                return;
            writeFolderState(file, folder, rows);
            writes->newestWritten = number;
        },
        [](CatalogueDownloads *self) {
            self->m_writing = false;
            self->writeNextState();
        });
}

// An active job is refused and has to be cancelled first. The order matters: partial data is
// discarded while the job still knows its files, the row leaves the list before its job is
// deleted, and save() comes last because it collects the rows still in the window.
void CatalogueDownloads::remove(const QString &key)
{
    DownloadJob *job = m_jobs.value(key);
    if (!job || job->isActive())
        return;
    job->discardPartialData();
    m_jobs.remove(key);
    if (m_window)
        m_window->removeRow(key);
    delete job;
    save();
}

// Falls back from the configured folder to the system's download folder, then to Downloads in the
// home directory. The result has forward slashes and no trailing one, the form the stored rows are
// compared in.
QString CatalogueDownloads::downloadFolder(const Config &config)
{
    QString folder = settings::downloadFolder.in(config).trimmed();
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (folder.isEmpty())
        folder = QDir::home().filePath(QStringLiteral("Downloads"));
    return QDir::cleanPath(QDir::fromNativeSeparators(folder));
}

// Uses stop() and not cancel(), which would remove the received data that a later run resumes
// from.
void CatalogueDownloads::stopAll()
{
    for (const QPointer<DownloadJob> &job : std::as_const(m_jobs)) {
        if (job)
            job->stop();
    }
}

void CatalogueDownloads::request(const QString &key, const QString &address,
                                 const DownloadJob::Expected &expected, bool installWhenDone)
{
    ensureWindow();
    DownloadJob *job = m_jobs.value(key);
    if (job && job->isActive()) {
        // A running download keeps its address and expectations; the request can add the wish to
        // install but does not take an earlier one back.
        if (installWhenDone)
            m_installWhenDone.insert(key);
        m_window->bringForward(key);
        return;
    }
    // For an idle job the wish is decided afresh, so one left from an earlier attempt does not
    // carry over. It is set before start(), because onJobChanged() may need it as soon as the job
    // reports a change.
    if (installWhenDone || m_autoInstall)
        m_installWhenDone.insert(key);
    else
        m_installWhenDone.remove(key);
    if (!job) {
        job = addJob(key, address, expected);
    } else {
        // The entry's record may have changed since (a newer catalogue feed).
        job->setSource(address, expected);
    }
    job->start();
    m_window->bringForward(key);
    save();
}

void CatalogueDownloads::setInstaller(SoftwareInstaller *installer)
{
    m_installer = installer;
    if (m_window) {
        // Rows restored by the constructor were made before an installer was known, so they are
        // told now; later rows get it in addJob().
        for (DownloadRow *row : m_window->rows())
            row->setInstaller(installer);
    }
    if (!installer)
        return;
    connect(installer, &SoftwareInstaller::runChanged, this, [this](const QString &key) {
        if (m_window && m_window->row(key))
            m_window->row(key)->refresh();
    });
    connect(installer, &SoftwareInstaller::runFinished, this, [this](const QString &key, bool installed) {
        // Installs the user starts by hand also end here. Only the entry the round is waiting for
        // may count and move it on, whether it succeeded or not.
        if (key != m_updating)
            return;
        if (installed)
            ++m_updatesSucceeded;
        startNextUpdate();
    });
    connect(installer, &SoftwareInstaller::statesChanged, this, &CatalogueDownloads::showUpdatesLine);
}

void CatalogueDownloads::onJobChanged(DownloadJob *job)
{
    const QString key = job->key();
    using State = DownloadJob::State;
    switch (job->state()) {
    case State::Complete:
        // Removing the key tells whether the wish was there and uses it up, so a second changed
        // signal in the Complete state does not install again. A round does not advance here; it
        // waits for runFinished.
        if (m_installWhenDone.remove(key) && m_installer)
            m_installer->install(job);
        return;
    case State::Failed:
    case State::Cancelled:
        m_installWhenDone.remove(key);
        // A download of the round that did not end in a file: on to the next.
        if (key == m_updating && !job->awaitsResume())
            startNextUpdate();
        return;
    default:
        return;
    }
}

// Ignored while a round is running, without entries or without an installer, since the round
// relies on the installer's runFinished to advance.
void CatalogueDownloads::updateAll(const QList<Update> &updates)
{
    if (updatingAll() || updates.isEmpty() || !m_installer)
        return;
    m_updates = updates;
    m_updateTotal = int(updates.size());
    m_updatesSucceeded = 0;
    m_updatesSummary.clear();
    ensureWindow();
    m_window->showInFront();
    startNextUpdate();
}

void CatalogueDownloads::startNextUpdate()
{
    if (m_updates.isEmpty()) {
        if (m_updateTotal > 0) {
            // Whatever did not end in a successful install counts as failed, whether the download
            // or the install went wrong: 5 entries with 4 successes give 1.
            const int failed = m_updateTotal - m_updatesSucceeded;
            m_updatesSummary = failed == 0 ? QStringLiteral("已更新 %1 个软件").arg(m_updatesSucceeded)
                                           : QStringLiteral("已更新 %1 个软件，%2 个未能更新（见下方各行）")
                                                 .arg(m_updatesSucceeded)
                                                 .arg(failed);
        }
        // The round's fields are cleared before the line is redrawn, because showUpdatesLine()
        // reads them to choose its text.
        m_updating.clear();
        m_updateTotal = 0;
        showUpdatesLine();
        return;
    }
    const Update next = m_updates.takeFirst();
    // Set before request(), so that a download failing while it is being started is already
    // recognised as this round's entry and leads on to the next. Each step takes one entry off the
    // list, so such a chain ends.
    m_updating = next.key;
    showUpdatesLine();
    request(next.key, next.address, next.expected, true);
}

void CatalogueDownloads::showUpdatesLine()
{
    if (!m_window)
        return;
    if (updatingAll()) {
        // The current entry has already been taken off the list: with 5 in total and 4 left, this
        // is number 1.
        const int at = m_updateTotal - int(m_updates.size());
        m_window->setUpdatesLine(
            QStringLiteral("正在更新第 %1 个，共 %2 个：%3").arg(at).arg(m_updateTotal).arg(m_updating),
            false);
        return;
    }
    // Outside a round, entries that can still be updated take precedence, and the summary of the
    // last round appears once there are none. An empty summary hides the line.
    const qsizetype updatable = m_installer ? m_installer->updatableEntries().size() : 0;
    if (updatable > 0)
        m_window->setUpdatesLine(QStringLiteral("%1 个软件可更新").arg(updatable), true);
    else
        m_window->setUpdatesLine(m_updatesSummary, false);
}

} // namespace launcher
