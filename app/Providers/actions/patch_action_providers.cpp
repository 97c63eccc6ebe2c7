/*
 * Defines the providers of the patch-side holders through one factory, which gives each holder the
 * database's store and a callback for the user.
 */
#include "Providers/actions/patch_action_providers.h"

#include "Providers/auth_provider.h"
#include "Providers/repos/database_provider.h"

namespace kl {

namespace {

template <class T> std::shared_ptr<T> make(Ref& ref) {
    ProviderContainer* c = &ref.container();
    const ShowStore store = ShowStore::of(*c->read(databaseProvider));
    // The callback asks at each call, so a later sign-in or sign-out is seen without rebuilding
    // the holder. It keeps a plain pointer, so the container must outlive any use of it.
    return std::make_shared<T>(store, [c] { return c->read(currentUserIdProvider)->userId(); });
}

} // namespace

Provider<PatchActionsNotifier> patchActionsProvider{"patchActionsProvider",
                                                    make<PatchActionsNotifier>};
Provider<FixtureActionsNotifier> fixtureActionsProvider{"fixtureActionsProvider",
                                                        make<FixtureActionsNotifier>};
Provider<FixtureGroupActionsNotifier> fixtureGroupActionsProvider{
    "fixtureGroupActionsProvider", make<FixtureGroupActionsNotifier>};
Provider<BrandActionsNotifier> brandActionsProvider{"brandActionsProvider",
                                                    make<BrandActionsNotifier>};

} // namespace kl
