#pragma once

#include "toolkit/form.h"

#include <QString>

class QWidget;

namespace launcher {

class App;
class Services;

// Internet Explorer's document mode for a selector: 1..5 give IE 7, 8, 9, 10
// standards and IE 11 edge mode (7000, 8000, 9000, 10000, 11001); anything else 0.
quint32 browserEmulationValue(int selector);

// The per-program feature-control keys of the embedded browser engine.
QString browserEmulationKey();
QString gpuRenderingKey();

// Writes, for the running program's file name, the emulation value of selector and
// GPU rendering 1 under the current user. Failed writes are ignored.
void writeBrowserFeatures(Services &services, int selector);

// The video page window's controls.
namespace videoPageIds {
inline constexpr ControlId<WindowEx> frame{u"高质量小姐姐视频"};
inline constexpr ControlId<HtmlViewer> page{u"超文本浏览框1"};
inline constexpr ControlId<Label> hint{u"服务提示"}; // on the page, in its place
inline constexpr ControlId<ButtonEx> refresh{u"按钮EX1"};
inline constexpr ControlId<ButtonEx> download{u"按钮EX2"};
inline constexpr ControlId<ButtonEx> close{u"按钮EX3"};
} // namespace videoPageIds

struct VideoPageControls
{
    explicit VideoPageControls(const Form &form);
    WindowEx *frame;
    HtmlViewer *page;
    Label *hint;
    ButtonEx *close;
};

FormDesign videoPageFormDesign();

// The video page window, not yet loaded. Every opening writes the feature values
// again, then shows the page; "关闭" closes with the frame switch. "刷新图片" and
// "下载视频" have no action.
class VideoPageWindow : public Form
{
    Q_OBJECT
public:
    VideoPageWindow(App &app, QWidget *owner);
    const VideoPageControls &controls() const { return m_controls; }

private:
    void showPage();
    void closeWindow();

    Services &m_services;
    const QString m_address;
    const VideoPageControls m_controls;
};

} // namespace launcher
