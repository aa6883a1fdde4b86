#pragma once

#include <QDialog>
#include <QMargins>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringView>

#include <functional>
#include <utility>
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

// The kind a control class is made as: each kind is built as the class of its name.
template <typename T> struct ControlKind;
#define LAUNCHER_CONTROL_KIND(K)                                                                             \
    class K;                                                                                                 \
    template <> struct ControlKind<K>                                                                        \
    {                                                                                                        \
        static constexpr Kind value = Kind::K;                                                               \
    };
LAUNCHER_CONTROL_KIND(Label)
LAUNCHER_CONTROL_KIND(TransLabel)
LAUNCHER_CONTROL_KIND(HyperLinker)
LAUNCHER_CONTROL_KIND(ShapeBox)
LAUNCHER_CONTROL_KIND(PicBox)
LAUNCHER_CONTROL_KIND(SuperBtn)
LAUNCHER_CONTROL_KIND(Button)
LAUNCHER_CONTROL_KIND(EditBox)
LAUNCHER_CONTROL_KIND(HtmlViewer)
LAUNCHER_CONTROL_KIND(Tab)
LAUNCHER_CONTROL_KIND(ProcessBar)
LAUNCHER_CONTROL_KIND(Timer)
LAUNCHER_CONTROL_KIND(LabelEx)
LAUNCHER_CONTROL_KIND(ButtonEx)
LAUNCHER_CONTROL_KIND(SuperbuttonEx)
LAUNCHER_CONTROL_KIND(ImagebuttonEx)
LAUNCHER_CONTROL_KIND(SlideButtonEx)
LAUNCHER_CONTROL_KIND(ComboboxEx)
LAUNCHER_CONTROL_KIND(EditboxEx)
LAUNCHER_CONTROL_KIND(WindowEx)
#undef LAUNCHER_CONTROL_KIND

// One control of a window: its name, and by its type its kind. A window declares one
// such constant per control; its layout table, its code and its tests all use it, so a
// control cannot be renamed or retyped in one place only. Names made at run time (one
// of a numbered set) use ControlId{name} with a QString that outlives the id.
template <typename T> struct ControlId
{
    QStringView name;
    static constexpr Kind kind = ControlKind<T>::value;
    QString str() const { return name.toString(); }
};

// Control flags in layout tables.
enum ControlFlag : unsigned {
    Hidden = 1u << 0,
    Disabled = 1u << 1,
    HandCursor = 1u << 2,
    Silent = 1u << 3,    // HtmlViewer: no page dialogs
    MultiLine = 1u << 4, // EditBox
    // Gives up room when the window must be smaller than designed to fit the screen's
    // work area (a picture, a page): it gets smaller, and what lies below (right of)
    // its middle moves up (left) with its lower (right) edge, so a button row under
    // it stays whole and in the window.
    Elastic = 1u << 5,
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

    // A row for the control id: its kind follows from the id's type.
    template <typename T>
    static ControlDesign of(ControlId<T> id, QString parent, QRect rect, QString text = {},
                            unsigned flags = 0, QString tooltip = {})
    {
        return {id.str(), ControlId<T>::kind, std::move(parent), rect, std::move(text),
                flags,    std::move(tooltip)};
    }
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

    // The control the window's table made for id. A window looks all of its controls
    // up this way as it is built, so a table and code that disagree on a control's
    // name or kind stop the program there, naming both, rather than when it is used.
    template <typename T> T *get(ControlId<T> id) const
    {
        T *found = findChild<T *>(id.str());
        if (!found)
            missingControl(id.name, ControlId<T>::kind);
        return found;
    }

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

    // Lays the window out for a work area whose frame around the client area takes
    // `frame`: where the designed window with its frame is wider or higher than the
    // area, its Elastic control gives up the difference (not below a third of its
    // designed size). Laid out from the design each time, so a second call with a
    // larger area gives room back. Returns whether the window now fits.
    bool fitInto(const QRect &area, const QMargins &frame);
    QSize designedSize() const { return m_designedSize; }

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
    void keyPressEvent(QKeyEvent *event) override;
    void reject() override;

private:
    [[noreturn]] void missingControl(QStringView name, Kind kind) const;
    // The frame the window system draws around this window, as far as it is known.
    QMargins expectedFrame() const;
    // Fits the window into its screen's work area and places it there (centred where
    // the design says so).
    void placeInWorkArea(bool centre);
    // Once the window system has framed the shown window, checks the fit again with
    // the real frame.
    void checkFrameOnceShown();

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
    QSize m_designedSize;
    // The places of the controls an earlier fit moved or resized, as designed.
    std::vector<std::pair<QPointer<QWidget>, QRect>> m_designedPlaces;
    std::vector<QPointer<QWidget>> m_elastic;
    QMargins m_assumedFrame;
    bool m_centred = false;
    int m_frameChecks = 0;
};

// Makes a control of the given kind; used by the form builder and by code that
// adds controls at run time (the catalogue).
QWidget *createControl(Kind kind, QWidget *parent);

} // namespace launcher
