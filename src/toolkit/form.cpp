#include "toolkit/form.h"
#include "toolkit/freememory.h"

#include "toolkit/widgets.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace launcher {

namespace {

// A button of a form never becomes the window's default button: Enter belongs to the
// control that has the focus.
template <class B> QWidget *pushButton(QWidget *parent)
{
    auto *b = new B(parent);
    b->setAutoDefault(false);
    return b;
}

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
    case Kind::SuperBtn:
        return pushButton<SuperBtn>(parent);
    case Kind::Button:
        return pushButton<Button>(parent);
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
    case Kind::ButtonEx:
        return pushButton<ButtonEx>(parent);
    case Kind::SuperbuttonEx:
        return pushButton<SuperbuttonEx>(parent);
    case Kind::ImagebuttonEx:
        return pushButton<ImagebuttonEx>(parent);
    case Kind::SlideButtonEx:
        return pushButton<SlideButtonEx>(parent);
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

// The kinds built on QLabel and on QAbstractButton: their design text is their caption.
enum class CaptionKind { None, Label, Button };

CaptionKind captionKind(Kind kind)
{
    switch (kind) {
    case Kind::Label:
    case Kind::TransLabel:
    case Kind::HyperLinker:
    case Kind::LabelEx:
        return CaptionKind::Label;
    case Kind::SuperBtn:
    case Kind::Button:
    case Kind::ButtonEx:
    case Kind::SuperbuttonEx:
    case Kind::ImagebuttonEx:
    case Kind::SlideButtonEx:
        return CaptionKind::Button;
    case Kind::ShapeBox:
    case Kind::PicBox:
    case Kind::EditBox:
    case Kind::HtmlViewer:
    case Kind::Tab:
    case Kind::ProcessBar:
    case Kind::Timer:
    case Kind::ComboboxEx:
    case Kind::EditboxEx:
    case Kind::WindowEx:
        break;
    }
    return CaptionKind::None;
}

void applyText(QWidget *w, Kind kind, const QString &text)
{
    // Through the kind, whose accessible name follows its caption from here on.
    switch (captionKind(kind)) {
    case CaptionKind::Label:
        static_cast<Captioned<QLabel> *>(w)->setText(text);
        return;
    case CaptionKind::Button:
        static_cast<Captioned<QPushButton> *>(w)->setText(text);
        return;
    case CaptionKind::None:
        break;
    }
    switch (kind) {
    case Kind::EditBox:
        static_cast<EditBox *>(w)->setText(text);
        break;
    case Kind::EditboxEx:
        static_cast<EditboxEx *>(w)->setText(text);
        break;
    case Kind::ComboboxEx:
        if (!text.isEmpty())
            static_cast<ComboboxEx *>(w)->addItems(text.split(u'|'));
        break;
    case Kind::Tab: {
        auto *tab = static_cast<Tab *>(w);
        // Without titles the tab starts with no pages; they are added later.
        const QStringList titles = text.isEmpty() ? QStringList() : text.split(u'|');
        for (const QString &title : titles) {
            auto *page = new QWidget(tab);
            tab->addTab(page, title);
        }
        break;
    }
    case Kind::WindowEx:
        static_cast<WindowEx *>(w)->setTitle(text);
        break;
    default: // the caption kinds, above, and the kinds without a text
        break;
    }
}

// Window systems frame a window differently; until this program has seen one of its
// framed windows on screen, a title bar of the style's height and a thin border.
QMargins s_knownFrame;

bool canPlaceWindows()
{
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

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
    m_designedSize = design.size;
    setSizeGripEnabled(false);
    addControls(design.controls);
}

// A closed window's pictures and controls leave free heap pages behind; give them back.
Form::~Form()
{
    releaseFreedMemorySoon();
}

void Form::missingControl(QStringView name, Kind kind) const
{
    static const char *const kinds[] = {
        "Label",         "TransLabel",    "HyperLinker",   "ShapeBox",   "PicBox",    "SuperBtn", "Button",
        "EditBox",       "HtmlViewer",    "Tab",           "ProcessBar", "Timer",     "LabelEx",  "ButtonEx",
        "SuperbuttonEx", "ImagebuttonEx", "SlideButtonEx", "ComboboxEx", "EditboxEx", "WindowEx",
    };
    static_assert(std::size(kinds) == std::size_t(Kind::WindowEx) + 1);
    qFatal("window %s has no control %s of kind %s", qPrintable(objectName()), qPrintable(name.toString()),
           kinds[std::size_t(kind)]);
}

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
        // A captioned kind is named for a screen reader by its caption and tooltip, and
        // keeps that name on the caption it shows (Captioned).
        applyText(w, c.kind, c.text);
        if (!c.tooltip.isEmpty())
            w->setToolTip(c.tooltip);
        if (c.flags & Elastic)
            m_elastic.emplace_back(w);
        if (c.flags & HandCursor)
            w->setCursor(Qt::PointingHandCursor);
        if (c.flags & Disabled)
            w->setEnabled(false);
        if (c.kind == Kind::EditBox)
            static_cast<EditBox *>(w)->setSingleLine(!(c.flags & MultiLine));
        if (c.kind == Kind::HtmlViewer && (c.flags & Silent))
            static_cast<HtmlViewer *>(w)->setSilent(true);
        if (c.flags & Hidden || c.kind == Kind::Timer)
            w->setHidden(true);
        if (!byName.contains(c.name))
            byName.insert(c.name, w);
    }
}

namespace {

// Takes dx pixels out of the width and dy out of the height of what lies across the
// vertical (horizontal) line through `cut`, and moves what lies right of (below) it
// left (up) by as much; the same inside a control that gets smaller. Only the
// controls of the window's design are laid out here; what a control makes of its own
// (a web view, a notice) follows its size. Records the designed places it changes.
void giveUpRoom(QWidget *container, QPoint cut, int dx, int dy,
                std::vector<std::pair<QPointer<QWidget>, QRect>> &changed)
{
    const QList<QWidget *> children = container->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *child : children) {
        const QString name = child->objectName();
        if (child->isWindow() || name.isEmpty() || name.startsWith(QLatin1String("qt_")))
            continue;
        const QRect was = child->geometry();
        QRect r = was;
        int innerDx = 0;
        int innerDy = 0;
        if (dx > 0) {
            if (r.left() >= cut.x()) {
                r.translate(-dx, 0);
            } else if (r.right() >= cut.x()) {
                r.setWidth(r.width() - dx);
                innerDx = dx;
            }
        }
        if (dy > 0) {
            if (r.top() >= cut.y()) {
                r.translate(0, -dy);
            } else if (r.bottom() >= cut.y()) {
                r.setHeight(r.height() - dy);
                innerDy = dy;
            }
        }
        if (r == was)
            continue;
        changed.emplace_back(child, was);
        child->setGeometry(r);
        if (innerDx > 0 || innerDy > 0)
            giveUpRoom(child, cut - was.topLeft(), innerDx, innerDy, changed);
    }
}

} // namespace

bool Form::fitInto(const QRect &area, const QMargins &frame)
{
    for (auto it = m_designedPlaces.rbegin(); it != m_designedPlaces.rend(); ++it) {
        if (it->first)
            it->first->setGeometry(it->second);
    }
    m_designedPlaces.clear();
    const QSize room = area.size().shrunkBy(frame);
    int dx = std::max(0, m_designedSize.width() - room.width());
    int dy = std::max(0, m_designedSize.height() - room.height());
    const auto elastic = std::find_if(m_elastic.cbegin(), m_elastic.cend(),
                                      [](const QPointer<QWidget> &w) { return !w.isNull(); });
    if ((dx > 0 || dy > 0) && elastic != m_elastic.cend()) {
        QWidget *e = *elastic;
        // A picture or page a third of its size still shows what it is.
        dx = std::min(dx, e->width() - e->width() / 3);
        dy = std::min(dy, e->height() - e->height() / 3);
        giveUpRoom(this, e->mapTo(this, e->rect().center()), dx, dy, m_designedPlaces);
    } else {
        dx = 0;
        dy = 0;
    }
    setFixedSize(m_designedSize - QSize(dx, dy));
    return width() <= room.width() && height() <= room.height();
}

QMargins Form::expectedFrame() const
{
    if (m_flags & Borderless)
        return {};
    if (const QWindow *native = windowHandle()) {
        const QMargins frame = native->frameMargins();
        if (!frame.isNull())
            return frame;
    }
    if (!s_knownFrame.isNull())
        return s_knownFrame;
    constexpr int border = 4;
    return QMargins(border, style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this) + border, border,
                    border);
}

void Form::placeInWorkArea(bool centre)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    if (parentWidget() && parentWidget()->screen())
        screen = parentWidget()->screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    m_assumedFrame = expectedFrame();
    fitInto(area, m_assumedFrame);
    const QSize outer = size().grownBy(m_assumedFrame);
    // move() places the frame's top-left corner.
    QPoint at = pos();
    if (centre) {
        // QRect::center() rounds down by one pixel on even sizes; halve the free space
        // instead so that equal margins remain on both sides.
        at =
            area.topLeft() + QPoint((area.width() - outer.width()) / 2, (area.height() - outer.height()) / 2);
    } else if (!testAttribute(Qt::WA_Moved)) {
        return;
    }
    // Inside the area where the window fits; where it does not, its title bar and
    // left edge stay on screen.
    at.setX(std::max(area.left(), std::min(at.x(), area.right() + 1 - outer.width())));
    at.setY(std::max(area.top(), std::min(at.y(), area.bottom() + 1 - outer.height())));
    move(at);
}

void Form::checkFrameOnceShown()
{
    // The window system frames a window some moments after it is shown; until then
    // the frame is a guess. Looked at for about a second, then left alone.
    constexpr int Checks = 20;
    constexpr int IntervalMs = 50;
    if (m_destroying || !isVisible() || ++m_frameChecks > Checks)
        return;
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    if (frame.isNull()) {
        QTimer::singleShot(IntervalMs, this, &Form::checkFrameOnceShown);
        return;
    }
    m_frameChecks = Checks;
    s_knownFrame = frame;
    // A window that is on screen stays where it is as long as it lies inside the work
    // area: moved under the pointer, it would take a click meant for one control on
    // another.
    const QRect area = screen() ? screen()->availableGeometry() : QRect();
    if (area.isEmpty() || area.contains(frameGeometry()))
        return;
    placeInWorkArea(m_centred);
}

void Form::load(bool modal, bool show)
{
    m_centred = m_flags & Centered;
    placeInWorkArea(m_centred);
    m_lastPos = pos();
    m_lastSize = size();
    m_loaded = true;
    emit created();
    if (m_destroying)
        return;
    emit positionChanged();
    emit sizeChanged();
    if (m_destroying)
        return;
    if (modal) {
        setWindowModality(Qt::ApplicationModal);
        exec();
    } else if (show) {
        QDialog::show();
    }
}

void Form::destroyWindow()
{
    if (m_destroying)
        return;
    m_destroying = true;
    emit willBeDestroyed();
    done(0);
    hide();
    deleteLater();
}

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
        if ((e->oldState() & Qt::WindowMinimized) != (windowState() & Qt::WindowMinimized))
            emit sizeChanged();
    }
}

bool Form::event(QEvent *event)
{
    if (event->type() == QEvent::Show && !(m_flags & Borderless) && m_frameChecks == 0)
        QTimer::singleShot(0, this, &Form::checkFrameOnceShown);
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
        m_systemMove = false;
        m_dragging = false;
        m_pressPos = event->globalPosition().toPoint();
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
        if (!m_dragging && !m_systemMove &&
            (global - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
            // The window stood still while the pointer travelled the drag distance; from
            // here on it keeps the grabbed point under the pointer. Where the program
            // can place its windows it moves the window itself, exactly: a move by the
            // window system would start from where the window stands at that moment,
            // and a catch-up requested just before is not yet known to it (openbox),
            // so the window would trail the pointer by the drag distance. Only where
            // a program cannot place its windows (Wayland) the window system moves it.
            if (!canPlaceWindows() && windowHandle() && windowHandle()->startSystemMove())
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

void Form::keyPressEvent(QKeyEvent *event)
{
    // Enter presses the button that has the focus, as Space does; elsewhere it goes to
    // the window's default button, if it has one.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && modifiers == Qt::NoModifier) {
        auto *button = qobject_cast<QAbstractButton *>(focusWidget());
        if (button && button->window() == this && button->isEnabled() && button->isVisible()) {
            event->accept();
            button->click();
            return;
        }
    }
    QDialog::keyPressEvent(event);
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
        native->setFlags(flags);
        if (onTop) {
            raise();
            activateWindow();
        }
        return;
    }
    setWindowFlags(flags);
}

} // namespace launcher
