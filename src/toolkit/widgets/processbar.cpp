/*
 * Starts the bar as a percentage, empty and without text.
 */
#include "toolkit/widgets/processbar.h"

namespace launcher {

ProcessBar::ProcessBar(QWidget *parent) : QProgressBar(parent)
{
    setRange(0, 100);
    setValue(0);
    setTextVisible(false);
}

} // namespace launcher
