#include "Controllers/Helpers/qml_registry.h"

#include <mutex>
#include <vector>

namespace kl {
namespace {
std::vector<QmlRegistration>& registrations() {
    static std::vector<QmlRegistration> r;
    return r;
}
std::once_flag g_ran;
} // namespace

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
