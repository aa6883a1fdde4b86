/*
 * Describes the three windows of the frame (main window, menu, close confirmation) as plain data
 * and looks up their controls afterwards. A design function fills a FormDesign with size, flags
 * and a control list; App builds a Form from it, and the matching Controls constructor then
 * fetches typed pointers by the same ids. Ids such as 背景 or 标签 recur in several windows, so a
 * lookup has meaning only together with the design its form was built from.
 */
#include "frame/layouts.h"

#include "toolkit/widgets.h"

namespace launcher {

namespace {
// Takes text up to its terminating zero, so it suits literals and not a slice of a longer buffer.
QString s(const char16_t *text)
{
    return QString::fromUtf16(text);
}
} // namespace

// Expects a form built from mainWindowDesign. The pointers belong to the form's controls, so this
// struct must not be used once the form is gone.
MainWindowControls::MainWindowControls(const Form &form)
    : menu(form.get(mainWindowIds::menu)), minimise(form.get(mainWindowIds::minimise)),
      close(form.get(mainWindowIds::close)), slogan(form.get(mainWindowIds::slogan)),
      frame(form.get(mainWindowIds::frame)), titleBar(form.get(mainWindowIds::titleBar))
{}

MenuWindowControls::MenuWindowControls(const Form &form)
    : settings(form.get(menuWindowIds::settings)), update(form.get(menuWindowIds::update)),
      feedback(form.get(menuWindowIds::feedback)), about(form.get(menuWindowIds::about))
{}

CloseConfirmationControls::CloseConfirmationControls(const Form &form)
    : closeMark(form.get(closeConfirmationIds::closeMark)), confirm(form.get(closeConfirmationIds::confirm)),
      cancel(form.get(closeConfirmationIds::cancel))
{}

FormDesign mainWindowDesign(const QString &productTitle)
{
    using namespace mainWindowIds;
    FormDesign f;
    f.name = QStringLiteral("启动窗口");
    f.size = QSize(950, 650);
    // EscCloses and NoTaskbar, which the other two windows set, are left out here.
    f.flags = Borderless | DragAnywhere | Centered;
    f.title = productTitle;
    // Rectangles are relative to the parent named in the second argument, or to the window where
    // that is empty. The four title bar buttons are 50 wide and abut: 749, 799, 849 and 899,
    // ending at 949.
    f.controls = {
        ControlDesign::of(background, {}, QRect(0, 0, 950, 650)),
        ControlDesign::of(frame, {}, QRect(1, 1, 948, 648)),
        ControlDesign::of(titleBar, frame.str(), QRect(0, 0, 950, 35)),
        ControlDesign::of(title, titleBar.str(), QRect(8, 6, 180, 24), productTitle),
        ControlDesign::of(music, titleBar.str(), QRect(208, 8, 32, 24), {}, Hidden | Silent),
        ControlDesign::of(menu, titleBar.str(), QRect(749, -1, 50, 35), s(u"设置"), 0, s(u"设置")),
        ControlDesign::of(minimise, titleBar.str(), QRect(799, -1, 50, 35), s(u"─"), 0, s(u"最小化")),
        ControlDesign::of(maximise, titleBar.str(), QRect(849, -1, 50, 35), s(u"□"), 0, s(u"最大化")),
        ControlDesign::of(close, titleBar.str(), QRect(899, -1, 50, 35), s(u"×"), 0, s(u"关闭")),
        // The page area; the feature areas add its pages and the strip that switches them
        // (into 外形框1) when the window has been built.
        ControlDesign::of(pages, {}, QRect(4, 75, 940, 570)),
        ControlDesign::of(slogan, {}, QRect(767, 617, 176, 26), s(SloganCaption), HandCursor),
    };
    return f;
}

FormDesign menuWindowDesign()
{
    using namespace menuWindowIds;
    FormDesign f;
    f.name = QStringLiteral("菜单窗口");
    f.size = QSize(140, 134);
    f.flags = Borderless | NoTaskbar | EscCloses | Centered;
    const QString pad(20, u' ');
    // The rows must add up to the panel's height: settings fills 0 to 30, the line takes 30, then
    // the entries start at 31, 61 and 91, and the last line at 121 ends at 122. A new entry shifts
    // the rows below it and needs a taller panel and window.
    f.controls = {
        ControlDesign::of(background, {}, QRect(0, 0, 140, 134)),
        ControlDesign::of(panel, {}, QRect(1, 1, 138, 122)),
        ControlDesign::of(menuWindowIds::settings, panel.str(), QRect(0, 0, 138, 30), s(u"设置") + pad,
                          HandCursor),
        ControlDesign::of(topLine, panel.str(), QRect(0, 30, 138, 1)),
        ControlDesign::of(update, panel.str(), QRect(0, 31, 138, 30), s(u"更新") + pad, HandCursor),
        ControlDesign::of(feedback, panel.str(), QRect(0, 61, 138, 30), s(u"反馈") + pad, HandCursor),
        ControlDesign::of(about, panel.str(), QRect(0, 91, 138, 30), s(u"关于") + pad, HandCursor),
        ControlDesign::of(bottomLine, panel.str(), QRect(0, 121, 138, 1)),
    };
    return f;
}

FormDesign closeConfirmationDesign()
{
    using namespace closeConfirmationIds;
    FormDesign f;
    f.name = QStringLiteral("关闭窗口");
    f.size = QSize(300, 150);
    f.flags = Borderless | NoTaskbar | AlwaysOnTop | DragAnywhere | EscCloses | Centered;
    // Each button is 73 by 26 at (1, 1) in a 75 by 28 frame, which leaves a one-pixel rim all
    // round. The frames span 135 to 210 and 220 to 295, so the gap is 10 and the right margin 5.
    f.controls = {
        ControlDesign::of(background, {}, QRect(0, 0, 300, 150)),
        ControlDesign::of(title, {}, QRect(8, 5, 180, 20), s(u"是否关闭")),
        ControlDesign::of(closeMark, {}, QRect(275, 5, 20, 20), s(u"×"), HandCursor),
        ControlDesign::of(question, {}, QRect(60, 63, 180, 20), s(u"确定要关闭吗？")),
        ControlDesign::of(confirmFrame, {}, QRect(135, 115, 75, 28)),
        ControlDesign::of(confirm, confirmFrame.str(), QRect(1, 1, 73, 26), s(u"确定"), HandCursor),
        ControlDesign::of(cancelFrame, {}, QRect(220, 115, 75, 28)),
        ControlDesign::of(cancel, cancelFrame.str(), QRect(1, 1, 73, 26), s(u"取消"), HandCursor),
    };
    return f;
}

} // namespace launcher
