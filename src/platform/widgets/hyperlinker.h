#pragma once

#include <QColor>
#include <QLabel>

namespace launcher {

// A link-like label with a background colour (packed RGB) that switches on press.
class HyperLinker : public QLabel
{
    Q_OBJECT
public:
    explicit HyperLinker(QWidget *parent = nullptr);
    int backgroundColor() const { return m_background; }
    void setBackgroundColor(int packedRgb);
    void setTextColors(const QColor &normal, const QColor &hover);
signals:
    void leftPressed();

protected:
    void mousePressEvent(QMouseEvent *event) override;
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
