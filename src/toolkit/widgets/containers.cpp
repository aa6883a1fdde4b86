#include "toolkit/widgets/containers.h"

#include <QKeyEvent>
#include <QPainter>
#include <QTabBar>

namespace launcher {

namespace {

// The page switcher's tab bar is never on screen; the pages are chosen by the program.
// QTabBar still lays out every title (text metrics in the bar's font) on each inserted
// page and each change of page, all titles again each time: work that start-up paid for
// nothing. A hidden bar needs no real sizes: every tab takes the same small one.
class HiddenTabBar : public QTabBar
{
public:
    using QTabBar::QTabBar;

protected:
    QSize tabSizeHint(int) const override { return QSize(1, 1); }
    QSize minimumTabSizeHint(int) const override { return QSize(1, 1); }
};

} // namespace

ShapeBox::ShapeBox(QWidget *parent) : QFrame(parent)
{
    setFrameShape(QFrame::NoFrame);
}

void ShapeBox::setFillColor(const QColor &color)
{
    m_fill = color;
    update();
}

void ShapeBox::setBorderColor(const QColor &color)
{
    m_border = color;
    update();
}

void ShapeBox::paintEvent(QPaintEvent *event)
{
    if (!m_fill.isValid() && !m_border.isValid()) {
        QFrame::paintEvent(event);
        return;
    }
    QPainter painter(this);
    if (m_fill.isValid())
        painter.fillRect(rect(), m_fill);
    if (m_border.isValid()) {
        painter.setPen(QPen(m_border, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

Tab::Tab(QWidget *parent) : QTabWidget(parent)
{
    setTabBar(new HiddenTabBar(this));
    tabBar()->hide();
    // Neither the switcher nor its hidden bar is anything a user could operate: Tab goes
    // past them to the controls on the page.
    tabBar()->setFocusPolicy(Qt::NoFocus);
    setFocusPolicy(Qt::NoFocus);
    setDocumentMode(true);
}

void Tab::keyPressEvent(QKeyEvent *event)
{
    // QTabWidget would change the page on Ctrl+Tab and Ctrl+Page Up/Down behind the back of
    // whatever control chooses the pages; the keys go on to the window instead.
    event->ignore();
}

} // namespace launcher
