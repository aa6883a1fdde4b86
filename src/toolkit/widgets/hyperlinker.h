#pragma once

#include "toolkit/widgets/labels.h"

#include <QColor>

namespace launcher {

// A link-like label with a background colour (packed RGB) that switches on press.
// One that something listens to is operated like a button: Tab reaches it, and
// Space or Enter press it.
class HyperLinker : public PressableLabel
{
    Q_OBJECT
public:
    explicit HyperLinker(QWidget *parent = nullptr);
    int backgroundColor() const { return m_background; }
    void setBackgroundColor(int packedRgb);
    void setTextColors(const QColor &normal, const QColor &hover);

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void applyStyle();
    int m_background = 0xffffff;
    QColor m_normal{50, 200, 100};
    QColor m_hover{111, 223, 139};
    bool m_hovered = false;
};

} // namespace launcher
