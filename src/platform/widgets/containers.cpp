/*
 * Paints a frame with an optional fill and border, and sets up a page switcher without visible
 * tabs.
 */
#include "platform/widgets/containers.h"

#include <QPainter>
#include <QTabBar>

namespace launcher {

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
    // With neither colour set the box looks and behaves like a plain QFrame.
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
        // A one-pixel pen draws the right and bottom edges just outside the rectangle: a 100 by 40
        // box needs 99 by 39.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

Tab::Tab(QWidget *parent) : QTabWidget(parent)
{
    tabBar()->hide();
    setDocumentMode(true);
}

} // namespace launcher
