/*
 * Holds an effect preset as plain values for storage and declares the converter that fills them
 * from the live preset. The effect is linked by effectLocalId alone, so its local id must be known
 * before toSnapshot is called.
 */
#pragma once
// Stored form of an effect preset; the preset's effect is an EffectSnapshot of its own.

#include "Models/Data/flat/snapshot_support.h"

namespace kl {

class EffectPreset;

struct EffectPresetSnapshot {
    std::int64_t localId = 0;
    std::optional<std::int64_t> serverId;
    std::int64_t effectLocalId = 0;
    QString name;
    std::optional<QString> category;
    int duration = 0;
    std::optional<QString> createdById;
    std::optional<DateTime> updatedOn;

    KL_SNAPSHOT(EffectPresetSnapshot, localId, serverId, effectLocalId, name, category, duration,
                createdById, updatedOn)

    struct CopyWithArgs {
        Arg<std::int64_t> localId;
        Arg<std::optional<std::int64_t>> serverId;
        Arg<std::optional<QString>> createdById;
    };
    // Starts from a full copy, so fields without an entry in CopyWithArgs, such as effectLocalId
    // and name, carry over unchanged.
    EffectPresetSnapshot copyWith(const CopyWithArgs& a) const {
        auto c = *this;
        a.localId.applyTo(c.localId);
        a.serverId.applyTo(c.serverId);
        a.createdById.applyTo(c.createdById);
        return c;
    }
};

struct EffectPresetToSnapshot {
    static EffectPresetSnapshot toSnapshot(const EffectPreset& preset, std::int64_t effectLocalId);
};

} // namespace kl
