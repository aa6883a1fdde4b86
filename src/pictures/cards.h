#pragma once

#include "toolkit/form.h"

#include <QString>

#include <array>

namespace launcher {

class App;
class Config;
class Services;

inline constexpr int CardStyleCount = 9;
inline constexpr int CardFieldCount = 4;

// The QQ card window's controls.
namespace cardIds {
inline constexpr ControlId<WindowEx> frame{u"举表情包"};
inline constexpr ControlId<PicBox> picture{u"图片框1"};
inline constexpr ControlId<TransLabel> hint{u"透明标签1"}; // on the picture, above the number box
// The four texts a style puts into its address: {1} ... {4} of its pattern.
inline constexpr ControlId<EditBox> qq{u"编辑框1"};
inline constexpr ControlId<EditBox> name{u"编辑框2"};      // on the picture
inline constexpr ControlId<EditBox> firstLine{u"编辑框3"}; // on the picture
inline constexpr ControlId<EditBox> secondLine{u"编辑框4"};
inline constexpr std::array<ControlId<EditBox>, CardFieldCount> fields{{qq, name, firstLine, secondLine}};
inline constexpr ControlId<ButtonEx> save{u"按钮EX2"};
// The style buttons ① ... ⑨.
inline constexpr ControlId<ButtonEx> loadStyle1{u"按钮EX1"};
inline constexpr ControlId<ButtonEx> loadStyle2{u"按钮EX3"};
inline constexpr ControlId<ButtonEx> loadStyle3{u"按钮EX4"};
inline constexpr ControlId<ButtonEx> loadStyle4{u"按钮EX5"};
inline constexpr ControlId<ButtonEx> loadStyle5{u"按钮EX6"};
inline constexpr ControlId<ButtonEx> loadStyle6{u"按钮EX7"};
inline constexpr ControlId<ButtonEx> loadStyle7{u"按钮EX8"};
inline constexpr ControlId<ButtonEx> loadStyle8{u"按钮EX9"};
inline constexpr ControlId<ButtonEx> loadStyle9{u"按钮EX10"};
} // namespace cardIds

// One card style: its button and the address after the host, where {1} ... {4}
// stand for the texts of cardIds::fields (编辑框1 ... 编辑框4; only the boxes a style
// names are read).
struct CardStyle
{
    ControlId<ButtonEx> button;
    const char16_t *pattern;
};

const std::array<CardStyle, CardStyleCount> &cardStyles();

struct CardControls
{
    explicit CardControls(const Form &form);
    PicBox *picture;
    TransLabel *hint;
    std::array<EditBox *, CardFieldCount> fields; // as cardIds::fields
    ButtonEx *save;
    std::array<ButtonEx *, CardStyleCount> styleButtons; // in the order of cardStyles()
};

FormDesign cardFormDesign(const QString &defaultQq, const QString &defaultName);

// The QQ card window, not yet loaded. Opening and the style buttons ask for the
// card of their style, filled from the boxes; "下载图片" saves it to the desktop.
class CardWindow : public Form
{
    Q_OBJECT
public:
    CardWindow(App &app, QWidget *owner);
    const CardControls &controls() const { return m_controls; }

private:
    // Opening loads style ①.
    void loadOpeningCard();
    void loadStyle(int style);
    void savePicture();

    Services &m_services;
    const Config &m_config;
    const CardControls m_controls;
};

} // namespace launcher
