#pragma once

// Controls that hold other controls: a plain frame and the page switcher.

#include <QColor>
#include <QFrame>
#include <QTabWidget>

namespace launcher {

// A plain frame; given colours, it fills itself and draws a one-pixel border inside its edge
// without a style sheet (which would also restyle every control inside it).
class ShapeBox : public QFrame
{
    Q_OBJECT
public:
    explicit ShapeBox(QWidget *parent = nullptr);
    void setFillColor(const QColor &color);
    void setBorderColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_fill;
    QColor m_border;
};

class Tab : public QTabWidget
{
    Q_OBJECT
public:
    explicit Tab(QWidget *parent = nullptr);
    int currentPage() const { return currentIndex(); }
    void setCurrentPage(int page) { setCurrentIndex(page); }
    // The page widget that holds the page's controls.
    QWidget *page(int index) const { return widget(index); }

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace launcher
