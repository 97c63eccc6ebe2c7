#pragma once
// How many CPUs this process may run on: the ones its affinity mask allows (taskset, a
// container's cpuset), not the machine's. Every place that splits work across threads of its
// own counts with this, so a process pinned to three cores starts three, not fifteen that
// share them.
//
//   const unsigned parts = std::min(kl::allowedCpuCount(), maxParts);
//
// Thread: any. Asked afresh on each call (a mask can change while the process runs; the call
// is a system call, well below the cost of starting one thread).

namespace kl {

// At least 1.
unsigned allowedCpuCount();

} // namespace kl
