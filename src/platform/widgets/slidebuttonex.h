/*
 * A push button that replaces Qt's painting with its own sliding switch.
 */
#pragma once

#include <QPushButton>

namespace launcher {

class SlideButtonEx : public QPushButton
{
    Q_OBJECT
public:
    explicit SlideButtonEx(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace launcher
