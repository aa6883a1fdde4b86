/*
 * Turns left clicks and button-like keys on a label into one signal, leftPressed(). Connecting to
 * that signal is what lets the label take the focus, and keys count only while it can. The focus
 * mark is told of focus arriving and is painted last, over the text.
 */
#include "toolkit/widgets/labels.h"

#include <QKeyEvent>
#include <QMetaMethod>
#include <QMouseEvent>

namespace launcher {

bool isPressKey(const QKeyEvent *event)
{
    // Enter on the number pad carries KeypadModifier, so that flag is dropped before modified
    // presses such as Ctrl+Space are refused.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (modifiers != Qt::NoModifier)
        return false;
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Select:
        return true;
    default:
        return false;
    }
}

Label::Label(QWidget *parent) : Captioned(parent) {}

PressableLabel::PressableLabel(QWidget *parent) : Captioned(parent) {}

void PressableLabel::connectNotify(const QMetaMethod &signal)
{
    // Only a label with a handler is a control; the others are text.
    if (signal == QMetaMethod::fromSignal(&PressableLabel::leftPressed))
        setFocusPolicy(Qt::TabFocus);
    QLabel::connectNotify(signal);
}

void PressableLabel::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        event->accept();
        emit leftPressed();
        return;
    }
    QLabel::mousePressEvent(event);
}

void PressableLabel::keyPressEvent(QKeyEvent *event)
{
    // A held key presses once: its auto-repeats go to QLabel, as do the keys of a label without a
    // handler.
    if (focusPolicy() != Qt::NoFocus && isPressKey(event) && !event->isAutoRepeat()) {
        event->accept();
        emit leftPressed();
        return;
    }
    QLabel::keyPressEvent(event);
}

void PressableLabel::focusInEvent(QFocusEvent *event)
{
    m_focusMark.focusIn(event);
    QLabel::focusInEvent(event);
}

void PressableLabel::paintEvent(QPaintEvent *event)
{
    QLabel::paintEvent(event);
    m_focusMark.paint(this);
}

TransLabel::TransLabel(QWidget *parent) : PressableLabel(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
}

LabelEx::LabelEx(QWidget *parent) : Captioned(parent) {}

} // namespace launcher
