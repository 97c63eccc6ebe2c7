#pragma once
// Stored form of an effect. channelUpdates holds the "channel_updates" document as text.

#include "Models/Data/flat/snapshot_support.h"

namespace kl {

class Effect;

struct EffectSnapshot {
    int localId = 0;
    std::optional<int> serverId;
    QString name;
    QString type;
    std::optional<QString> channelUpdates;
    int duration = 0;
    std::optional<int> sequenceLocalId;
    std::optional<int> sequenceIndex;
    std::optional<int> fadeFromLocalId;
    std::optional<int> fadeToLocalId;
    std::optional<QString> createdById;

    KL_SNAPSHOT(EffectSnapshot, localId, serverId, name, type, channelUpdates, duration,
                sequenceLocalId, sequenceIndex, fadeFromLocalId, fadeToLocalId, createdById)

    struct CopyWithArgs {
        Arg<int> localId;
        Arg<std::optional<int>> serverId;
        Arg<std::optional<int>> sequenceLocalId;
        Arg<std::optional<int>> sequenceIndex;
        Arg<std::optional<int>> fadeFromLocalId;
        Arg<std::optional<int>> fadeToLocalId;
    };
    EffectSnapshot copyWith(const CopyWithArgs& a) const {
        auto c = *this;
        a.localId.applyTo(c.localId);
        a.serverId.applyTo(c.serverId);
        a.sequenceLocalId.applyTo(c.sequenceLocalId);
        a.sequenceIndex.applyTo(c.sequenceIndex);
        a.fadeFromLocalId.applyTo(c.fadeFromLocalId);
        a.fadeToLocalId.applyTo(c.fadeToLocalId);
        return c;
    }
};

struct EffectToSnapshot {
    // The effect alone: children and fade ends are stored (and converted) by the caller first.
    static EffectSnapshot toSnapshot(const Effect& effect,
                                     std::optional<int> sequenceParentLocalId = std::nullopt);
};

} // namespace kl
