#pragma once

namespace launcher {

// Hands the heap pages that freed objects leave behind back to the system. The C library
// keeps them for reuse otherwise, so a window that was opened and closed would go on
// counting in the program's resident memory.
void releaseFreedMemory();

// The same, once, on the next turn of the event loop: calls that come together (several
// windows closing at once) release once, after the objects are gone.
void releaseFreedMemorySoon();

} // namespace launcher
