#pragma once
// Giving freed memory back to the system. The C library's allocator keeps what a burst of
// work freed (a long show's read, a flood of node replies, a rig that aged out) in its heaps
// for the process to reuse, and the resident figure stays where the burst left it. A trim
// hands whole free pages back; it costs a fraction of a millisecond and changes nothing that
// is still in use. Elsewhere than glibc both calls do nothing.
//
//   kl::giveBackFreedMemory();      // now, on any thread
//   kl::giveBackFreedMemorySoon();  // UI thread: once, a moment after the last call

namespace kl {

// Trims at once. Any thread; the calling thread's cache of freed small blocks (which glibc
// counts as in use, so that no trim can give their pages back) goes back to the heap first.
void giveBackFreedMemory();

// Trims once, 300 ms (on kl::clock()) after the last call: what goes on later turns of the
// loop (a page's delegates, a list's rebuild, the network worker's routes) is freed by then,
// and one pending trim stands for every reason given in that moment. UI thread only.
void giveBackFreedMemorySoon();

} // namespace kl
