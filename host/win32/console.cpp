/*
 * Gives the process a console and points file descriptors 1 and 2 and the stream layers above them
 * at it.
 */
#include "console.h"

#include "kl_engine.h"

#include <windows.h>

#include <cstdio>
#include <io.h>
#include <iostream>

namespace kl {

void AttachDebugConsole() {
    // AllocConsole fails when the process already has a console, so its streams then stay
    // untouched.
    if (!::AllocConsole()) return;
    FILE* unused = nullptr;
    if (::freopen_s(&unused, "CONOUT$", "w", stdout) != 0) {
        ::_dup2(::_fileno(stdout), 1);
    }
    if (::freopen_s(&unused, "CONOUT$", "w", stderr) != 0) {
        ::_dup2(::_fileno(stdout), 2);
    }
    std::ios::sync_with_stdio();
    KLEngineResyncOutputStreams();
}

void AttachParentOrDebugConsole() {
    if (!::AttachConsole(ATTACH_PARENT_PROCESS) && ::IsDebuggerPresent()) AttachDebugConsole();
}

} // namespace kl
