/*
 * Shows the update window and connects it to the updater, which does its work on other threads.
 * Once the form has been created the window asks for a worker, whose texts come back through
 * callbacks that post to the GUI thread and skip a window that is gone. Progress is not pushed: a
 * timer in the window polls the updater's counters. Windows that asked for a worker are also kept
 * in a list, so that a report belonging to no particular window can reach them. A refusal or a
 * missing source, found in the constructor, turns off the update button and the download link.
 */
#include "update/menuwindows.h"

#include "core/guithread.h"
#include "core/services.h"
#include "core/text.h"
#include "frame/app.h"
#include "toolkit/widgets.h"
#include "update/progress.h"
#include "update/updater.h"

#include <QCoreApplication>
#include <QList>

#include <functional>

using namespace Qt::StringLiterals;

namespace launcher {

namespace {

// The open update windows, told why the worker stopped; touched on the GUI thread only.
QList<QPointer<UpdateWindow>> &openWindows()
{
    // Built at the first call. There is no lock, so code on another thread has to go through
    // writeOnGui before it touches the list.
    static QList<QPointer<UpdateWindow>> windows;
    return windows;
}

void forgetClosedWindows()
{
    // A QPointer turns null when its window is destroyed, so windows need not take themselves off
    // the list.
    openWindows().removeIf([](const QPointer<UpdateWindow> &w) { return !w; });
}

// A write from a worker thread: the pointer was taken on the GUI thread, and the
// write is skipped there when its window is gone by then.
void writeFromWorker(const QPointer<UpdateWindow> &window, std::function<void(UpdateWindow &)> write)
{
    // The window is tested inside the posted call, not before posting: it may be destroyed while
    // the call waits in the queue. Test and write then run in one go on the GUI thread.
    writeOnGui(QCoreApplication::instance(), [window, write = std::move(write)](QCoreApplication *) {
        if (window)
            write(*window);
    });
}

void openDownloadAddress(App &app)
{
    // The address is empty until a manifest has been verified; nothing is opened then.
    const QString address = trimBlanks(Updater::instance().downloadAddress());
    if (!address.isEmpty())
        app.services().openAddress(address);
}

} // namespace

// Looks the controls up once by their ids, so the form must already have built them from its
// design.
UpdateWindowControls::UpdateWindowControls(const Form &form)
    : close(form.get(updateWindowIds::close)), notes(form.get(updateWindowIds::notes)),
      status(form.get(updateWindowIds::status)), progressBar(form.get(updateWindowIds::progressBar)),
      progressLine(form.get(updateWindowIds::progressLine)), update(form.get(updateWindowIds::update)),
      cancel(form.get(updateWindowIds::cancel)), downloadLink(form.get(updateWindowIds::downloadLink)),
      refresh(form.get(updateWindowIds::refresh))
{}

FormDesign updateWindowDesign()
{
    using namespace updateWindowIds;
    FormDesign f;
    f.name = QStringLiteral("更新窗口");
    f.size = QSize(500, 250);
    f.flags = Borderless | Centered;
    f.title = u"更新检查"_s;
    // Rectangles are relative to the named parent. The cancel button sits at (1, 1) in its frame,
    // the frame at (295, 182) in the panel and the panel at (1, 30) in the window, which puts the
    // button at (297, 213). Moving the panel moves everything placed in it.
    const QString inPanel = panel.str();
    f.controls = {
        ControlDesign::of(background, {}, QRect(0, 0, 500, 250)),
        ControlDesign::of(close, {}, QRect(470, 0, 30, 30), u"×"_s, HandCursor),
        ControlDesign::of(title, {}, QRect(8, 5, 180, 20), u"更新检查"_s),
        ControlDesign::of(panel, {}, QRect(1, 30, 498, 219)),
        ControlDesign::of(notes, inPanel, QRect(56, 0, 352, 42), {}, MultiLine),
        ControlDesign::of(status, inPanel, QRect(88, 41, 300, 20), u"在线更新"_s),
        ControlDesign::of(picture, inPanel, QRect(197, 65, 80, 80)),
        ControlDesign::of(fixesIcon, inPanel, QRect(35, 80, 40, 40)),
        ControlDesign::of(stabilityIcon, inPanel, QRect(125, 80, 40, 40)),
        ControlDesign::of(lookIcon, inPanel, QRect(315, 80, 40, 40)),
        ControlDesign::of(featuresIcon, inPanel, QRect(415, 80, 40, 40)),
        ControlDesign::of(fixesCaption, inPanel, QRect(15, 130, 80, 20), u"修复已知问题"_s),
        ControlDesign::of(stabilityCaption, inPanel, QRect(105, 130, 80, 20), u"提升稳定性"_s),
        ControlDesign::of(lookCaption, inPanel, QRect(275, 130, 120, 20), u"全新界面Feel起来~"_s),
        ControlDesign::of(featuresCaption, inPanel, QRect(395, 130, 80, 20), u"新增功能"_s),
        ControlDesign::of(separator, inPanel, QRect(0, 160, 500, 1)),
        ControlDesign::of(progressBar, inPanel, QRect(88, 160, 312, 16)),
        ControlDesign::of(progressLine, inPanel, QRect(8, 184, 184, 16), u"稍等一下，程序已更新了：%"_s),
        ControlDesign::of(updateFrame, inPanel, QRect(197, 176, 80, 30)),
        ControlDesign::of(update, inPanel, QRect(199, 178, 76, 26), u"更新"_s, HandCursor),
        ControlDesign::of(cancelFrame, inPanel, QRect(295, 182, 50, 24)),
        ControlDesign::of(cancel, cancelFrame.str(), QRect(1, 1, 48, 22), u"取消"_s, HandCursor),
        ControlDesign::of(downloadLink, inPanel, QRect(368, 184, 112, 20), u"下载太慢？在线下载"_s,
                          HandCursor),
        ControlDesign::of(refresh, {}, QRect()),
    };
    return f;
}

// May be called from any thread, as the list is read only inside the posted call. The text serves
// as both status line and tooltip.
void reportToUpdateWindows(const QString &text)
{
    writeOnGui(QCoreApplication::instance(), [text](QCoreApplication *) {
        forgetClosedWindows();
        for (const QPointer<UpdateWindow> &w : std::as_const(openWindows()))
            w->showNoUpdate(text, text);
    });
}

// The Form base is built first, from the design, which is what lets m_controls find its controls
// in *this.
UpdateWindow::UpdateWindow(App &app, QWidget *owner)
    : Form(updateWindowDesign(), owner), m_app(app), m_controls(*this),
      m_refusal(Updater::selfUpdateRefusal(app.services()))
{
    const UpdateWindowControls &c = m_controls;
    // Matches the percentage that refreshProgress sets.
    c.progressBar->setRange(0, 100);
    // Without an update source there is nothing to fetch or to open: the window says so
    // from the start and offers neither the update button nor the download link.
    const bool hasSource = Updater::instance().sourceConfigured();
    // The refusal is tested first because it holds whether or not a source is configured; with
    // both, the user reads only the refusal.
    if (!m_refusal.isEmpty()) {
        showNoUpdate(m_refusal, m_refusal);
        withholdDownloadLink(m_refusal);
    } else if (!hasSource) {
        showNoUpdate(u"未配置更新源"_s, u"未配置更新源（配置文件中 [update] 的 manifest_url），无法更新"_s);
        withholdDownloadLink(u"未配置更新源，没有可下载的地址"_s);
    }
    // Read by endProgram, so that a window with nothing to offer does not ask about the download
    // page.
    m_offersUpdate = hasSource && m_refusal.isEmpty();

    // Fetching waits for the created signal, so no worker is started from inside the constructor.
    connect(this, &Form::created, this, &UpdateWindow::startFetching);
    connect(c.refresh, &Timer::tick, this, &UpdateWindow::refreshProgress);
    connect(c.update, &QPushButton::clicked, this, &UpdateWindow::beginUpdate);
    connect(c.close, &QPushButton::clicked, this, &Form::destroyWindow);
    connect(c.cancel, &QPushButton::clicked, this, &Form::destroyWindow);
    connect(c.downloadLink, &TransLabel::leftPressed, this, &UpdateWindow::openDownloadPage);
    // Returns false whatever the user answers: the program is ended instead of this one window
    // being closed.
    canBeClosed = [this] { return endProgram(); };
    connect(this, &Form::willBeDestroyed, this, &UpdateWindow::restoreMainWindow);
}

// Also used for worker reports that arrive later. Nothing in this class enables the button again,
// so once a reason is shown the update stays unavailable in this window. The status line takes the
// newest reason, while the tooltip keeps the first.
void UpdateWindow::showNoUpdate(const QString &reason, const QString &why)
{
    m_controls.status->setText(reason);
    SuperBtn *update = m_controls.update;
    update->setEnabled(false);
    // The first reason stays: later ones follow from it.
    if (update->toolTip().isEmpty())
        update->setToolTip(why);
}

void UpdateWindow::withholdDownloadLink(const QString &why)
{
    TransLabel *link = m_controls.downloadLink;
    // openDownloadPage tests this same flag before it acts on a press.
    link->setEnabled(false);
    link->setCursor(Qt::ArrowCursor);
    link->setToolTip(why);
}

void UpdateWindow::startFetching()
{
    // Set before the refusal check, so the timer gets its period in a refused window too.
    m_controls.refresh->setPeriod(1000);
    // A copy the package manager owns, or one in a folder it cannot write, is not
    // replaced by this window: it says who updates it and fetches nothing.
    if (!m_refusal.isEmpty())
        return;
    forgetClosedWindows();
    const QPointer<UpdateWindow> window(this);
    // Listed before the worker starts, so that an early report already finds this window.
    openWindows().append(window);
    UpdateSink sink;
    // The callbacks run on the worker's thread and hold a QPointer rather than `this`, since the
    // worker can outlive the window.
    sink.setText = [window](const QString &t) {
        writeFromWorker(window, [t](UpdateWindow &w) { w.m_controls.notes->setText(t); });
    };
    // The worker reports only why it stopped.
    sink.setStatus = [window](const QString &t) {
        writeFromWorker(window, [t](UpdateWindow &w) { w.showNoUpdate(t, t); });
    };
    Updater::instance().startWorker(std::move(sink));
}

void UpdateWindow::refreshProgress()
{
    ProcessBar *bar = m_controls.progressBar;
    // The text is made from the position set at the previous tick; the bar moves just after.
    m_controls.progressLine->setText(progressText(bar->position()));
    const Updater &u = Updater::instance();
    bar->setPosition(progressPercent(u.bytesDone(), u.totalSize()));
}

// Starts no download: the worker was already started when the form was created. The click only
// changes what the window shows, and the disabled button keeps a second click from doing it again.
void UpdateWindow::beginUpdate()
{
    const UpdateWindowControls &c = m_controls;
    if (!c.update->isEnabled())
        return;
    c.close->setVisible(false);
    c.update->setEnabled(false);
    c.status->setText(u"正在进行更新，已完成%"_s);
    c.close->setVisible(true);
}

void UpdateWindow::openDownloadPage()
{
    if (!m_controls.downloadLink->isEnabled())
        return;
    // The window is destroyed afterwards even when there was no address to open.
    openDownloadAddress(m_app);
    destroyWindow();
}

// Without an update to offer there is no page to offer, so nothing is asked.
bool UpdateWindow::endProgram()
{
    Services &services = m_app.services();
    if (m_offersUpdate) {
        const int answer =
            services.messageBox(u"是否打开网页进行下载？"_s, MessageButtons::YesNo, u"提示"_s, this);
        if (answer == AnswerYes)
            openDownloadAddress(m_app);
    }
    services.endProgram(0);
    return false;
}

void UpdateWindow::restoreMainWindow()
{
    m_app.restoreMainWindow();
}

} // namespace launcher
