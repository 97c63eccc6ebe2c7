// The session bus address set at start: only where no bus is there and none can be launched,
// and then the standard socket's, which fails at once instead of after a fork.
#include "session_bus.h"

#include <gtest/gtest.h>
#include <map>
#include <set>

using kl::host::SessionBusProbe;

TEST(SessionBus, AnAddressOnlyWhereNoBusCanBeReachedOrLaunched) {
    struct Case {
        const char* what;
        std::map<std::string, std::string> env;
        std::set<std::string> files;
        std::set<std::string> programs;
        std::optional<std::string> expected;
    };
    const std::map<std::string, std::string> runtime{{"XDG_RUNTIME_DIR", "/run/user/1000"},
                                                     {"PATH", "/usr/local/bin:/usr/bin"}};
    const Case cases[] = {
        {"nothing to reach or launch", runtime, {}, {}, "unix:path=/run/user/1000/bus"},
        {"the user's own address",
         {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/tmp/my-bus"}},
         {},
         {},
         std::nullopt},
        {"the standard socket", runtime, {"/run/user/1000/bus"}, {}, std::nullopt},
        {"dbus-launch installed", runtime, {}, {"/usr/bin/dbus-launch"}, std::nullopt},
        {"dbus-launch on the PATH only", runtime, {}, {"/usr/local/bin/dbus-launch"}, std::nullopt},
        {"dbus-launch outside the PATH and the system's folders",
         runtime,
         {},
         {"/opt/dbus/bin/dbus-launch"},
         "unix:path=/run/user/1000/bus"},
        {"no runtime folder", {}, {}, {}, "unix:path=/run/user/1000/bus"},
        {"no runtime folder, its standard socket there",
         {},
         {"/run/user/1000/bus"},
         {},
         std::nullopt},
        {"an empty PATH entry is no folder",
         {{"XDG_RUNTIME_DIR", "/tmp/rt"}, {"PATH", ":"}},
         {},
         {"/dbus-launch"},
         "unix:path=/tmp/rt/bus"},
    };
    for (const Case& c : cases) {
        SessionBusProbe probe;
        probe.env = [&](const char* name) -> std::optional<std::string> {
            const auto it = c.env.find(name);
            if (it == c.env.end()) return std::nullopt;
            return it->second;
        };
        probe.exists = [&](const std::string& path) { return c.files.count(path) > 0; };
        probe.executable = [&](const std::string& path) { return c.programs.count(path) > 0; };
        probe.uid = 1000;
        EXPECT_EQ(kl::host::unreachableSessionBusAddress(probe), c.expected) << c.what;
    }
}
