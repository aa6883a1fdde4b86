/*
 * Sets up the labels and turns a left press on a TransLabel into a signal.
 */
#include "platform/widgets/labels.h"

#include <QMouseEvent>

namespace launcher {

Label::Label(QWidget *parent) : QLabel(parent) {}

TransLabel::TransLabel(QWidget *parent) : QLabel(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
}

void TransLabel::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        // Accepting keeps the press from also reaching the parent; other buttons get QLabel's
        // usual handling.
        event->accept();
        emit leftPressed();
        return;
    }
    QLabel::mousePressEvent(event);
}

LabelEx::LabelEx(QWidget *parent) : QLabel(parent) {}

} // namespace launcher
