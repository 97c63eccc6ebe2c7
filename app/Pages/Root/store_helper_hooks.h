#pragma once
// The store helpers' reach into the rest of the application (store_helpers.h leaves it to the
// shell, which sits above all of it): the legacy data layer's sign-out, the node registry's
// show-player values of a legacy node, the action dialog and node commands. The root object
// installs them for its run and puts the previous ones back when it goes.
//
//   ScopedStoreHelperHooks hooks(container);  // StoreHelpers now reach this container

#include "Controllers/Helpers/store_helpers.h"

namespace kl {

class ProviderContainer;

StoreHelperHooks storeHelperHooksFor(ProviderContainer& container);

class ScopedStoreHelperHooks {
public:
    explicit ScopedStoreHelperHooks(ProviderContainer& container)
        : _previous(StoreHelpers::setHooks(storeHelperHooksFor(container))) {}
    ~ScopedStoreHelperHooks() { StoreHelpers::setHooks(std::move(_previous)); }
    ScopedStoreHelperHooks(const ScopedStoreHelperHooks&) = delete;
    ScopedStoreHelperHooks& operator=(const ScopedStoreHelperHooks&) = delete;

private:
    StoreHelperHooks _previous;
};

} // namespace kl
