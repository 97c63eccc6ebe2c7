#include "Controllers/Helpers/memory_trim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <vector>

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
#define KL_GLIBC_HEAP 1
#include <malloc.h>
#endif

namespace {

// What a burst freed last sits in the thread's cache of small blocks, where a trim cannot give
// its pages back; after giveBackFreedMemory the next allocations of those sizes are served
// from other blocks, so the burst's went back to the heap. (Without the drain glibc hands the
// same blocks out again, last freed first.)
TEST(MemoryTrim, TheBlocksABurstFreedLastLeaveTheThreadsCache) {
#if !defined(KL_GLIBC_HEAP)
    GTEST_SKIP() << "glibc's own allocator only";
#else
    for (const std::size_t bytes : {std::size_t(8), std::size_t(100), std::size_t(500),
                                    std::size_t(1000), std::size_t(1032)}) {
        SCOPED_TRACE(bytes);
        // A block is cached by its size: an allocation carved from a free block that leaves
        // too little behind takes the whole block, of another size. Only blocks of the size
        // asked for make the burst; the others are put aside.
        const std::size_t usable =
            std::max<std::size_t>(32, (bytes + 8 + 15) & ~std::size_t(15)) - 8;
        std::vector<void*> aside;
        const auto ofTheSize = [&] {
            for (;;) {
                void* b = std::malloc(bytes);
                if (malloc_usable_size(b) == usable) return b;
                aside.push_back(b);
            }
        };
        // What the cache holds of this size beforehand is taken out first, so that it holds
        // the burst's blocks and nothing else.
        void* held[7];
        for (void*& b : held)
            b = std::malloc(bytes);
        std::set<void*> burst;
        void* blocks[7];
        for (void*& b : blocks) {
            b = ofTheSize();
            burst.insert(b);
        }
        asm volatile("" : : "r"(held), "r"(blocks) : "memory");
        for (void* b : blocks)
            std::free(b);
        kl::giveBackFreedMemory();
        void* again[7];
        for (void*& b : again)
            b = std::malloc(bytes);
        asm volatile("" : : "r"(again) : "memory");
        for (void* b : again)
            EXPECT_EQ(burst.count(b), 0u) << "a block of the burst was still cached";
        for (void* b : again)
            std::free(b);
        for (void* b : held)
            std::free(b);
        for (void* b : aside)
            std::free(b);
    }
#endif
}

} // namespace
