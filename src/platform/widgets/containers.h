#pragma once

// Controls that hold other controls: a plain frame and the page switcher.

#include <QFrame>
#include <QTabWidget>

namespace launcher {

class ShapeBox : public QFrame
{
    Q_OBJECT
public:
    explicit ShapeBox(QWidget *parent = nullptr);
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
};

} // namespace launcher
