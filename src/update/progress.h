#pragma once

#include <QString>

namespace launcher {

// The bar's position for done of total bytes: the percentage rounded to a whole
// number, halves away from zero (1 of 8 gives 13). While the total is unknown (0)
// the quotient is no finite number and the position is 0. Kept within 0..100.
int progressPercent(qint64 done, double total);

// The progress line under the bar; it shows the position the bar had before the
// current refresh moved it.
QString progressText(int previousPosition);

} // namespace launcher
