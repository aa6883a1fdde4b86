#include "toolkit/widgets/windowex.h"

namespace launcher {

WindowEx::WindowEx(QWidget *parent) : QWidget(parent) {}

void WindowEx::setTitle(const QString &title)
{
    m_title = title;
    if (QWidget *w = window(); w && w != this)
        w->setWindowTitle(title);
}

} // namespace launcher
