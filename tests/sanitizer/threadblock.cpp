// A library with thread-local data of its own, loaded at run time like the image decoders
// Qt loads: each thread's copy is a heap block the C library makes on the thread's first use.
#include <cstddef>
#include <cstdlib>

namespace {

struct Block
{
    void *held;
    char bytes[16];
};

thread_local Block block;

} // namespace

extern "C" {

__attribute__((visibility("default"))) void *threadBlock()
{
    return &block;
}

__attribute__((visibility("default"))) std::size_t threadBlockSize()
{
    return sizeof(Block);
}

// A heap block whose only pointer is in this thread's copy.
__attribute__((visibility("default"))) void holdBlock()
{
    block.held = std::malloc(55);
}
}
