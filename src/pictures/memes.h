#pragma once

#include "toolkit/form.h"

#include <QString>

class QWidget;

namespace launcher {

class App;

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

// The meme window with its handlers, not yet loaded. Opening asks for the meme of
// the configured default number, whatever the (empty) edit box says.
Form *createMemeWindow(App &app, QWidget *owner);

} // namespace launcher
