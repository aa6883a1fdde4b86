/*
 * Makes a plain text editor serve as a one-line or a multi-line field. setSingleLine sets wrapping
 * and scroll bars and records the mode, which keyPressEvent consults to decide whether Enter and
 * Ctrl+Tab add text.
 */
#include "toolkit/widgets/editbox.h"

#include <QKeyEvent>
#include <QTextOption>

namespace launcher {

EditBox::EditBox(QWidget *parent) : QPlainTextEdit(parent)
{
    setTabChangesFocus(true);
}

void EditBox::setSingleLine(bool single)
{
    m_singleLine = single;
    setLineWrapMode(single ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
    setWordWrapMode(single ? QTextOption::NoWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
    setVerticalScrollBarPolicy(single ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void EditBox::focusInEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusInEvent(event);
    emit gotFocus();
}

void EditBox::focusOutEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusOutEvent(event);
    emit lostFocus();
}

void EditBox::keyPressEvent(QKeyEvent *event)
{
    // Tab leaves the box (to the next control); a tab character in a text of several
    // lines comes from Ctrl+Tab.
    if (!m_singleLine && event->key() == Qt::Key_Tab && event->modifiers() == Qt::ControlModifier &&
        !isReadOnly()) {
        // Inserted by hand because setTabChangesFocus makes the base class treat Tab as a focus
        // move.
        insertPlainText(QStringLiteral("\t"));
        event->accept();
        return;
    }
    if (m_singleLine && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        // An ignored key event goes on to the parent widget, so Enter can act on the window
        // instead of adding a line.
        event->ignore();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

} // namespace launcher
