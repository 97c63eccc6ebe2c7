/*
 * Holds an effect as plain values for storage and declares its converter. The sequence parent and
 * the two fade ends are kept as local ids instead of nested records, so one record never contains
 * another. copyWith can re-point those links once the related rows have their ids.
 */
#pragma once
// Stored form of an effect. channelUpdates holds the "channel_updates" document as text.

#include "Models/Data/flat/snapshot_support.h"

namespace kl {

class Effect;

// The converter fills this with designated initializers, so it must stay an aggregate, and
// reordering the fields means reordering them there as well.
struct EffectSnapshot {
    std::int64_t localId = 0;
    std::optional<std::int64_t> serverId;
    QString name;
    QString type;
    std::optional<QString> channelUpdates;
    int duration = 0;
    std::optional<std::int64_t> sequenceLocalId;
    std::optional<int> sequenceIndex;
    std::optional<std::int64_t> fadeFromLocalId;
    std::optional<std::int64_t> fadeToLocalId;
    std::optional<QString> createdById;

    KL_SNAPSHOT(EffectSnapshot, localId, serverId, name, type, channelUpdates, duration,
                sequenceLocalId, sequenceIndex, fadeFromLocalId, fadeToLocalId, createdById)

    struct CopyWithArgs {
        Arg<std::int64_t> localId;
        Arg<std::optional<std::int64_t>> serverId;
        Arg<std::optional<std::int64_t>> sequenceLocalId;
        Arg<std::optional<int>> sequenceIndex;
        Arg<std::optional<std::int64_t>> fadeFromLocalId;
        Arg<std::optional<std::int64_t>> fadeToLocalId;
    };
    // Works on a copy and leaves this record as it was; name, type, channelUpdates, duration and
    // createdById have no entry and carry over.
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
    static EffectSnapshot
    toSnapshot(const Effect& effect,
               std::optional<std::int64_t> sequenceParentLocalId = std::nullopt);
};

} // namespace kl
