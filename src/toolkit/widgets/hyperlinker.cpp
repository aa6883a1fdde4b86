#include "toolkit/widgets/hyperlinker.h"

#include "toolkit/widgets/labels.h"

#include <QEnterEvent>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPalette>

namespace launcher {

HyperLinker::HyperLinker(QWidget *parent) : QLabel(parent)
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
    const QColor bg(m_background & 0xff, (m_background >> 8) & 0xff, (m_background >> 16) & 0xff);
    pal.setColor(QPalette::Window, bg);
    pal.setColor(QPalette::WindowText, m_hovered ? m_hover : m_normal);
    setPalette(pal);
    update();
}

void HyperLinker::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        event->accept();
        emit leftPressed();
        return;
    }
    QLabel::mousePressEvent(event);
}

void HyperLinker::connectNotify(const QMetaMethod &signal)
{
    if (signal == QMetaMethod::fromSignal(&HyperLinker::leftPressed))
        setFocusPolicy(Qt::TabFocus);
    QLabel::connectNotify(signal);
}

void HyperLinker::keyPressEvent(QKeyEvent *event)
{
    if (focusPolicy() != Qt::NoFocus && isPressKey(event) && !event->isAutoRepeat()) {
        event->accept();
        emit leftPressed();
        return;
    }
    QLabel::keyPressEvent(event);
}

void HyperLinker::focusInEvent(QFocusEvent *event)
{
    m_focusMark.focusIn(event);
    QLabel::focusInEvent(event);
}

void HyperLinker::paintEvent(QPaintEvent *event)
{
    QLabel::paintEvent(event);
    m_focusMark.paint(this);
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
