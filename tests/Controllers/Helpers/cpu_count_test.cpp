// The CPUs a process may run on are the ones its affinity mask allows, not the machine's: a
// run under taskset splits its work across as many threads as it has cores.

#include "Controllers/Helpers/cpu_count.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <thread>

TEST(AllowedCpus, TheAffinityMaskCountsNotTheMachine) {
    cpu_set_t old;
    CPU_ZERO(&old);
    ASSERT_EQ(::sched_getaffinity(0, sizeof old, &old), 0);
    EXPECT_EQ(kl::allowedCpuCount(), unsigned(CPU_COUNT(&old)));
    // This thread alone is pinned (a mask is each thread's own); the others keep theirs.
    std::thread([&] {
        cpu_set_t some;
        CPU_ZERO(&some);
        int taken = 0;
        for (int cpu = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu)
            if (CPU_ISSET(cpu, &old)) CPU_SET(cpu, &some), ++taken;
        ASSERT_EQ(::sched_setaffinity(0, sizeof some, &some), 0);
        EXPECT_EQ(kl::allowedCpuCount(), unsigned(taken));
        if (std::thread::hardware_concurrency() > unsigned(taken)) {
            EXPECT_LT(kl::allowedCpuCount(), std::thread::hardware_concurrency());
        }
    }).join();
}
