#include "update/windows.h"

#include "core/guithread.h"
#include "core/services.h"
#include "core/text.h"
#include "frame/app.h"
#include "toolkit/widgets.h"
#include "update/progress.h"
#include "update/updater.h"

#include <QCoreApplication>
#include <QList>
#include <QPointer>

namespace launcher {

namespace {

QString s(const char16_t *text)
{
    return QString::fromUtf16(text);
}

// The status line and update button of each open update window; touched on the GUI
// thread only.
struct OpenWindow
{
    QPointer<TransLabel> status;
    QPointer<SuperBtn> update;
};

QList<OpenWindow> &openWindows()
{
    static QList<OpenWindow> windows;
    return windows;
}

// A write from a worker thread: the pointer was taken on the GUI thread, and the
// write is skipped there when its control is gone by then.
template <typename T> void writeFromWorker(const QPointer<T> &control, const QString &text)
{
    writeOnGui(QCoreApplication::instance(), [control, text](QCoreApplication *) {
        if (control)
            control->setText(text);
    });
}

// Says why nothing will be updated and takes the update button away, so that a press
// cannot cover the reason with a progress text that never moves.
void showNoUpdate(TransLabel *status, SuperBtn *update, const QString &reason, const QString &why)
{
    if (status)
        status->setText(reason);
    if (update) {
        update->setEnabled(false);
        // The first reason stays: later ones follow from it.
        if (update->toolTip().isEmpty())
            update->setToolTip(why);
    }
}

void openDownloadAddress(App &app)
{
    const QString address = trimBlanks(Updater::instance().downloadAddress());
    if (!address.isEmpty())
        app.services().openAddress(address);
}

} // namespace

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
    f.title = s(u"更新检查");
    const QString inPanel = panel.str();
    f.controls = {
        ControlDesign::of(background, {}, QRect(0, 0, 500, 250)),
        ControlDesign::of(close, {}, QRect(470, 0, 30, 30), s(u"×"), HandCursor),
        ControlDesign::of(title, {}, QRect(8, 5, 180, 20), s(u"更新检查")),
        ControlDesign::of(panel, {}, QRect(1, 30, 498, 219)),
        ControlDesign::of(notes, inPanel, QRect(56, 0, 352, 42), {}, MultiLine),
        ControlDesign::of(status, inPanel, QRect(88, 41, 300, 20), s(u"在线更新")),
        ControlDesign::of(picture, inPanel, QRect(197, 65, 80, 80)),
        ControlDesign::of(fixesIcon, inPanel, QRect(35, 80, 40, 40)),
        ControlDesign::of(stabilityIcon, inPanel, QRect(125, 80, 40, 40)),
        ControlDesign::of(lookIcon, inPanel, QRect(315, 80, 40, 40)),
        ControlDesign::of(featuresIcon, inPanel, QRect(415, 80, 40, 40)),
        ControlDesign::of(fixesCaption, inPanel, QRect(15, 130, 80, 20), s(u"修复已知问题")),
        ControlDesign::of(stabilityCaption, inPanel, QRect(105, 130, 80, 20), s(u"提升稳定性")),
        ControlDesign::of(lookCaption, inPanel, QRect(275, 130, 120, 20), s(u"全新界面Feel起来~")),
        ControlDesign::of(featuresCaption, inPanel, QRect(395, 130, 80, 20), s(u"新增功能")),
        ControlDesign::of(separator, inPanel, QRect(0, 160, 500, 1)),
        ControlDesign::of(progressBar, inPanel, QRect(88, 160, 312, 16)),
        ControlDesign::of(progressLine, inPanel, QRect(8, 184, 184, 16), s(u"稍等一下，程序已更新了：%")),
        ControlDesign::of(updateFrame, inPanel, QRect(197, 176, 80, 30)),
        ControlDesign::of(update, inPanel, QRect(199, 178, 76, 26), s(u"更新"), HandCursor),
        ControlDesign::of(cancelFrame, inPanel, QRect(295, 182, 50, 24)),
        ControlDesign::of(cancel, cancelFrame.str(), QRect(1, 1, 48, 22), s(u"取消"), HandCursor),
        ControlDesign::of(downloadLink, inPanel, QRect(368, 184, 112, 20), s(u"下载太慢？在线下载"),
                          HandCursor),
        ControlDesign::of(refresh, {}, QRect()),
    };
    return f;
}

void reportToUpdateWindows(const QString &text)
{
    writeOnGui(QCoreApplication::instance(), [text](QCoreApplication *) {
        QList<OpenWindow> &windows = openWindows();
        windows.removeIf([](const OpenWindow &w) { return !w.status; });
        for (const OpenWindow &w : std::as_const(windows))
            showNoUpdate(w.status, w.update, text, text);
    });
}

Form *createUpdateWindow(App &app, QWidget *owner)
{
    auto *form = new Form(updateWindowDesign(), owner);
    const UpdateWindowControls c(*form);
    auto *timer = c.refresh;
    auto *bar = c.progressBar;
    auto *progress = c.progressLine;
    auto *status = c.status;
    auto *text = c.notes;
    auto *close = c.close;
    auto *update = c.update;
    bar->setRange(0, 100);

    auto *onlineLink = c.downloadLink;
    const auto noLink = [onlineLink](const QString &why) {
        onlineLink->setEnabled(false);
        onlineLink->setCursor(Qt::ArrowCursor);
        onlineLink->setToolTip(why);
    };
    // A copy the package manager owns, or one in a folder it cannot write, is not
    // replaced by this window: it says who updates it and fetches nothing.
    const QString refusal = Updater::selfUpdateRefusal(app.services());
    const bool refused = !refusal.isEmpty();
    // Without an update source there is nothing to fetch or to open: the window says so
    // from the start and offers neither the update button nor the download link.
    const bool hasSource = Updater::instance().sourceConfigured();
    if (refused) {
        showNoUpdate(status, update, refusal, refusal);
        noLink(refusal);
    } else if (!hasSource) {
        showNoUpdate(status, update, s(u"未配置更新源"),
                     s(u"未配置更新源（配置文件中 [update] 的 manifest_url），无法更新"));
        noLink(s(u"未配置更新源，没有可下载的地址"));
    }
    const bool offersUpdate = hasSource && !refused;

    QObject::connect(form, &Form::created, form, [timer, text, status, update, refused] {
        timer->setPeriod(1000);
        if (refused)
            return;
        openWindows().removeIf([](const OpenWindow &w) { return !w.status; });
        openWindows().append({status, update});
        UpdateSink sink;
        sink.setText = [edit = QPointer<EditBox>(text)](const QString &t) { writeFromWorker(edit, t); };
        // The worker reports only why it stopped.
        sink.setStatus = [window = OpenWindow{status, update}](const QString &t) {
            writeOnGui(QCoreApplication::instance(),
                       [window, t](QCoreApplication *) { showNoUpdate(window.status, window.update, t, t); });
        };
        Updater::instance().startWorker(std::move(sink));
    });
    QObject::connect(timer, &Timer::tick, form, [bar, progress] {
        progress->setText(progressText(bar->position()));
        const Updater &u = Updater::instance();
        bar->setPosition(progressPercent(u.bytesDone(), u.totalSize()));
    });
    QObject::connect(update, &QPushButton::clicked, form, [close, update, status] {
        if (!update->isEnabled())
            return;
        close->setVisible(false);
        update->setEnabled(false);
        status->setText(s(u"正在进行更新，已完成%"));
        close->setVisible(true);
    });
    QObject::connect(close, &QPushButton::clicked, form, &Form::destroyWindow);
    QObject::connect(c.cancel, &QPushButton::clicked, form, &Form::destroyWindow);
    QObject::connect(onlineLink, &TransLabel::leftPressed, form, [&app, form, onlineLink] {
        if (!onlineLink->isEnabled())
            return;
        openDownloadAddress(app);
        form->destroyWindow();
    });
    // The system's close command never merely closes this window: the program ends.
    // Without an update to offer there is no page to offer, so nothing is asked.
    form->canBeClosed = [&app, form, offersUpdate] {
        Services &services = app.services();
        if (offersUpdate) {
            const int answer =
                services.messageBox(s(u"是否打开网页进行下载？"), MessageButtons::YesNo, s(u"提示"), form);
            if (answer == AnswerYes)
                openDownloadAddress(app);
        }
        services.endProgram(0);
        return false;
    };
    QObject::connect(form, &Form::willBeDestroyed, form, [&app] { app.restoreMainWindow(); });
    return form;
}

} // namespace launcher
