#pragma once

#include "platform/form.h"

#include <QString>

#include <array>

class QWidget;

namespace launcher {

class App;

// One card style: its button and the address after the host, where {1} ... {4}
// stand for the texts of 编辑框1 ... 编辑框4 (only the boxes a style names are read).
struct CardStyle
{
    const char16_t *button;
    const char16_t *pattern;
};

inline constexpr int CardStyleCount = 9;
const std::array<CardStyle, CardStyleCount> &cardStyles();

FormDesign cardFormDesign(const QString &defaultQq, const QString &defaultName);

// The QQ card window with its handlers, not yet loaded. Opening loads style ①.
Form *createCardWindow(App &app, QWidget *owner);

} // namespace launcher
