/*
 * Builds and runs the picture viewers from one constant table, in which a row holds a viewer's
 * layout, address and close step. A window's index selects its row; the form design, the control
 * lookup and the address are all derived from that row during construction. The form's created
 * signal then starts the first fetch, and the refresh button runs the same method again. Closing
 * goes through a free function that depends only on the window, its frame control and a close
 * step, so windows outside the table can use it too.
 */
#include "pictures/viewers.h"

#include "frame/app.h"
#include "pictures/desktopsave.h"
#include "pictures/toolwindow.h"
#include "toolkit/widgets.h"

#include <QAbstractButton>

using namespace Qt::StringLiterals;

namespace launcher {

namespace {

constexpr CloseStep Frame = CloseStep::FrameSwitch;
constexpr CloseStep Hide = CloseStep::HideWindow;

// clang-format off
const std::array<ViewerDefinition, ViewerCount> viewers = {{
    {u"澜茉汀图片", {601, 626}, {0, 0, 600, 600}, {0, 600, 250, 27}, {248, 600, 250, 27}, {498, 600, 106, 27},
     ApiHost::A, u"/api/mao.php", Frame, true},
    {u"原神图片", {801, 621}, {1, -8, 800, 600}, {0, 592, 350, 30}, {349, 592, 350, 30}, {698, 594, 102, 30},
     ApiHost::A, u"/api/ys.php", Frame, false},
    {u"JK", {600, 800}, {0, 32, 600, 744}, {0, 776, 250, 27}, {248, 776, 250, 27}, {497, 776, 106, 27},
     ApiHost::A, u"/api/jk.php", Frame, true},
    {u"JK", {600, 800}, {0, 31, 600, 744}, {-3, 774, 250, 27}, {245, 774, 250, 27}, {470, 774, 106, 27},
     ApiHost::A, u"/api/hs.php", Hide, true},
    {u"JK", {900, 800}, {0, 31, 900, 744}, {1, 774, 400, 27}, {400, 774, 400, 27}, {799, 774, 100, 27},
     ApiHost::A, u"/api/comic.php", Hide, true},
    {u"自适应二次元", {900, 800}, {0, 32, 900, 744}, {1, 775, 400, 27}, {400, 775, 400, 27}, {799, 775, 100, 27},
     ApiHost::A, u"/api/comic3.php", Frame, true},
    {u"PE二次元图", {900, 800}, {0, 32, 900, 744}, {1, 775, 400, 27}, {400, 775, 400, 27}, {799, 775, 100, 27},
     ApiHost::A, u"/api/comic2.php", Frame, true},
    {u"买家秀", {600, 800}, {0, 28, 600, 744}, {0, 772, 250, 27}, {248, 772, 250, 27}, {496, 772, 106, 27},
     ApiHost::A, u"/api/tbmjx.php", Hide, true},
    {u"随机小姐姐", {600, 800}, {0, 32, 600, 744}, {0, 776, 250, 27}, {248, 776, 250, 27}, {497, 776, 106, 27},
     ApiHost::A, u"/api/ksxjj.php", Hide, true},
    {u"mc酱动漫", {600, 655}, {0, 31, 600, 600}, {0, 630, 250, 27}, {248, 630, 250, 27}, {497, 630, 106, 27},
     ApiHost::A, u"/api/mcapi.php", Hide, true},
    {u"随机头像", {600, 655}, {1, 29, 600, 600}, {1, 628, 250, 27}, {249, 628, 250, 27}, {498, 628, 106, 27},
     ApiHost::A, u"/api/sjtx.php", Frame, true},
    {u"美女图片1", {900, 655}, {-1, 31, 900, 600}, {-1, 630, 400, 27}, {398, 630, 400, 27}, {797, 630, 106, 27},
     ApiHost::A, u"/api/pcmv.php", Frame, true},
    {u"美女图片2", {500, 655}, {0, 29, 500, 600}, {0, 628, 200, 27}, {200, 628, 200, 27}, {400, 628, 100, 27},
     ApiHost::A, u"/api/sjmv.php", Frame, true},
    {u"美女图片2", {900, 655}, {0, 29, 900, 600}, {0, 628, 400, 27}, {400, 628, 400, 27}, {800, 628, 100, 27},
     ApiHost::A, u"/api/meinv.php", Frame, true},
    {u"随机妹子", {600, 800}, {0, 29, 600, 744}, {0, 773, 250, 27}, {250, 773, 250, 27}, {500, 773, 100, 27},
     ApiHost::A, u"/api/meizi.php", Frame, true},
    {u"早安晚安图片生成", {600, 800}, {0, 30, 600, 744}, {0, 774, 250, 27}, {250, 774, 250, 27}, {500, 774, 100, 27},
     ApiHost::B, u"/API/image-zw/api.php", Frame, true},
}};
// clang-format on

} // namespace

// ViewerWindow keeps a reference to its row, which works because the table is constant and lives
// as long as the program.
const std::array<ViewerDefinition, ViewerCount> &viewerTable()
{
    return viewers;
}

// The viewer must be the one the form was designed from: the frame control is looked up by that
// row's name, while the other four ids are shared by all viewers.
ViewerControls::ViewerControls(const Form &form, const ViewerDefinition &viewer)
    : frame(form.get(viewerIds::frame(viewer))), picture(form.get(viewerIds::picture)),
      refresh(form.get(viewerIds::refresh)), save(form.get(viewerIds::save)),
      close(form.get(viewerIds::close))
{}

FormDesign viewerFormDesign(const ViewerDefinition &viewer)
{
    using namespace viewerIds;
    const ControlId<WindowEx> frameId = frame(viewer);
    // Serves as both window title and frame title; it is empty for the /api/ys.php row, the one
    // with frameTitled false.
    const QString title = viewer.frameTitled ? u"图片"_s : QString();
    FormDesign design;
    design.name = frameId.str();
    design.size = viewer.window;
    design.title = title;
    design.controls = {
        ControlDesign::of(frameId, {}, QRect(0, 0, 0, 0), title, Hidden),
        ControlDesign::of(picture, {}, viewer.picture, {}, Elastic),
        ControlDesign::of(refresh, {}, viewer.refresh, u"刷新图片"_s),
        ControlDesign::of(save, {}, viewer.save, u"下载图片"_s),
        ControlDesign::of(close, {}, viewer.close, u"关闭"_s),
    };
    // Must come after the size and the control list are set, since it works on both. The rows
    // alone do not guarantee a fit: in the first one the close button extends to x = 498 + 106 =
    // 604 and y = 600 + 27 = 627, beyond the 601 by 626 window.
    fitWindowToControls(design);
    return design;
}

void closeToolWindow(Form *window, WindowEx *frame, CloseStep step)
{
    // A repeated close while the window is already being destroyed ends here, so neither the step
    // nor the destruction runs twice.
    if (!window || window->isDestroying())
        return;
    if (step == CloseStep::FrameSwitch) {
        // A missing frame control only skips the step; the window is still destroyed.
        if (frame)
            frame->setFlag(false);
    } else {
        window->setVisible(false);
    }
    // Comes last because the close step still needs the window and its controls.
    window->destroyWindow();
}

// An index outside 0 to ViewerCount - 1 makes at() throw; a negative one becomes a huge size_t and
// is caught too. The base class is built before m_viewer exists, so it looks the row up itself.
// m_address and m_controls read m_viewer, so it must stay declared before them.
ViewerWindow::ViewerWindow(App &app, int index, QWidget *owner)
    : Form(viewerFormDesign(viewers.at(std::size_t(index))), owner), m_services(app.services()),
      m_viewer(viewers.at(std::size_t(index))),
      m_address(apiAddress(app.config(), m_viewer.host, QString::fromUtf16(m_viewer.path))),
      m_controls(*this, m_viewer)
{
    connect(this, &Form::created, this, &ViewerWindow::fetchPicture);
    connect(m_controls.refresh, &QAbstractButton::clicked, this, &ViewerWindow::fetchPicture);
    connect(m_controls.save, &QAbstractButton::clicked, this, &ViewerWindow::savePicture);
    connect(m_controls.close, &QAbstractButton::clicked, this, &ViewerWindow::closeWindow);
}

void ViewerWindow::fetchPicture()
{
    // The same address every time: the service picks a new picture per request. The
    // window may be closed while the answer is on its way, so nothing of it is used
    // once the request has been made.
    const QString address = m_address;
    loadPicture(m_services, m_controls.picture, address);
}

void ViewerWindow::savePicture()
{
    // Hands over the picture box, not the address: another request could bring a different picture
    // from the one shown.
    saveToDesktop(m_services, *m_controls.picture);
}

void ViewerWindow::closeWindow()
{
    closeToolWindow(this, m_controls.frame, m_viewer.closeStep);
}

} // namespace launcher
