#pragma once
// The session bus where none can be had. The toolkit asks for it as the application starts
// (its accessibility bridge, and the host's own early connection in main_linux.cpp). Without
// DBUS_SESSION_BUS_ADDRESS, libdbus takes the standard socket ($XDG_RUNTIME_DIR/bus) when it
// is there, and otherwise "autolaunches": it forks the process to run dbus-launch. Where that
// program is not installed the child can only fail, and the fork costs the starting process
// more than its time: the address space's page tables are copied under its lock, which stalls
// the threads that fault pages in meanwhile, and every page written after it faults once more.
// A machine without a desktop session and without dbus-launch (a lighting desk's X session, a
// test run) then gets an address that fails at once, as the autolaunch would have after its
// fork; every other machine keeps the bus it has.

#include <functional>
#include <optional>
#include <string>

namespace kl::host {

struct SessionBusProbe {
    // An environment variable, or nothing when it is unset or empty.
    std::function<std::optional<std::string>(const char* name)> env;
    std::function<bool(const std::string& path)> exists;     // any file there, a socket too
    std::function<bool(const std::string& path)> executable; // a program the user may run
    unsigned uid = 0;
};

// The address to set when the bus can neither be reached nor launched; nothing otherwise.
std::optional<std::string> unreachableSessionBusAddress(const SessionBusProbe& probe);

// This process's environment and file system.
SessionBusProbe systemSessionBusProbe();

// Sets the address of unreachableSessionBusAddress, if any. It writes the environment, so it
// runs first in main, before any thread starts.
void skipImpossibleSessionBusLaunch();

} // namespace kl::host
