/*
 * Keeps two process-wide lists of function pointers and calls them in the order they were added:
 * the QML list once per process, the container list again for each container passed in.
 */
#include "Controllers/Helpers/qml_registry.h"

#include <mutex>
#include <vector>

namespace kl {
namespace {
// Built on first use, so static initialisers in other modules can add to it in any order.
std::vector<QmlRegistration>& registrations() {
    static std::vector<QmlRegistration> r;
    return r;
}
std::once_flag g_ran;
std::vector<ContainerSetup>& setups() {
    static std::vector<ContainerSetup> s;
    return s;
}
} // namespace

int addContainerSetup(ContainerSetup fn) {
    setups().push_back(fn);
    return static_cast<int>(setups().size());
}

void runContainerSetups(ProviderContainer& container) {
    for (auto fn : setups())
        fn(container);
}

int addQmlRegistration(QmlRegistration fn) {
    registrations().push_back(fn);
    return static_cast<int>(registrations().size());
}

void runQmlRegistrations() {
    std::call_once(g_ran, [] {
        for (auto fn : registrations())
            fn();
    });
}
} // namespace kl
