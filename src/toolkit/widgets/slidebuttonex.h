/*
 * Declares a checkable KitButton that replaces the button's painting with its own.
 */
#pragma once

#include "toolkit/widgets/buttons.h"

namespace launcher {

class SlideButtonEx : public KitButton
{
    Q_OBJECT
public:
    explicit SlideButtonEx(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace launcher
