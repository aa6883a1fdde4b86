/*
 * Relays a private QTimer's timeouts as tick() from a hidden widget; a period of zero or less
 * stops it.
 */
#include "toolkit/widgets/timer.h"

namespace launcher {

Timer::Timer(QWidget *parent) : QWidget(parent)
{
    hide();
    connect(&m_timer, &QTimer::timeout, this, &Timer::tick);
}

void Timer::setPeriod(int ms)
{
    m_period = ms;
    if (ms > 0)
        m_timer.start(ms);
    else
        m_timer.stop();
}

} // namespace launcher
