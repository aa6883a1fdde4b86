#include "update/windows.h"

#include "app/app.h"
#include "platform/guithread.h"
#include "platform/services.h"
#include "platform/text.h"
#include "platform/widgets.h"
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

// The status lines of the open update windows; touched on the GUI thread only.
QList<QPointer<TransLabel>> &statusLines()
{
    static QList<QPointer<TransLabel>> lines;
    return lines;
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
void showNoUpdate(QWidget *window, const QString &reason, const QString &why)
{
    if (auto *status = window->findChild<TransLabel *>(s(u"标签_更新显示")))
        status->setText(reason);
    auto *update = window->findChild<SuperBtn *>(s(u"更新5"));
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

FormDesign updateWindowDesign()
{
    FormDesign f;
    f.name = QStringLiteral("更新窗口");
    f.size = QSize(500, 250);
    f.flags = Borderless | Centered;
    f.title = s(u"更新检查");
    auto &c = f.controls;
    const QString panel = s(u"图片框1");
    c.push_back({s(u"dt"), Kind::Label, {}, QRect(0, 0, 500, 250), {}, 0, {}});
    c.push_back({s(u"关闭"), Kind::SuperBtn, {}, QRect(470, 0, 30, 30), s(u"×"), HandCursor, {}});
    c.push_back({s(u"标签"), Kind::TransLabel, {}, QRect(8, 5, 180, 20), s(u"更新检查"), 0, {}});
    c.push_back({panel, Kind::PicBox, {}, QRect(1, 30, 498, 219), {}, 0, {}});
    c.push_back({s(u"更新文本"), Kind::EditBox, panel, QRect(56, 0, 352, 42), {}, MultiLine, {}});
    c.push_back(
        {s(u"标签_更新显示"), Kind::TransLabel, panel, QRect(88, 41, 300, 20), s(u"在线更新"), 0, {}});
    c.push_back({s(u"图片框2"), Kind::PicBox, panel, QRect(197, 65, 80, 80), {}, 0, {}});
    c.push_back({s(u"图片框5"), Kind::PicBox, panel, QRect(35, 80, 40, 40), {}, 0, {}});
    c.push_back({s(u"图片框3"), Kind::PicBox, panel, QRect(125, 80, 40, 40), {}, 0, {}});
    c.push_back({s(u"图片框4"), Kind::PicBox, panel, QRect(315, 80, 40, 40), {}, 0, {}});
    c.push_back({s(u"图片框6"), Kind::PicBox, panel, QRect(415, 80, 40, 40), {}, 0, {}});
    c.push_back({s(u"标签2"), Kind::TransLabel, panel, QRect(15, 130, 80, 20), s(u"修复已知问题"), 0, {}});
    c.push_back({s(u"标签3"), Kind::TransLabel, panel, QRect(105, 130, 80, 20), s(u"提升稳定性"), 0, {}});
    c.push_back(
        {s(u"标签1"), Kind::TransLabel, panel, QRect(275, 130, 120, 20), s(u"全新界面Feel起来~"), 0, {}});
    c.push_back({s(u"标签4"), Kind::TransLabel, panel, QRect(395, 130, 80, 20), s(u"新增功能"), 0, {}});
    c.push_back({s(u"fg2"), Kind::Label, panel, QRect(0, 160, 500, 1), {}, 0, {}});
    c.push_back({s(u"进度条1"), Kind::ProcessBar, panel, QRect(88, 160, 312, 16), {}, 0, {}});
    c.push_back({s(u"透明标签1"),
                 Kind::TransLabel,
                 panel,
                 QRect(8, 184, 184, 16),
                 s(u"稍等一下，程序已更新了：%"),
                 0,
                 {}});
    c.push_back({s(u"图片框7"), Kind::PicBox, panel, QRect(197, 176, 80, 30), {}, 0, {}});
    c.push_back({s(u"更新5"), Kind::SuperBtn, panel, QRect(199, 178, 76, 26), s(u"更新"), HandCursor, {}});
    c.push_back({s(u"图片框8"), Kind::PicBox, panel, QRect(295, 182, 50, 24), {}, 0, {}});
    c.push_back({s(u"确定"), Kind::SuperBtn, s(u"图片框8"), QRect(1, 1, 48, 22), s(u"取消"), HandCursor, {}});
    c.push_back({s(u"透明标签2"),
                 Kind::TransLabel,
                 panel,
                 QRect(368, 184, 112, 20),
                 s(u"下载太慢？在线下载"),
                 HandCursor,
                 {}});
    c.push_back({s(u"时钟"), Kind::Timer, {}, QRect(), {}, 0, {}});
    return f;
}

void reportToUpdateWindows(const QString &text)
{
    writeOnGui(QCoreApplication::instance(), [text](QCoreApplication *) {
        QList<QPointer<TransLabel>> &lines = statusLines();
        lines.removeAll(QPointer<TransLabel>());
        for (const QPointer<TransLabel> &line : std::as_const(lines))
            showNoUpdate(line->window(), text, text);
    });
}

Form *createUpdateWindow(App &app, QWidget *owner)
{
    auto *form = new Form(updateWindowDesign(), owner);
    auto *timer = form->control<Timer>(s(u"时钟"));
    auto *bar = form->control<ProcessBar>(s(u"进度条1"));
    auto *progress = form->control<TransLabel>(s(u"透明标签1"));
    auto *status = form->control<TransLabel>(s(u"标签_更新显示"));
    auto *text = form->control<EditBox>(s(u"更新文本"));
    auto *close = form->control<SuperBtn>(s(u"关闭"));
    auto *update = form->control<SuperBtn>(s(u"更新5"));
    bar->setRange(0, 100);

    auto *onlineLink = form->control<TransLabel>(s(u"透明标签2"));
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
        showNoUpdate(form, refusal, refusal);
        noLink(refusal);
    } else if (!hasSource) {
        showNoUpdate(form, s(u"未配置更新源"),
                     s(u"未配置更新源（配置文件中 [update] 的 manifest_url），无法更新"));
        noLink(s(u"未配置更新源，没有可下载的地址"));
    }
    const bool offersUpdate = hasSource && !refused;

    QObject::connect(form, &Form::created, form, [timer, text, status, refused] {
        timer->setPeriod(1000);
        if (refused)
            return;
        statusLines().removeAll(QPointer<TransLabel>());
        statusLines().append(QPointer<TransLabel>(status));
        UpdateSink sink;
        sink.setText = [edit = QPointer<EditBox>(text)](const QString &t) { writeFromWorker(edit, t); };
        // The worker reports only why it stopped.
        sink.setStatus = [window = QPointer<QWidget>(status->window())](const QString &t) {
            writeOnGui(QCoreApplication::instance(), [window, t](QCoreApplication *) {
                if (window)
                    showNoUpdate(window, t, t);
            });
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
    QObject::connect(form->control<SuperBtn>(s(u"确定")), &QPushButton::clicked, form, &Form::destroyWindow);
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
