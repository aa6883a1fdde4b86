#include "toolkit/widgets/windowex.h"

#include <QAccessible>

namespace launcher {

WindowEx::WindowEx(QWidget *parent) : QWidget(parent) {}

void WindowEx::setTitle(const QString &title)
{
    m_title = title;
    QWidget *w = window();
    if (!w || w == this || w->windowTitle() == title)
        return;
    w->setWindowTitle(title);
    // A window without a name of its own is read by its title, but Qt tells a screen
    // reader nothing of a new one.
    if (w->accessibleName().isEmpty()) {
        QAccessibleEvent changed(w, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&changed);
    }
}

} // namespace launcher
