/*
 * Builds the designs of three borderless windows as plain data: a name, a size, flags and a flat
 * list of controls. A control inside another gives that container's name, and its rectangle counts
 * from the container's corner. Containers are listed before the controls that name them, so keep
 * that order when adding rows. Nothing is created or shown here.
 */
#include "app/layouts.h"

namespace launcher {

namespace {
// Reads up to the terminating zero, so the text must be zero-terminated, as u"" literals are. The
// QString holds its own copy.
QString s(const char16_t *text)
{
    return QString::fromUtf16(text);
}
} // namespace

FormDesign mainWindowDesign(const QString &productTitle)
{
    FormDesign f;
    f.name = QStringLiteral("启动窗口");
    f.size = QSize(950, 650);
    f.flags = Borderless | DragAnywhere | Centered;
    f.title = productTitle;
    auto &c = f.controls;
    c.push_back({s(u"背景"), Kind::Label, {}, QRect(0, 0, 950, 650), {}, 0, {}});
    c.push_back({s(u"外形框1"), Kind::ShapeBox, {}, QRect(1, 1, 948, 648), {}, 0, {}});
    c.push_back({s(u"外形框2"), Kind::ShapeBox, s(u"外形框1"), QRect(0, 0, 950, 35), {}, 0, {}});
    c.push_back({s(u"标签"), Kind::TransLabel, s(u"外形框2"), QRect(8, 6, 180, 24), productTitle, 0, {}});
    c.push_back(
        {s(u"背景音乐"), Kind::HtmlViewer, s(u"外形框2"), QRect(208, 8, 32, 24), {}, Hidden | Silent, {}});
    // The four title buttons are 50 wide and stand edge to edge from 749. The last ends at 899 +
    // 50 = 949 inside the strip, which is 950 in the window because 外形框1 starts at 1.
    c.push_back(
        {s(u"菜单"), Kind::SuperBtn, s(u"外形框2"), QRect(749, -1, 50, 35), s(u"设置"), 0, s(u"设置")});
    c.push_back(
        {s(u"最小化"), Kind::SuperBtn, s(u"外形框2"), QRect(799, -1, 50, 35), s(u"─"), 0, s(u"最小化")});
    // Carries the maximise sign and hint in spite of its name; the closing button is 关闭, below.
    c.push_back(
        {s(u"关闭1"), Kind::SuperBtn, s(u"外形框2"), QRect(849, -1, 50, 35), s(u"□"), 0, s(u"最大化")});
    c.push_back({s(u"关闭"), Kind::SuperBtn, s(u"外形框2"), QRect(899, -1, 50, 35), s(u"×"), 0, s(u"关闭")});
    // The page area; the feature areas add its pages and the strip that switches them
    // (into 外形框1) when the window has been built.
    c.push_back({s(u"选择夹1"), Kind::Tab, {}, QRect(4, 75, 940, 570), {}, 0, {}});
    // Lies inside the rectangle of 选择夹1, near its lower right corner: it ends at 943 and 643, the
    // tab at 944 and 645.
    c.push_back({s(u"确定"), Kind::SuperBtn, {}, QRect(767, 617, 176, 26), s(SloganCaption), HandCursor, {}});
    return f;
}

// Four rows of 30 pixels and two lines of one pixel fill the 122 pixels of 图片框1: the line at 30
// moves the second row to 31, and the last line is at 121. A new row needs a taller box and
// window.
FormDesign menuWindowDesign()
{
    FormDesign f;
    f.name = QStringLiteral("菜单窗口");
    f.size = QSize(140, 134);
    f.flags = Borderless | NoTaskbar | EscCloses | Centered;
    // These blanks become part of the captions, so comparing one with the bare word, such as 设置,
    // would fail.
    const QString pad(20, u' ');
    auto &c = f.controls;
    c.push_back({s(u"背景"), Kind::Label, {}, QRect(0, 0, 140, 134), {}, 0, {}});
    c.push_back({s(u"图片框1"), Kind::PicBox, {}, QRect(1, 1, 138, 122), {}, 0, {}});
    c.push_back({s(u"超级按钮1"),
                 Kind::SuperBtn,
                 s(u"图片框1"),
                 QRect(0, 0, 138, 30),
                 s(u"设置") + pad,
                 HandCursor,
                 {}});
    c.push_back({s(u"fg"), Kind::Label, s(u"图片框1"), QRect(0, 30, 138, 1), {}, 0, {}});
    c.push_back({s(u"超级按钮2"),
                 Kind::SuperBtn,
                 s(u"图片框1"),
                 QRect(0, 31, 138, 30),
                 s(u"更新") + pad,
                 HandCursor,
                 {}});
    c.push_back({s(u"超级按钮3"),
                 Kind::SuperBtn,
                 s(u"图片框1"),
                 QRect(0, 61, 138, 30),
                 s(u"反馈") + pad,
                 HandCursor,
                 {}});
    c.push_back({s(u"超级按钮4"),
                 Kind::SuperBtn,
                 s(u"图片框1"),
                 QRect(0, 91, 138, 30),
                 s(u"关于") + pad,
                 HandCursor,
                 {}});
    c.push_back({s(u"fg2"), Kind::Label, s(u"图片框1"), QRect(0, 121, 138, 1), {}, 0, {}});
    return f;
}

FormDesign closeConfirmationDesign()
{
    FormDesign f;
    f.name = QStringLiteral("关闭窗口");
    f.size = QSize(300, 150);
    f.flags = Borderless | NoTaskbar | AlwaysOnTop | DragAnywhere | EscCloses | Centered;
    auto &c = f.controls;
    c.push_back({s(u"背景"), Kind::Label, {}, QRect(0, 0, 300, 150), {}, 0, {}});
    c.push_back({s(u"标签"), Kind::TransLabel, {}, QRect(8, 5, 180, 20), s(u"是否关闭"), 0, {}});
    c.push_back({s(u"标签2"), Kind::TransLabel, {}, QRect(275, 5, 20, 20), s(u"×"), HandCursor, {}});
    c.push_back({s(u"标签1"), Kind::TransLabel, {}, QRect(60, 63, 180, 20), s(u"确定要关闭吗？"), 0, {}});
    // Each button sits in a box two pixels larger both ways, at (1, 1), which leaves a rim of one
    // pixel around it: 73 by 26 inside 75 by 28.
    c.push_back({s(u"图片框6"), Kind::PicBox, {}, QRect(135, 115, 75, 28), {}, 0, {}});
    c.push_back({s(u"确定"), Kind::SuperBtn, s(u"图片框6"), QRect(1, 1, 73, 26), s(u"确定"), HandCursor, {}});
    c.push_back({s(u"图片框1"), Kind::PicBox, {}, QRect(220, 115, 75, 28), {}, 0, {}});
    c.push_back({s(u"取消"), Kind::SuperBtn, s(u"图片框1"), QRect(1, 1, 73, 26), s(u"取消"), HandCursor, {}});
    return f;
}

} // namespace launcher
