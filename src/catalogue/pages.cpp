/*
 * Fills the main window's pages with the catalogue's buttons and labels, loads the catalogue feed
 * in the background and carries out what a press asks for. Building and connecting are done for
 * one page at a time, and the page has to be built first because connectCatalogueActions looks its
 * buttons up by name. CatalogueFeedLoader starts after the window's first paint and replaces its
 * records when a feed is accepted. A click asks the loader for the entry's record at that moment,
 * so new records take effect without connecting again; runCatalogueEntry then acts on entry and
 * record together.
 */
#include "catalogue/pages.h"

#include "catalogue/catalogue.h"
#include "catalogue/downloads.h"
#include "catalogue/feed.h"
#include "catalogue/installcommand.h"
#include "catalogue/navstrip.h"
#include "catalogue/softwareinstaller.h"
#include "catalogue/tileicon.h"
#include "core/services.h"
#include "core/worker.h"
#include "frame/app.h"
#include "frame/layouts.h"
#include "frame/timednotice.h"
#include "toolkit/form.h"
#include "toolkit/widgets.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QMessageBox>
#include <QTimer>

#include <memory>

namespace launcher {

namespace {

const QString NoticeTitle = QStringLiteral("温馨提醒");
constexpr int InformationStyle = 64;

template <typename T> T *addControl(ControlId<T> id, QWidget *page, const QRect &rect)
{
    // The cast relies on createControl making the class that belongs to the kind of ControlId<T>.
    // The object name set next is the one by which the control is looked up later.
    auto *w = static_cast<T *>(createControl(ControlId<T>::kind, page));
    w->setObjectName(id.str());
    w->setGeometry(rect);
    return w;
}

} // namespace

ControlId<SuperBtn> catalogueButtonId(const CatalogueEntry &entry)
{
    return {entry.name};
}

ControlId<Button> notesButtonId(const NotesButton &notes)
{
    return {notes.name};
}

QString catalogueCaptionLabelName(const CatalogueEntry &entry)
{
    // The prefix keeps the label's name apart from the button's, which is the entry's name
    // unchanged.
    return QStringLiteral("标签_") + QString::fromUtf16(entry.name);
}

ControlId<TransLabel> catalogueCaptionLabelId(const QString &labelName)
{
    return {labelName};
}

// Meant to run once for a page: a second call would add a second set of controls under the same
// names.
void buildCataloguePage(Form *mainWindow, int pageIndex, NavigationStrip *strip)
{
    Tab *tab = mainWindow ? mainWindow->get(mainWindowIds::pages) : nullptr;
    // Tested before anything is created, so a missing window, tab or page leaves nothing half
    // built.
    if (!tab || !tab->page(pageIndex))
        return;

    // Backgrounds first, so the buttons lie on them: soft gradients behind the Adobe and
    // office pages.
    if (QWidget *page = tab->page(AdobePage); page && pageIndex == AdobePage) {
        auto *box = addControl(cataloguePageIds::adobeBackground, page, QRect(1, 4, 936, 536));
        box->setFillGradient(QColor(250, 251, 255), QColor(228, 234, 246));
    }
    if (QWidget *page = tab->page(OfficePage); page && pageIndex == OfficePage) {
        auto *box = addControl(cataloguePageIds::officeBackground, page, QRect(-3, 5, 936, 544));
        box->setFillGradient(QColor(250, 252, 255), QColor(230, 240, 250));
    }

    QFont captionFont(QStringLiteral("微软雅黑"));
    captionFont.setPixelSize(12);
    // The whole catalogue is walked each time and the entries of other pages are skipped.
    for (const CatalogueEntry &entry : catalogueEntries()) {
        QWidget *page = tab->page(entry.page);
        if (!page || entry.page != pageIndex)
            continue;
        const QRect rect = catalogueButtonRect(entry);
        auto *button = addControl(catalogueButtonId(entry), page, rect);
        button->setCaption(QString());
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setIcon(tileIcon(catalogueTileLook(entry)));
        // The margin comes from the width and is taken off the height as well. For a button 80
        // wide it is 5, which leaves an icon 70 wide.
        const int margin = rect.width() / 16;
        button->setIconSize(rect.size() - QSize(2 * margin, 2 * margin));
        const QString accessible = catalogueAccessibleName(entry);
        // The button has no caption, so this name is what a screen reader can read out.
        button->setAccessibleName(accessible);
        // The focus policy has to be settled before addPageToKeyboardOrder runs below, since that
        // leaves out buttons that take no focus.
        if (entry.action != Action::Placeholder)
            button->setToolTip(accessible);
        else
            button->setFocusPolicy(Qt::NoFocus); // a place that does nothing is no stop for the keyboard
    }
    // Labels after all buttons: each lies a little over the lower edge of its button.
    for (const CatalogueEntry &entry : catalogueEntries()) {
        QWidget *page = tab->page(entry.page);
        if (!page || entry.page != pageIndex || !entry.caption)
            continue;
        const QString labelName = catalogueCaptionLabelName(entry);
        auto *label = addControl(catalogueCaptionLabelId(labelName), page, catalogueCaptionRect(entry));
        const QString caption = QString::fromUtf16(entry.caption);
        label->setText(caption);
        label->setAlignment(Qt::AlignCenter);
        // Long captions take a smaller size rather than lose their ends.
        QFont font = captionFont;
        // Goes down from 12 pixels one at a time and stops at 9, even if the caption is still too
        // wide then.
        while (font.pixelSize() > 9 && QFontMetrics(font).horizontalAdvance(caption) > label->width())
            font.setPixelSize(font.pixelSize() - 1);
        label->setFont(font);
        // The label covers the lower edge of the button; presses go through to it.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        if (entry.action == Action::Placeholder) {
            // Greyer text marks a place that does nothing; the palette is changed as a copy and
            // set on this label alone.
            QPalette faint = label->palette();
            faint.setColor(QPalette::WindowText, QColor(160, 166, 163));
            label->setPalette(faint);
        }
    }

    // Kept in the layout as designed, beyond the page's right edge; downloads do not
    // go through it.
    if (QWidget *page = tab->page(AdobePage); page && pageIndex == AdobePage)
        addControl(cataloguePageIds::downloadBrowser, page, QRect(963, 300, 80, 72));

    if (QWidget *page = tab->page(NotesPage); page && pageIndex == NotesPage) {
        for (const NotesButton &notes : notesButtons()) {
            auto *button = addControl(notesButtonId(notes), page, notes.rect);
            button->setText(QString::fromUtf16(notes.caption));
            button->setCursor(Qt::PointingHandCursor);
            button->setAutoDefault(false);
            QFont small = button->font();
            small.setPixelSize(11);
            button->setFont(small);
            button->raise();
        }
    }
    // Comes last, because only buttons that exist by now get their place in the Tab order and,
    // where there is a strip, its arrow keys.
    addPageToKeyboardOrder(mainWindow, strip, tab->page(pageIndex));
}

// m_entryRecords starts from the configuration alone, so a press has records to use before a feed
// arrives, or if none does.
CatalogueFeedLoader::CatalogueFeedLoader(const Config &config, QWidget *mainWindow)
    : QObject(mainWindow), m_config(config), m_main(mainWindow), m_entryRecords(config, nullptr)
{
    setObjectName(QStringLiteral("catalogueFeed"));
    if (mainWindow)
        mainWindow->installEventFilter(this);
}

CatalogueFeedLoader *CatalogueFeedLoader::of(const App &app)
{
    Form *main = app.mainWindow();
    // Found by its type as a direct child, which it is because the constructor makes the window
    // its parent. Null while there is no main window or no loader.
    return main ? main->findChild<CatalogueFeedLoader *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

bool CatalogueFeedLoader::eventFilter(QObject *watched, QEvent *event)
{
    // Never before the first paint: start-up pays nothing for the feed.
    if (watched == m_main && event->type() == QEvent::Paint && !m_started) {
        m_started = true;
        // The filter serves for this one event only, so later events of the window no longer pass
        // through here.
        m_main->removeEventFilter(this);
        // The zero timer lets the current paint finish; start then runs from the event loop.
        QTimer::singleShot(0, this, &CatalogueFeedLoader::start);
    }
    // The loader only watches, and the paint goes on to the window.
    return false;
}

void CatalogueFeedLoader::start()
{
    const FeedSettings settings = feedSettingsFromConfig(m_config);
    // Without a feed address nothing is fetched, but refreshed is still sent, so a listener can
    // wait for the same signal in either case.
    if (settings.url.isEmpty()) {
        m_finished = true;
        emit refreshed();
        return;
    }
    // The first function works on its own copy of the settings and touches no member of the
    // loader. Changes to members are all made in the second one.
    runInBackground(
        this, [settings] { return refreshCatalogueFeed(settings, QDateTime::currentDateTimeUtc()); },
        [](CatalogueFeedLoader *self, const FeedRefresh &refresh) {
            if (refresh.accepted) {
                self->m_accepted = true;
                // Stored before m_entryRecords is rebuilt, because CatalogueRecords is given the
                // address of this member. The signal follows both steps, so a listener already
                // reads the new set.
                self->m_records = refresh.feed.records;
                self->m_sequence = refresh.feed.sequence;
                self->m_entryRecords = CatalogueRecords(self->m_config, &self->m_records);
                emit self->entryRecordsChanged();
            }
            // A feed that was not accepted leaves the records as they were; only the text of the
            // refusal is kept.
            self->m_refusal = feedErrorText(refresh.refused);
            self->m_finished = true;
            // No box where feedErrorText has nothing to say or the window is gone.
            if (!self->m_refusal.isEmpty() && self->m_main) {
                auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("软件目录"),
                                            self->m_refusal + QStringLiteral("，软件目录保持原样。"),
                                            QMessageBox::Ok, self->m_main);
                box->setObjectName(QStringLiteral("catalogueFeedRefused"));
                // Markup characters in the message are shown as they are and not rendered.
                box->setTextFormat(Qt::PlainText);
                box->setWindowModality(Qt::NonModal);
                // Nobody waits for the box: show() returns at once, and the box deletes itself
                // when it is closed.
                box->setAttribute(Qt::WA_DeleteOnClose);
                box->show();
            }
            // Sent last, so a listener finds m_finished, m_refusal and the records already
            // settled.
            emit self->refreshed();
        });
}

void runCatalogueEntry(App &app, const CatalogueRecord &record, CatalogueDownloads *downloads,
                       const CatalogueEntry &entry)
{
    Services &services = app.services();
    const QString &address = record.address;
    switch (entry.action) {
    case Action::Download:
    case Action::WebPage:
        // Only logged: the user sees nothing when an entry has no address.
        if (address.isEmpty()) {
            qInfo("catalogue: no address configured for %s", qPrintable(QString::fromUtf16(entry.name)));
            return;
        }
        // The kind of the record decides, not the entry's action, so a Download entry whose record
        // is a page is opened as an address. Without a downloads object a file is not requested.
        if (record.kind == EntryKind::Page) {
            services.openAddress(address);
        } else if (downloads) {
            // An installed program with a newer version in its record, and a record that says
            // how it installs: the press is its update.
            const SoftwareInstaller *installer = downloads->installer();
            // The last argument is true only if there is an installer, the program is installed in
            // an older version and the record gives a command. For a zip record
            // installsWithCommand is false, so the press is a plain download.
            downloads->request(QString::fromUtf16(entry.name), address, downloadExpectation(record),
                               installer && installer->state(entry).updatable() &&
                                   installsWithCommand(record.install));
        }
        return;
    case Action::Tool:
        // A tool whose window is not part of this build opens nothing.
        app.openTool(QString::fromUtf16(entry.toolId));
        return;
    case Action::CopyAndOpen: {
        // Copied before the notice, which tells the user that the copy has been made.
        services.setClipboardText(catalogueClipboardText(app.config()));
        TimedNotice notice;
        notice.text = QStringLiteral("密码复制成功");
        notice.title = NoticeTitle;
        notice.style = InformationStyle;
        showTimedNotice(services, notice);
        // Only once the notice has gone.
        if (!address.isEmpty())
            services.openAddress(address);
        return;
    }
    case Action::Placeholder:
        return;
    }
}

DownloadJob::Expected downloadExpectation(const CatalogueRecord &record)
{
    // The promise is attributed by the origin of the SHA-256 alone, and anything but Feed or
    // Default counts as the configuration. The size, page and install data go along unchanged
    // whatever their origin. The values are matched by position, so their order must follow
    // DownloadJob::Expected.
    return {record.sha256, record.size,
            record.from.sha256 == RecordSource::Feed      ? PromiseSource::CatalogueFeed
            : record.from.sha256 == RecordSource::Default ? PromiseSource::Catalogue
                                                          : PromiseSource::Configuration,
            record.page, record.install};
}

void runNotesButton(App &app, const QString &buttonName)
{
    // Looked up by the button's name at the press, not when the button is connected.
    const NotesNotice notes = notesNotice(app.config(), buttonName);
    TimedNotice notice;
    notice.text = notes.body;
    notice.title = notes.title;
    notice.style = 0;
    notice.timeoutMs = notes.timeoutMs;
    showTimedNotice(app.services(), notice);
}

void connectCatalogueActions(App &app, Form *mainWindow, CatalogueDownloads *downloads,
                             const CatalogueFeedLoader *feed, int pageIndex)
{
    if (!mainWindow)
        return;
    // Guarded pointers: if the object is deleted while the window still takes clicks, the handler
    // finds null and not a dangling address.
    const QPointer<CatalogueDownloads> guard(downloads);
    const QPointer<const CatalogueFeedLoader> loader(feed);
    // Without a feed the configuration's records hold for good: resolved here, once.
    const auto configured = feed ? nullptr : std::make_shared<const CatalogueRecords>(app.config(), nullptr);
    // The handlers keep a reference to entry, so the table behind catalogueEntries() has to
    // outlive the window's connections.
    for (const CatalogueEntry &entry : catalogueEntries()) {
        // A placeholder gets no handler, so a press on it does nothing.
        if (entry.action == Action::Placeholder || entry.page != pageIndex)
            continue;
        QObject::connect(mainWindow->get(catalogueButtonId(entry)), &QPushButton::clicked, mainWindow,
                         [&app, guard, loader, configured, &entry] {
                             // Asked for at each press, since an accepted feed replaces the
                             // loader's records. If a loader was given and has since been deleted,
                             // configured is null as well and the press does nothing.
                             const CatalogueRecords *records =
                                 loader ? &loader->entryRecords() : configured.get();
                             if (records)
                                 runCatalogueEntry(app, records->of(entry), guard.data(), entry);
                         });
    }
    for (const NotesButton &notes : notesButtons()) {
        if (pageIndex != NotesPage)
            break;
        // The handler takes a copy of the name, so unlike the entries above it does not refer back
        // to its table.
        const QString name = QString::fromUtf16(notes.name);
        QObject::connect(mainWindow->get(notesButtonId(notes)), &QPushButton::clicked, mainWindow,
                         [&app, name] { runNotesButton(app, name); });
    }
}

} // namespace launcher
