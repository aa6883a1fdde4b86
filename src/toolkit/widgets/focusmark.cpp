#include "toolkit/widgets/focusmark.h"

#include <QFocusEvent>
#include <QPainter>
#include <QWidget>

namespace launcher {

void FocusMark::focusIn(const QFocusEvent *event)
{
    switch (event->reason()) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
        m_byKeyboard = true;
        break;
    case Qt::ActiveWindowFocusReason:
    case Qt::PopupFocusReason:
    case Qt::MenuBarFocusReason:
        // The focus comes back to where it was: so does its mark.
        break;
    default:
        m_byKeyboard = false;
        break;
    }
}

bool FocusMark::shown(const QWidget *control) const
{
    return m_byKeyboard && control->hasFocus();
}

void FocusMark::paint(QWidget *control) const
{
    if (!shown(control) || control->width() < 6 || control->height() < 6)
        return;
    QPainter painter(control);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(color(), 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    // A 2-pixel pen centred on this rectangle covers the control's two outermost rings.
    painter.drawRect(QRectF(control->rect()).adjusted(1, 1, -1, -1));
    painter.setPen(QPen(Qt::white, 1));
    painter.drawRect(control->rect().adjusted(2, 2, -3, -3));
}

} // namespace launcher
