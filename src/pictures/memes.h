#pragma once

#include "toolkit/form.h"

#include <QString>

namespace launcher {

class App;
class Config;
class Services;

// The meme service's addresses after the host; {1} stands for the text of 编辑框1.
QString memeOpeningPath(const QString &defaultQq);
QString memeStylePattern(int style); // 0: ①, 1: ②

// The meme window's controls.
namespace memeIds {
inline constexpr ControlId<WindowEx> frame{u"举表情包"};
inline constexpr ControlId<PicBox> picture{u"图片框1"};
inline constexpr ControlId<TransLabel> hint{u"透明标签1"}; // on the picture, above the number box
inline constexpr ControlId<EditBox> qq{u"编辑框1"};
inline constexpr ControlId<ButtonEx> download{u"按钮EX2"};
inline constexpr ControlId<ButtonEx> loadFirst{u"按钮EX1"};
inline constexpr ControlId<ButtonEx> loadSecond{u"按钮EX3"};
} // namespace memeIds

struct MemeControls
{
    explicit MemeControls(const Form &form);
    PicBox *picture;
    TransLabel *hint;
    EditBox *qq;
    ButtonEx *download;
    ButtonEx *loadFirst;
    ButtonEx *loadSecond;
};

FormDesign memeFormDesign();

// The meme window, not yet loaded. Opening asks for the meme of the configured
// default number, whatever the (empty) edit box says; the style buttons ask for the
// number in the box; "下载图片" saves the meme to the desktop.
class MemeWindow : public Form
{
    Q_OBJECT
public:
    MemeWindow(App &app, QWidget *owner);
    const MemeControls &controls() const { return m_controls; }

private:
    void loadOpeningMeme();
    void loadStyle(int style); // 0: ①, 1: ②
    void savePicture();

    Services &m_services;
    const Config &m_config;
    const MemeControls m_controls;
};

} // namespace launcher
