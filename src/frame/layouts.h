#pragma once

#include "toolkit/form.h"

namespace launcher {

FormDesign mainWindowDesign(const QString &productTitle);
FormDesign menuWindowDesign();
FormDesign closeConfirmationDesign();

// The main window's slogan link caption (with its leading blank).
inline constexpr char16_t SloganCaption[] = u" 让心情不在檬溪，为软件而生！";

// The main window's controls. The feature areas add the pages of `pages` and the strip
// that switches them (into `frame`) when the window has been built.
namespace mainWindowIds {
inline constexpr ControlId<Label> background{u"背景"};
inline constexpr ControlId<ShapeBox> frame{u"外形框1"};
inline constexpr ControlId<ShapeBox> titleBar{u"外形框2"}; // in frame
inline constexpr ControlId<TransLabel> title{u"标签"};     // in titleBar
inline constexpr ControlId<HtmlViewer> music{u"背景音乐"}; // in titleBar, hidden: plays the background music
inline constexpr ControlId<SuperBtn> menu{u"菜单"};        // in titleBar
inline constexpr ControlId<SuperBtn> minimise{u"最小化"};  // in titleBar
inline constexpr ControlId<SuperBtn> maximise{u"关闭1"};   // in titleBar; does nothing
inline constexpr ControlId<SuperBtn> close{u"关闭"};       // in titleBar
inline constexpr ControlId<Tab> pages{u"选择夹1"};
inline constexpr ControlId<SuperBtn> slogan{u"确定"};
} // namespace mainWindowIds

struct MainWindowControls
{
    explicit MainWindowControls(const Form &form);
    SuperBtn *menu;
    SuperBtn *minimise;
    SuperBtn *close;
    SuperBtn *slogan;
    ShapeBox *frame;
    ShapeBox *titleBar;
};

// The menu window's controls: four entries on a picture box, with separator lines.
namespace menuWindowIds {
inline constexpr ControlId<Label> background{u"背景"};
inline constexpr ControlId<PicBox> panel{u"图片框1"};
inline constexpr ControlId<SuperBtn> settings{u"超级按钮1"}; // in panel
inline constexpr ControlId<Label> topLine{u"fg"};            // in panel
inline constexpr ControlId<SuperBtn> update{u"超级按钮2"};   // in panel
inline constexpr ControlId<SuperBtn> feedback{u"超级按钮3"}; // in panel
inline constexpr ControlId<SuperBtn> about{u"超级按钮4"};    // in panel
inline constexpr ControlId<Label> bottomLine{u"fg2"};        // in panel
} // namespace menuWindowIds

struct MenuWindowControls
{
    explicit MenuWindowControls(const Form &form);
    SuperBtn *settings;
    SuperBtn *update;
    SuperBtn *feedback;
    SuperBtn *about;
};

// The close confirmation's controls.
namespace closeConfirmationIds {
inline constexpr ControlId<Label> background{u"背景"};
inline constexpr ControlId<TransLabel> title{u"标签"};
inline constexpr ControlId<TransLabel> closeMark{u"标签2"}; // × at the top right: dismisses
inline constexpr ControlId<TransLabel> question{u"标签1"};
inline constexpr ControlId<PicBox> confirmFrame{u"图片框6"};
inline constexpr ControlId<SuperBtn> confirm{u"确定"}; // in confirmFrame: ends the program
inline constexpr ControlId<PicBox> cancelFrame{u"图片框1"};
inline constexpr ControlId<SuperBtn> cancel{u"取消"}; // in cancelFrame
} // namespace closeConfirmationIds

struct CloseConfirmationControls
{
    explicit CloseConfirmationControls(const Form &form);
    TransLabel *closeMark;
    SuperBtn *confirm;
    SuperBtn *cancel;
};

} // namespace launcher
