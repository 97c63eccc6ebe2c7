#include "session_bus.h"

#include <algorithm>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace kl::host {

std::optional<std::string> unreachableSessionBusAddress(const SessionBusProbe& probe) {
    if (probe.env("DBUS_SESSION_BUS_ADDRESS")) return std::nullopt;
    const std::optional<std::string> runtime = probe.env("XDG_RUNTIME_DIR");
    const std::string socket =
        (runtime ? *runtime : "/run/user/" + std::to_string(probe.uid)) + "/bus";
    if (probe.exists(socket)) return std::nullopt;
    // libdbus runs the program from its own installation folder (/usr/bin on this system); a
    // build of it installed elsewhere finds its dbus-launch on the PATH, so any found there
    // leaves the launch to it as well.
    std::string path = "/usr/bin:/bin";
    if (const auto p = probe.env("PATH")) path += ":" + *p;
    for (std::size_t from = 0; from <= path.size();) {
        const std::size_t to = std::min(path.find(':', from), path.size());
        const std::string dir = path.substr(from, to - from);
        if (!dir.empty() && probe.executable(dir + "/dbus-launch")) return std::nullopt;
        from = to + 1;
    }
    return "unix:path=" + socket;
}

SessionBusProbe systemSessionBusProbe() {
    SessionBusProbe probe;
    probe.env = [](const char* name) -> std::optional<std::string> {
        const char* v = std::getenv(name);
        if (!v || !*v) return std::nullopt;
        return std::string(v);
    };
    probe.exists = [](const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0;
    };
    probe.executable = [](const std::string& path) { return ::access(path.c_str(), X_OK) == 0; };
    probe.uid = ::getuid();
    return probe;
}

void skipImpossibleSessionBusLaunch() {
    if (const auto address = unreachableSessionBusAddress(systemSessionBusProbe()))
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address->c_str(), 1);
}

} // namespace kl::host
