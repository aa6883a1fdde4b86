/*
 * Paints a pressable label as a link by way of its palette. Colour setters and the enter and leave
 * events store their state first, then applyStyle() rebuilds the two palette roles from it.
 */
#include "toolkit/widgets/hyperlinker.h"

#include "toolkit/widgets/labels.h"

#include <QEnterEvent>
#include <QPalette>

namespace launcher {

HyperLinker::HyperLinker(QWidget *parent) : PressableLabel(parent)
{
    setAlignment(Qt::AlignCenter);
    setCursor(Qt::PointingHandCursor);
    setAutoFillBackground(true);
    applyStyle();
}

void HyperLinker::setBackgroundColor(int packedRgb)
{
    m_background = packedRgb & 0xffffff;
    applyStyle();
}

void HyperLinker::setTextColors(const QColor &normal, const QColor &hover)
{
    m_normal = normal;
    m_hover = hover;
    applyStyle();
}

void HyperLinker::applyStyle()
{
    QPalette pal = palette();
    // The low byte is red, not blue: 0x0000ff gives (255, 0, 0) and 0xff0000 gives (0, 0, 255).
    const QColor bg(m_background & 0xff, (m_background >> 8) & 0xff, (m_background >> 16) & 0xff);
    pal.setColor(QPalette::Window, bg);
    pal.setColor(QPalette::WindowText, m_hovered ? m_hover : m_normal);
    setPalette(pal);
    update();
}

void HyperLinker::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    applyStyle();
    QLabel::enterEvent(event);
}

void HyperLinker::leaveEvent(QEvent *event)
{
    m_hovered = false;
    applyStyle();
    QLabel::leaveEvent(event);
}

} // namespace launcher
