/*
 * Turns byte counts into a bar position, and a position into the line's text.
 */
#include "update/progress.h"

#include <cmath>

namespace launcher {

int progressPercent(qint64 done, double total)
{
    const double percent = static_cast<double>(done) / total * 100.0;
    if (!std::isfinite(percent) || total <= 0.0)
        return 0;
    const double rounded = std::round(percent);
    if (rounded <= 0.0)
        return 0;
    // Clamped before the cast, because converting a double outside int's range is undefined.
    if (rounded >= 100.0)
        return 100;
    return static_cast<int>(rounded);
}

QString progressText(int previousPosition)
{
    return QStringLiteral("稍等一下，程序已更新了：") + QString::number(previousPosition) + u'%';
}

} // namespace launcher
