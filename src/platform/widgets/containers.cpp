#include "platform/widgets/containers.h"

#include <QTabBar>

namespace launcher {

ShapeBox::ShapeBox(QWidget *parent) : QFrame(parent)
{
    setFrameShape(QFrame::NoFrame);
}

Tab::Tab(QWidget *parent) : QTabWidget(parent)
{
    tabBar()->hide();
    setDocumentMode(true);
}

} // namespace launcher
