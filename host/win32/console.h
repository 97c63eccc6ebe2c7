// The console of kelvora: attached to the parent's, or a new one under a debugger.
#ifndef KL_HOST_CONSOLE_H
#define KL_HOST_CONSOLE_H

#ifdef _WIN32

namespace kl {

// Opens a new console and sends stdout and stderr (the C streams, the C++ streams and the
// engine's own streams) to it. Does nothing more when no console can be opened.
void AttachDebugConsole();

// Attaches to the parent process's console; only when there is none and a debugger is
// present, opens one with AttachDebugConsole. Without either the program runs without one.
void AttachParentOrDebugConsole();

} // namespace kl

#endif // _WIN32

#endif
