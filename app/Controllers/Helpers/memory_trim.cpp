#include "Controllers/Helpers/memory_trim.h"

#include "Controllers/Helpers/clock.h"

#if defined(__GLIBC__)
#include <malloc.h>

#include <cstdlib>
#endif

namespace kl {

#if defined(__GLIBC__)
namespace {

// glibc keeps the last few blocks a thread freed of each small size in a cache of that
// thread's (seven of each of 64 sizes, up to 1,032 bytes) and counts them as in use, so a
// trim cannot hand back the pages they sit on. After a burst, those are the burst's last
// blocks, spread over as many pages as there are blocks: measured after a rig of 1,000
// nodes aged out, nearly a megabyte of the UI thread's heap. The cache has no call to
// empty it; what does is taking its blocks (an allocation of its size takes a cached block
// first), putting fresh ones in their place (carved side by side from what the heap has
// free), and freeing the taken ones once the cache is full, so that they go back to the
// heap, where the trim merges them with their neighbours.
void drainThreadCache() {
    constexpr int kSizes = 64;  // the cache's sizes: blocks of 32 to 1,040 bytes, 16 apart
    constexpr int kPerSize = 7; // how many of each it keeps
    // An allocation carved from a free block that would leave too little of it behind takes
    // the whole block, of a larger size, which goes to that size's cache when freed: only
    // blocks of the exact size refill a size's cache. The others are put aside (as many as
    // there is room for) and freed with the taken ones.
    constexpr int kAside = 256;
    void* taken[kSizes][kPerSize];
    void* fresh[kSizes][kPerSize];
    void* aside[kAside];
    int asideCount = 0;
    const auto request = [](int size) { return std::size_t(24 + 16 * size); };
    for (int s = 0; s < kSizes; ++s)
        for (int k = 0; k < kPerSize; ++k)
            taken[s][k] = std::malloc(request(s));
    for (int s = 0; s < kSizes; ++s)
        for (int k = 0; k < kPerSize; ++k) {
            void* block = std::malloc(request(s));
            while (block && malloc_usable_size(block) != request(s) && asideCount < kAside) {
                aside[asideCount++] = block;
                block = std::malloc(request(s));
            }
            fresh[s][k] = block;
        }
    // The blocks are never written; without this the compiler may drop each pair.
    asm volatile("" : : "r"(taken), "r"(fresh), "r"(aside) : "memory");
    for (int s = 0; s < kSizes; ++s)
        for (int k = 0; k < kPerSize; ++k)
            std::free(fresh[s][k]);
    for (int i = 0; i < asideCount; ++i)
        std::free(aside[i]);
    for (int s = 0; s < kSizes; ++s)
        for (int k = 0; k < kPerSize; ++k)
            std::free(taken[s][k]);
}

} // namespace
#endif

void giveBackFreedMemory() {
#if defined(__GLIBC__)
    // A first trim merges what is free, so the fresh blocks are carved from few places.
    ::malloc_trim(0);
    drainThreadCache();
    ::malloc_trim(0);
#endif
}

void giveBackFreedMemorySoon() {
#if defined(__GLIBC__)
    static Timer pending;
    pending = clock().singleShot(Millis(300), [] { giveBackFreedMemory(); });
#endif
}

} // namespace kl
