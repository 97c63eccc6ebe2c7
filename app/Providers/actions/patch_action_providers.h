#pragma once
// The patch-side action holders in the state container, each kept for the whole run and
// writing for whoever is signed in at the time of the call (currentUserIdProvider).

#include "Providers/actions/patch_actions.h"
#include "Providers/core/state_container.h"

namespace kl {

extern Provider<PatchActionsNotifier> patchActionsProvider;
extern Provider<FixtureActionsNotifier> fixtureActionsProvider;
extern Provider<FixtureGroupActionsNotifier> fixtureGroupActionsProvider;
extern Provider<BrandActionsNotifier> brandActionsProvider;

} // namespace kl
