#pragma once

#include "frame/toolids.h"
#include "pictures/picturefetch.h"
#include "toolkit/form.h"

#include <QRect>
#include <QSize>
#include <QString>

#include <array>

class QWidget;

namespace launcher {

class App;
class Services;

// What a tool window's close button does just before the window is destroyed.
enum class CloseStep {
    FrameSwitch, // clears the frame control's flag
    HideWindow,  // hides the window
};

// One random picture viewer. The sixteen differ only in these fields.
struct ViewerDefinition
{
    const char16_t *frameName; // the frame control's name; not unique
    QSize window;
    QRect picture;
    QRect refresh;
    QRect save;
    QRect close;
    ApiHost host;
    const char16_t *path;
    CloseStep closeStep;
    bool frameTitled; // false: the frame keeps its defaults and shows no title
};

inline constexpr int ViewerCount = int(toolIds::viewers.size());

// The viewers in the order of their tool ids, toolIds::viewers.
const std::array<ViewerDefinition, ViewerCount> &viewerTable();

// A viewer window's controls; the frame control carries the viewer's own name.
namespace viewerIds {
constexpr ControlId<WindowEx> frame(const ViewerDefinition &viewer)
{
    return {viewer.frameName};
}
inline constexpr ControlId<PicBox> picture{u"图片框1"};
inline constexpr ControlId<ButtonEx> refresh{u"按钮EX1"};
inline constexpr ControlId<ButtonEx> save{u"按钮EX2"};
inline constexpr ControlId<ButtonEx> close{u"按钮EX3"};
} // namespace viewerIds

struct ViewerControls
{
    ViewerControls(const Form &form, const ViewerDefinition &viewer);
    WindowEx *frame;
    PicBox *picture;
    ButtonEx *refresh;
    ButtonEx *save;
    ButtonEx *close;
};

FormDesign viewerFormDesign(const ViewerDefinition &viewer);

// A random picture viewer, not yet loaded; every opening makes a new one. Opening
// and "刷新图片" ask the viewer's address for a picture, "下载图片" saves it to the
// desktop, "关闭" closes with the viewer's close step.
class ViewerWindow : public Form
{
    Q_OBJECT
public:
    ViewerWindow(App &app, int index, QWidget *owner);
    const ViewerControls &controls() const { return m_controls; }

private:
    void fetchPicture();
    void savePicture();
    void closeWindow();

    Services &m_services;
    const ViewerDefinition &m_viewer;
    const QString m_address;
    const ViewerControls m_controls;
};

// The close button of a tool window: its close step (on the window's frame
// control), then the window goes.
void closeToolWindow(Form *window, WindowEx *frame, CloseStep step);

} // namespace launcher
