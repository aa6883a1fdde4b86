/*
 * Draws a checkable button as a sliding switch, its checked state choosing the track's colour and
 * the knob's side.
 */
#include "toolkit/widgets/slidebuttonex.h"

#include <QPainter>

namespace launcher {

SlideButtonEx::SlideButtonEx(QWidget *parent) : KitButton(parent)
{
    setCheckable(true);
}

void SlideButtonEx::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // At 60 x 28 the track is 52 x 14 at (4, 7), and the knob, 10 wide, starts at x = 6 when off
    // and 44 when on.
    const QRectF track = QRectF(rect()).adjusted(4, height() / 4.0, -4, -height() / 4.0);
    const qreal r = track.height() / 2;
    p.setPen(Qt::NoPen);
    p.setBrush(isChecked() ? QColor(38, 170, 71) : QColor(200, 200, 200));
    p.drawRoundedRect(track, r, r);
    const qreal d = track.height() - 4;
    const qreal x = isChecked() ? track.right() - d - 2 : track.left() + 2;
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(x, track.top() + 2, d, d));
    // Ends this painter first, as a widget takes one active painter at a time.
    p.end();
    paintFocusMark();
}

} // namespace launcher
