/*
 * Turns live effects and effect presets into their stored records. Related objects are reduced to
 * local ids, and empty texts or lists that are optional in storage become none.
 */
#include "Models/Data/effect.h"
#include "Models/Data/effect_preset.h"
#include "Models/Data/flat/effect_preset_snapshot.h"
#include "Models/Data/flat/effect_snapshot.h"

namespace kl {

EffectSnapshot EffectToSnapshot::toSnapshot(const Effect& e,
                                            std::optional<std::int64_t> sequenceParentLocalId) {
    // sequenceIndex is copied whether or not a parent id is given: an effect with index 3
    // converted without a parent keeps 3 beside an empty sequenceLocalId. An effect without
    // channel updates stores none, not the text of an empty list.
    return EffectSnapshot{
        .localId = e.id,
        .serverId = std::nullopt,
        .name = e.name,
        .type = e.type,
        .channelUpdates =
            e.channelUpdates.empty()
                ? std::nullopt
                : std::optional<QString>(json::dumpCompact(toDatabaseList(e.channelUpdates))),
        .duration = e.duration,
        .sequenceLocalId = sequenceParentLocalId,
        .sequenceIndex = e.sequenceIndex,
        .fadeFromLocalId = e.fadeFrom ? std::optional<std::int64_t>(e.fadeFrom->id) : std::nullopt,
        .fadeToLocalId = e.fadeTo ? std::optional<std::int64_t>(e.fadeTo->id) : std::nullopt,
        .createdById = std::nullopt,
    };
}

EffectPresetSnapshot EffectPresetToSnapshot::toSnapshot(const EffectPreset& p,
                                                        std::int64_t effectLocalId) {
    // An empty category or creator id becomes none, so readers have one form of "not set" to check
    // for.
    return EffectPresetSnapshot{
        .localId = p.id,
        .serverId = std::nullopt,
        .effectLocalId = effectLocalId,
        .name = p.name,
        .category = p.category.isEmpty() ? std::nullopt : std::optional<QString>(p.category),
        .duration = p.duration,
        .createdById = p.creatorId.isEmpty() ? std::nullopt : std::optional<QString>(p.creatorId),
        .updatedOn = p.updatedOn,
    };
}

} // namespace kl
