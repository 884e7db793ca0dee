// The allocator cap of Orlo's programs: threads that allocate at the same time share a few
// arenas instead of each making its own. A program of its own, since arenas, once made, last
// as long as the process.

#include "orlo/base/system.h"

#include <gtest/gtest.h>

#if defined(__GLIBC__)
#include <malloc.h>

#include <barrier>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

// The arenas the allocator has made so far, from its own report.
int ArenaCount() {
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    if (!out) return -1;
    malloc_info(0, out);
    std::fclose(out);
    const std::string report(text, size);
    std::free(text);
    int heaps = 0;
    for (std::size_t at = report.find("<heap nr="); at != std::string::npos;
         at = report.find("<heap nr=", at + 1))
        ++heaps;
    return heaps;
}

// Sixteen threads each hold an allocation while the others make theirs, so without the cap
// each would need an arena of its own.
void AllocateAtOnce(int threads) {
    std::barrier meet(threads);
    std::vector<std::thread> workers;
    for (int i = 0; i < threads; ++i)
        workers.emplace_back([&] {
            meet.arrive_and_wait();
            void* block = std::malloc(64 * 1024);
            meet.arrive_and_wait();
            std::free(block);
        });
    for (auto& w : workers) w.join();
}

TEST(AllocatorArenas, ThreadsAllocatingAtOnceShareAFewArenas) {
    if (std::getenv("MALLOC_ARENA_MAX") || std::getenv("GLIBC_TUNABLES"))
        GTEST_SKIP() << "the environment sets the allocator's arenas itself";
    orlo::LimitAllocatorArenas();
    AllocateAtOnce(16);
    const int arenas = ArenaCount();
    ASSERT_GT(arenas, 0) << "malloc_info reported no heap";
    EXPECT_LE(arenas, 4);
}

}  // namespace
#endif
