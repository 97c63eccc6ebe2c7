#pragma once
// ShowOverrideEffect: one override a running show queue holds (a tile of the queue): an effect
// whose channel values are laid over the show on a fixture group, one fixture or every
// fixture, at a level 0..255. Keyed by the override item's id in ShowOverrides
// (timeline_player.h) and in the show-queue page's ShowOverrideEffectsNotifier.

#include "Models/Data/effect.h"

#include <optional>

namespace kl {

class ShowOverrideEffect {
public:
    EffectPtr effect;
    std::optional<int> fixtureGroupId;
    std::optional<int> fixtureId;
    int value = 255; // the tile's level; 255 when the override is added
    bool allFixtures = false;
    bool inhibitor = false;

    // The same effect (by its fields: two equal effects of different objects match), fixture
    // group, fixture and all-fixtures flag: only the level may differ.
    bool sameTarget(const ShowOverrideEffect& o) const {
        const bool sameEffect =
            effect == o.effect || (effect && o.effect && effect->sameFields(*o.effect));
        return sameEffect && fixtureGroupId == o.fixtureGroupId && fixtureId == o.fixtureId &&
               allFixtures == o.allFixtures;
    }
    bool operator==(const ShowOverrideEffect& o) const {
        return sameTarget(o) && value == o.value && inhibitor == o.inhibitor;
    }
};

} // namespace kl
