/*
 * Trims the C heap, either at once or from a zero timer; on a platform with neither branch the
 * release does nothing.
 */
#include "toolkit/freememory.h"

#include <QCoreApplication>
#include <QTimer>

#if defined(__GLIBC__) || defined(_WIN32)
#include <malloc.h>
#endif

namespace launcher {

void releaseFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#elif defined(_WIN32)
    _heapmin();
#endif
}

void releaseFreedMemorySoon()
{
    static bool pending = false;
    if (pending || !QCoreApplication::instance())
        return;
    pending = true;
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        // Cleared before the release, so a later request can queue another.
        pending = false;
        releaseFreedMemory();
    });
}

} // namespace launcher
