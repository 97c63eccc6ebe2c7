#include "Providers/core/shell_providers.h"

namespace kl {

Provider<CurrentUserIdNotifier> currentUserIdProvider{
    "currentUserIdProvider", [](Ref&) { return std::make_shared<CurrentUserIdNotifier>(); }};

Provider<PendingMutationCountNotifier> pendingMutationCountProvider{
    "pendingMutationCountProvider",
    [](Ref&) { return std::make_shared<PendingMutationCountNotifier>(); }};

Provider<LockoutNotifier> lockoutProvider{"lockoutProvider",
                                          [](Ref&) { return std::make_shared<LockoutNotifier>(); }};

Provider<PlaceholderEngine> bleDiscoveryProvider{
    "bleDiscoveryProvider",
    [](Ref&) { return std::make_shared<PlaceholderEngine>(QStringLiteral("bleDiscovery")); }};

bool& expectedSignOut() {
    static bool v = false;
    return v;
}

} // namespace kl
