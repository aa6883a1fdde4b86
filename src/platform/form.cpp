/*
 * Turns layout tables into live Qt dialogs and runs them from creation to deletion. The
 * constructor passes the design's rows to addControls, which makes a widget for each row through
 * createControl and then applies its text and flags. load places the window, raises the creation
 * events and shows it; a handler may destroy the window during those events, so m_destroying is
 * checked between steps. A permitted close, whether from the frame, Esc or code, ends in
 * destroyWindow, while the event overrides turn Qt events into the form's own signals.
 */
#include "platform/form.h"
#include "platform/freememory.h"

#include "platform/widgets.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHash>
#include <QMouseEvent>
#include <QScreen>
#include <QWindow>

namespace launcher {

namespace {

// The switch has no default, so a compiler can point out a kind that was added to the enumeration
// without a case here. Push buttons inside a QDialog are auto-default unless told otherwise, and
// Enter could then click one; switching that off for the button kinds prevents it.
QWidget *newControl(Kind kind, QWidget *parent)
{
    switch (kind) {
    case Kind::Label:
        return new Label(parent);
    case Kind::TransLabel:
        return new TransLabel(parent);
    case Kind::HyperLinker:
        return new HyperLinker(parent);
    case Kind::ShapeBox:
        return new ShapeBox(parent);
    case Kind::PicBox:
        return new PicBox(parent);
    case Kind::SuperBtn: {
        auto *b = new SuperBtn(parent);
        b->setAutoDefault(false);
        return b;
    }
    case Kind::Button: {
        auto *b = new Button(parent);
        b->setAutoDefault(false);
        return b;
    }
    case Kind::EditBox:
        return new EditBox(parent);
    case Kind::HtmlViewer:
        return new HtmlViewer(parent);
    case Kind::Tab:
        return new Tab(parent);
    case Kind::ProcessBar:
        return new ProcessBar(parent);
    case Kind::Timer:
        return new Timer(parent);
    case Kind::LabelEx:
        return new LabelEx(parent);
    case Kind::ButtonEx: {
        auto *b = new ButtonEx(parent);
        b->setAutoDefault(false);
        return b;
    }
    case Kind::SuperbuttonEx: {
        auto *b = new SuperbuttonEx(parent);
        b->setAutoDefault(false);
        return b;
    }
    case Kind::ImagebuttonEx: {
        auto *b = new ImagebuttonEx(parent);
        b->setAutoDefault(false);
        return b;
    }
    case Kind::SlideButtonEx: {
        auto *b = new SlideButtonEx(parent);
        b->setAutoDefault(false);
        return b;
    }
    case Kind::ComboboxEx:
        return new ComboboxEx(parent);
    case Kind::EditboxEx:
        return new EditboxEx(parent);
    case Kind::WindowEx:
        return new WindowEx(parent);
    }
    return nullptr;
}

} // namespace

// The control is shown before its name, geometry and flags are set. addControls sets them in the
// same pass, so a row marked Hidden is hidden again before the event loop runs.
QWidget *createControl(Kind kind, QWidget *parent)
{
    QWidget *w = newControl(kind, parent);
    // Qt shows a new child together with its parent, but one added to a parent that is
    // already on screen stays hidden until it is shown itself. A control added at run
    // time (a catalogue page built when it is first selected) must appear like one from
    // the window's design.
    if (w && parent && parent->isVisible() && kind != Kind::Timer)
        w->show();
    return w;
}

namespace {

// The casts are unchecked, so kind must be the one w was created with. Kinds that have no use for
// the text ignore it.
void applyText(QWidget *w, Kind kind, const QString &text)
{
    switch (kind) {
    case Kind::Label:
    case Kind::TransLabel:
    case Kind::HyperLinker:
    case Kind::LabelEx:
        static_cast<QLabel *>(w)->setText(text);
        break;
    case Kind::SuperBtn:
    case Kind::Button:
    case Kind::ButtonEx:
    case Kind::SuperbuttonEx:
    case Kind::ImagebuttonEx:
    case Kind::SlideButtonEx:
        static_cast<QAbstractButton *>(w)->setText(text);
        break;
    case Kind::EditBox:
        static_cast<EditBox *>(w)->setText(text);
        break;
    case Kind::EditboxEx:
        static_cast<EditboxEx *>(w)->setText(text);
        break;
    case Kind::ComboboxEx:
        // Splitting an empty text yields one empty string, which would become a blank entry.
        // "Red|Blue" yields two entries.
        if (!text.isEmpty())
            static_cast<ComboboxEx *>(w)->addItems(text.split(u'|'));
        break;
    case Kind::Tab: {
        auto *tab = static_cast<Tab *>(w);
        // Without titles the tab starts with no pages; they are added later.
        const QStringList titles = text.isEmpty() ? QStringList() : text.split(u'|');
        // Pages are added in the order of the titles: with "General|Network" the second page has
        // index 1, and rows reach it as "<tab name>#1".
        for (const QString &title : titles) {
            auto *page = new QWidget(tab);
            tab->addTab(page, title);
        }
        break;
    }
    case Kind::WindowEx:
        static_cast<WindowEx *>(w)->setTitle(text);
        break;
    case Kind::ShapeBox:
    case Kind::PicBox:
    case Kind::HtmlViewer:
    case Kind::ProcessBar:
    case Kind::Timer:
        break;
    }
}

// The title bar hints are listed without one for maximising, in line with the fixed size the
// constructor sets.
Qt::WindowFlags windowFlagsFor(unsigned flags)
{
    Qt::WindowFlags f = (flags & NoTaskbar) ? Qt::Tool : Qt::Window;
    if (flags & Borderless)
        f |= Qt::FramelessWindowHint;
    else
        f |= Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
             Qt::WindowCloseButtonHint;
    if (flags & AlwaysOnTop)
        f |= Qt::WindowStaysOnTopHint;
    return f;
}

} // namespace

Form::Form(const FormDesign &design, QWidget *owner)
    : QDialog(owner, windowFlagsFor(design.flags)), m_flags(design.flags)
{
    setObjectName(design.name);
    setWindowTitle(design.title);
    setFixedSize(design.size);
    setSizeGripEnabled(false);
    addControls(design.controls);
}

// A closed window's pictures and controls leave free heap pages behind; give them back.
Form::~Form()
{
    releaseFreedMemorySoon();
}

// qFatal ends the program, so a call does not return.
void Form::missingControl(QStringView name, Kind kind) const
{
    static const char *const kinds[] = {
        "Label",         "TransLabel",    "HyperLinker",   "ShapeBox",   "PicBox",    "SuperBtn", "Button",
        "EditBox",       "HtmlViewer",    "Tab",           "ProcessBar", "Timer",     "LabelEx",  "ButtonEx",
        "SuperbuttonEx", "ImagebuttonEx", "SlideButtonEx", "ComboboxEx", "EditboxEx", "WindowEx",
    };
    // This checks the number of names, not their order. The names must be kept in the order of
    // Kind by hand, because kind is the index into them.
    static_assert(std::size(kinds) == std::size_t(Kind::WindowEx) + 1);
    qFatal("window %s has no control %s of kind %s", qPrintable(objectName()), qPrintable(name.toString()),
           kinds[std::size_t(kind)]);
}

// Rows are handled in table order, so a parent must stand before its children or already be in the
// window. A parent that is not found is no error: the control then goes directly on the window.
void Form::addControls(const std::vector<ControlDesign> &controls)
{
    QHash<QString, QWidget *> byName;
    // A parent named by an earlier row of the same table wins over one of the same
    // name already in the window.
    const auto named = [this, &byName](const QString &name) -> QWidget * {
        if (QWidget *w = byName.value(name))
            return w;
        return findChild<QWidget *>(name);
    };
    for (const ControlDesign &c : controls) {
        QWidget *parent = this;
        if (!c.parent.isEmpty()) {
            const qsizetype hash = c.parent.indexOf(u'#');
            // "pages#2" gives hash 5, the tab name "pages" and the index 2. A '#' in first place
            // leaves no tab name, so the whole text is then looked up as a control name.
            if (hash > 0) {
                auto *tab = qobject_cast<Tab *>(named(c.parent.left(hash)));
                const int index = c.parent.mid(hash + 1).toInt();
                if (tab && tab->page(index))
                    parent = tab->page(index);
            } else if (QWidget *p = named(c.parent)) {
                parent = p;
            }
        }
        QWidget *w = createControl(c.kind, parent);
        w->setObjectName(c.name);
        w->setGeometry(c.rect);
        applyText(w, c.kind, c.text);
        if (!c.tooltip.isEmpty())
            w->setToolTip(c.tooltip);
        if (c.flags & HandCursor)
            w->setCursor(Qt::PointingHandCursor);
        if (c.flags & Disabled)
            w->setEnabled(false);
        if (c.kind == Kind::EditBox)
            static_cast<EditBox *>(w)->setSingleLine(!(c.flags & MultiLine));
        if (c.kind == Kind::HtmlViewer && (c.flags & Silent))
            static_cast<HtmlViewer *>(w)->setSilent(true);
        // An explicitly hidden widget stays hidden when its parent is shown later. A Timer is
        // hidden whatever its flags say.
        if (c.flags & Hidden || c.kind == Kind::Timer)
            w->setHidden(true);
        // When a name is repeated, the first row keeps it, and later rows naming it as parent get
        // that first control.
        if (!byName.contains(c.name))
            byName.insert(c.name, w);
    }
}

void Form::load(bool modal, bool show)
{
    if (m_flags & Centered) {
        QScreen *screen = QGuiApplication::primaryScreen();
        // A window with an owner is centred on the owner's screen, which need not be the primary
        // one.
        if (parentWidget() && parentWidget()->screen())
            screen = parentWidget()->screen();
        if (screen) {
            // QRect::center() rounds down by one pixel on even sizes; halve the free space
            // instead so that equal margins remain on both sides.
            const QRect area = screen->availableGeometry();
            // An area of 1920x1040 starting at (0, 40) puts an 800x600 window at (560, 260).
            move(area.topLeft() + QPoint((area.width() - width()) / 2, (area.height() - height()) / 2));
        }
    }
    // These values are recorded before m_loaded is set, because moveEvent and resizeEvent stay
    // quiet until then and afterwards report only differences from them. The centring move
    // therefore raises nothing by itself; the first events are the explicit ones below.
    m_lastPos = pos();
    m_lastSize = size();
    m_loaded = true;
    emit created();
    // A handler of created may have called destroyWindow. Going on would show a window that is
    // already waiting for its deletion.
    if (m_destroying)
        return;
    emit positionChanged();
    emit sizeChanged();
    if (m_destroying)
        return;
    if (modal) {
        setWindowModality(Qt::ApplicationModal);
        // exec runs its own event loop, which done in destroyWindow brings to an end.
        exec();
    } else if (show) {
        QDialog::show();
    }
}

void Form::destroyWindow()
{
    if (m_destroying)
        return;
    // Set before the signal, so that a handler calling destroyWindow again, or a close event
    // arriving meanwhile, does not start a second teardown.
    m_destroying = true;
    emit willBeDestroyed();
    done(0);
    hide();
    // Deletion waits for the event loop, so that code of this window still on the call stack can
    // finish first.
    deleteLater();
}

// QDialog calls this for the Esc key. Without EscCloses nothing happens and the window stays; with
// it the window goes without canBeClosed being asked.
void Form::reject()
{
    if (m_flags & EscCloses)
        destroyWindow();
}

void Form::closeEvent(QCloseEvent *event)
{
    if (m_destroying) {
        event->accept();
        return;
    }
    // Ignored first, so a refusal leaves the window open. After consent the close goes through
    // destroyWindow, which raises willBeDestroyed and schedules the deletion.
    event->ignore();
    if (canBeClosed && !canBeClosed())
        return;
    destroyWindow();
}

void Form::moveEvent(QMoveEvent *event)
{
    QDialog::moveEvent(event);
    if (m_loaded && pos() != m_lastPos) {
        m_lastPos = pos();
        emit positionChanged();
    }
}

void Form::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    if (m_loaded && size() != m_lastSize) {
        m_lastSize = size();
        emit sizeChanged();
    }
}

void Form::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // Minimising and restoring count as size changes, as on the desktop it came from.
    if (event->type() == QEvent::WindowStateChange && m_loaded && !m_destroying) {
        auto *e = static_cast<QWindowStateChangeEvent *>(event);
        // Only a flip of the minimised bit counts; other state changes, such as maximising, raise
        // nothing here.
        if ((e->oldState() & Qt::WindowMinimized) != (windowState() & Qt::WindowMinimized))
            emit sizeChanged();
    }
}

bool Form::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate && !m_destroying) {
        if (!m_activatedOnce) {
            m_activatedOnce = true;
            emit firstActivated();
        }
    } else if (event->type() == QEvent::WindowDeactivate && !m_destroying) {
        emit deactivated();
    }
    return QDialog::event(event);
}

void Form::mousePressEvent(QMouseEvent *event)
{
    if ((m_flags & DragAnywhere) && event->button() == Qt::LeftButton) {
        // The move starts once the pointer has travelled, not on the press: a system move
        // requested for a click that is already released by the time the window manager
        // sees it would follow the pointer until the next click.
        m_pressed = true;
        // Cleared here as well as on release, since the release may not reach this window after a
        // system move.
        m_systemMove = false;
        m_dragging = false;
        m_pressPos = event->globalPosition().toPoint();
        // With the pointer at (500, 300) and the frame at (400, 250) the offset is (100, 50); a
        // pointer at (520, 310) then moves the window to (420, 260).
        m_dragOffset = m_pressPos - frameGeometry().topLeft();
        event->accept();
        return;
    }
    QDialog::mousePressEvent(event);
}

void Form::mouseMoveEvent(QMouseEvent *event)
{
    if (m_pressed && (event->buttons() & Qt::LeftButton)) {
        const QPoint global = event->globalPosition().toPoint();
        // Once either flag is set this branch is not entered again, so the system move is
        // requested at most once per press. If the platform declines it, the window follows the
        // pointer by hand.
        if (!m_dragging && !m_systemMove &&
            (global - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
            if (windowHandle() && windowHandle()->startSystemMove())
                m_systemMove = true;
            else
                m_dragging = true;
        }
        if (m_dragging)
            move(global - m_dragOffset);
        event->accept();
        return;
    }
    QDialog::mouseMoveEvent(event);
}

void Form::mouseReleaseEvent(QMouseEvent *event)
{
    m_pressed = false;
    m_dragging = false;
    m_systemMove = false;
    QDialog::mouseReleaseEvent(event);
}

void Form::setPositionState(int state)
{
    if (state == 2)
        showMinimized();
    else
        showNormal();
}

void Form::setAlwaysOnTop(bool onTop)
{
    Qt::WindowFlags flags = windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, onTop);
    if (QWindow *native = windowHandle(); native && isVisible()) {
        // Changed on the live window: QWidget::setWindowFlags would unmap and map it
        // again, which flickers and lets the window manager hand the focus elsewhere.
        overrideWindowFlags(flags);
        // overrideWindowFlags changes only what QWidget remembers, so the native window has to be
        // given the flags separately. Both are needed for windowFlags to match the screen at the
        // next call.
        native->setFlags(flags);
        if (onTop) {
            raise();
            activateWindow();
        }
        return;
    }
    // Here the window is not on screen, so the hiding that setWindowFlags brings with it cannot be
    // seen.
    setWindowFlags(flags);
}

} // namespace launcher
