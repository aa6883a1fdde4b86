#pragma once

#include <QDialog>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <vector>

namespace launcher {

enum class Kind {
    Label,
    TransLabel,
    HyperLinker,
    ShapeBox,
    PicBox,
    SuperBtn,
    Button,
    EditBox,
    HtmlViewer,
    Tab,
    ProcessBar,
    Timer,
    LabelEx,
    ButtonEx,
    SuperbuttonEx,
    ImagebuttonEx,
    SlideButtonEx,
    ComboboxEx,
    EditboxEx,
    WindowEx,
};

// Control flags in layout tables.
enum ControlFlag : unsigned {
    Hidden = 1u << 0,
    Disabled = 1u << 1,
    HandCursor = 1u << 2,
    Silent = 1u << 3,    // HtmlViewer: no page dialogs
    MultiLine = 1u << 4, // EditBox
};

// One row of a window's layout table. parent names another control of the table
// (empty: the window); for a page of a Tab, parent is "<tab name>#<page index>".
struct ControlDesign
{
    QString name;
    Kind kind;
    QString parent;
    QRect rect;
    QString text;
    unsigned flags = 0;
    QString tooltip;
};

// Window settings.
enum FormFlag : unsigned {
    Borderless = 1u << 0,
    NoTaskbar = 1u << 1,
    AlwaysOnTop = 1u << 2,
    DragAnywhere = 1u << 3, // left button anywhere on the background moves the window
    EscCloses = 1u << 4,
    Centered = 1u << 5,
};

struct FormDesign
{
    QString name;
    QSize size;
    unsigned flags = Centered;
    QString title;
    std::vector<ControlDesign> controls;
};

// A window built from a layout table. It raises its events in the order the
// handlers expect: created, position changed and size changed before it is first
// shown; then first activated, deactivated, will be destroyed and can be closed.
class Form : public QDialog
{
    Q_OBJECT
public:
    explicit Form(const FormDesign &design, QWidget *owner = nullptr);
    ~Form() override;

    // Looks a control up by its name; nullptr when there is none of that kind.
    template <typename T> T *control(const QString &name) const { return findChild<T *>(name); }

    // Raises the creation events, then shows the window (unless show is false). Modal:
    // returns when the window has closed; its owner takes no input meanwhile.
    // Non-modal: returns at once.
    void load(bool modal, bool show = true);
    // Will be destroyed runs, then the window closes and is deleted. Can be closed is
    // not raised.
    void destroyWindow();
    bool isDestroying() const { return m_destroying; }

    // Raised by the system close command (Alt+F4, the frame's close button). Return
    // false to keep the window. Without a handler the window is destroyed.
    std::function<bool()> canBeClosed;

    // Adds rows to a built window as its design would have made them, after the
    // controls it has; a row's parent may name a control already there. For feature
    // areas that put their own controls into a window the program builds (the
    // catalogue's navigation strip in the main window).
    void addControls(const std::vector<ControlDesign> &controls);

    // Minimise (2) or restore (0); other values as Qt's window states.
    void setPositionState(int state);
    void setAlwaysOnTop(bool onTop);

signals:
    void created();
    void positionChanged();
    void sizeChanged();
    void firstActivated();
    void deactivated();
    void willBeDestroyed();

protected:
    void closeEvent(QCloseEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void reject() override;

private:
    unsigned m_flags = 0;
    bool m_loaded = false;
    bool m_activatedOnce = false;
    bool m_destroying = false;
    QPoint m_lastPos;
    QSize m_lastSize;
    bool m_pressed = false;    // left button down on the background of a draggable window
    bool m_dragging = false;   // moving the window by hand (no system move available)
    bool m_systemMove = false; // the window system moves the window
    QPoint m_pressPos;
    QPoint m_dragOffset;
};

// Makes a control of the given kind; used by the form builder and by code that
// adds controls at run time (the catalogue).
QWidget *createControl(Kind kind, QWidget *parent);

} // namespace launcher
