/*
 * Sets the few defaults in which these buttons differ from QPushButton.
 */
#include "platform/widgets/buttons.h"

namespace launcher {

SuperBtn::SuperBtn(QWidget *parent) : QPushButton(parent)
{
    // A click leaves the keyboard focus where it was, for example in an edit box.
    setFocusPolicy(Qt::NoFocus);
}

Button::Button(QWidget *parent) : QPushButton(parent) {}

ButtonEx::ButtonEx(QWidget *parent) : QPushButton(parent) {}

SuperbuttonEx::SuperbuttonEx(QWidget *parent) : QPushButton(parent) {}

ImagebuttonEx::ImagebuttonEx(QWidget *parent) : QPushButton(parent)
{
    setFlat(true);
}

} // namespace launcher
