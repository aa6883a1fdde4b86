#pragma once

#include "toolkit/widgets/focusmark.h"

#include <QColor>
#include <QLabel>

namespace launcher {

// A link-like label with a background colour (packed RGB) that switches on press.
// One that something listens to is operated like a button: Tab reaches it, and
// Space or Enter press it.
class HyperLinker : public QLabel
{
    Q_OBJECT
public:
    explicit HyperLinker(QWidget *parent = nullptr);
    int backgroundColor() const { return m_background; }
    void setBackgroundColor(int packedRgb);
    void setTextColors(const QColor &normal, const QColor &hover);
    bool showsFocusMark() const { return m_focusMark.shown(this); }
signals:
    void leftPressed();

protected:
    void connectNotify(const QMetaMethod &signal) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void applyStyle();
    int m_background = 0xffffff;
    QColor m_normal{50, 200, 100};
    QColor m_hover{111, 223, 139};
    bool m_hovered = false;
    FocusMark m_focusMark;
};

} // namespace launcher
