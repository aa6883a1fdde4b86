#include "pictures/toolwindow.h"

#include <QFontMetrics>
#include <QLabel>

namespace launcher {

void fitWindowToControls(FormDesign &design)
{
    QSize size = design.size;
    for (ControlDesign &control : design.controls) {
        // Controls on another control are placed within it; only the window's own
        // controls meet its edges.
        if (!control.parent.isEmpty() || (control.flags & Hidden) || control.rect.isEmpty())
            continue;
        QRect &rect = control.rect;
        if (rect.left() < 0)
            rect.setLeft(0);
        if (rect.top() < 0)
            rect.setTop(0);
        size = size.expandedTo(QSize(rect.right() + 1, rect.bottom() + 1));
    }
    design.size = size;
}

void fitLinesInto(QLabel *label, int visibleHeight)
{
    if (!label)
        return;
    const Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
    label->setAlignment(alignment);
    const int flags = int(alignment) | (label->wordWrap() ? int(Qt::TextWordWrap) : 0);
    QRect room = label->contentsRect();
    room.setHeight(qMin(room.height(), visibleHeight));
    QFont font = label->font();
    // Small print is still read; smaller than this it is not.
    constexpr int smallest = 8;
    for (int pixels = QFontInfo(font).pixelSize(); pixels >= smallest; --pixels) {
        font.setPixelSize(pixels);
        const QRect needed = QFontMetrics(font).boundingRect(room, flags, label->text());
        if (room.contains(needed) || pixels == smallest)
            break;
    }
    label->setFont(font);
}

} // namespace launcher
