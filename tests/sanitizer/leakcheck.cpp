// The leak check that ends a program built with AddressSanitizer must get through the
// thread-local data of libraries loaded at run time, count what that data holds as held, and
// still report a block nobody holds.
//
// The GCC 12 sanitizer runtime takes a library's thread-local block that starts 16 bytes
// into a page for one with the header of a C library before glibc 2.25, reads its range from
// the allocator's own bookkeeping in front of it, and the leak check then dies reading that
// range ("Tracer caught signal 11"). In a real program the block lands there by chance (the
// JPEG decoder's, made when the GUI thread decodes its first picture); here it is put there.
//
// Usage: leakcheck LIBRARY [--leak]. Exits 2 when the block could not be placed, so the check
// never passes without having met the case. Needs the allocator to hand a freed block out
// again at once (ASAN_OPTIONS quarantine_size_mb=0:thread_local_quarantine_size_kb=0).
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::uintptr_t kPage = 4096;
constexpr std::uintptr_t kOffset = 16;
constexpr int kMaxBlocks = 8192;

void *blocks[kMaxBlocks];

void *volatile lost;

// A block whose only pointer is dropped here, out of the registers and frames main() keeps.
__attribute__((noinline)) void leakBlock()
{
    lost = std::malloc(77);
    lost = nullptr;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fputs("usage: leakcheck LIBRARY [--leak]\n", stderr);
        return 2;
    }
    void *library = dlopen(argv[1], RTLD_NOW);
    if (!library) {
        std::fprintf(stderr, "cannot load %s: %s\n", argv[1], dlerror());
        return 2;
    }
    const auto threadBlock = reinterpret_cast<void *(*)()>(dlsym(library, "threadBlock"));
    const auto threadBlockSize = reinterpret_cast<std::size_t (*)()>(dlsym(library, "threadBlockSize"));
    const auto holdBlock = reinterpret_cast<void (*)()>(dlsym(library, "holdBlock"));
    if (!threadBlock || !threadBlockSize || !holdBlock) {
        std::fprintf(stderr, "%s lacks its functions\n", argv[1]);
        return 2;
    }
    const std::size_t size = threadBlockSize();

    // Blocks of the thread-local block's size until one starts at the offset; freed, it is the
    // next block of that size handed out, which is the one the C library makes on first use.
    int count = 0;
    while (count < kMaxBlocks) {
        void *block = std::malloc(size);
        blocks[count++] = block;
        if (reinterpret_cast<std::uintptr_t>(block) % kPage == kOffset)
            break;
    }
    void *spot = blocks[count - 1];
    if (reinterpret_cast<std::uintptr_t>(spot) % kPage != kOffset) {
        std::fputs("no block of that size started 16 bytes into a page\n", stderr);
        return 2;
    }
    std::free(spot);
    --count;

    void *mine = threadBlock();
    if (reinterpret_cast<std::uintptr_t>(mine) % kPage != kOffset) {
        std::fprintf(stderr, "the thread-local block is at %p, not 16 bytes into a page\n", mine);
        return 2;
    }
    holdBlock();
    for (int i = 0; i < count; ++i)
        std::free(blocks[i]);

    if (argc > 2 && std::strcmp(argv[2], "--leak") == 0)
        leakBlock();
    std::fputs("thread-local block placed 16 bytes into a page\n", stderr);
    return 0;
}
