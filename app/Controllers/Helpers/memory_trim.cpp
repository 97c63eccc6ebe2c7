#include "Controllers/Helpers/memory_trim.h"

#include "Controllers/Helpers/clock.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace kl {

void giveBackFreedMemory() {
#if defined(__GLIBC__)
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
