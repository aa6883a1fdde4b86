#pragma once

#include <QColor>

class QFocusEvent;
class QWidget;

namespace launcher {

// The mark a control draws around itself while it has the keyboard focus, once the
// focus has been moved there with the keyboard (Tab, the arrow keys, a shortcut): a
// mouse user sees the controls as designed, a keyboard user sees where the keys go.
// A control keeps one of these and hands it its focus-in events and its paints.
class FocusMark
{
public:
    // The mark's outer ring; a light inner ring keeps it visible on dark and on
    // coloured controls.
    static QColor color() { return QColor(20, 100, 50); }

    void focusIn(const QFocusEvent *event);
    bool shown(const QWidget *control) const;
    // Draws over what the control has painted; call at the end of its paint.
    void paint(QWidget *control) const;

private:
    bool m_byKeyboard = false;
};

} // namespace launcher
