/*
 * Gives the push buttons a common focus policy and focus mark. Focus-in events update the mark's
 * state, and each paint reads it.
 */
#include "toolkit/widgets/buttons.h"

#include <QFocusEvent>

namespace launcher {

KitButton::KitButton(QWidget *parent) : Captioned(parent)
{
    setFocusPolicy(Qt::StrongFocus);
}

void KitButton::focusInEvent(QFocusEvent *event)
{
    m_focusMark.focusIn(event);
    QPushButton::focusInEvent(event);
}

void KitButton::paintEvent(QPaintEvent *event)
{
    // Qt paints the button first; drawn the other way round, the mark would be covered.
    QPushButton::paintEvent(event);
    paintFocusMark();
}

SuperBtn::SuperBtn(QWidget *parent) : KitButton(parent) {}

Button::Button(QWidget *parent) : KitButton(parent) {}

ButtonEx::ButtonEx(QWidget *parent) : KitButton(parent) {}

SuperbuttonEx::SuperbuttonEx(QWidget *parent) : KitButton(parent) {}

ImagebuttonEx::ImagebuttonEx(QWidget *parent) : KitButton(parent)
{
    setFlat(true);
}

} // namespace launcher
