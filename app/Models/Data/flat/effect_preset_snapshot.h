#pragma once
// Stored form of an effect preset; the preset's effect is an EffectSnapshot of its own.

#include "Models/Data/flat/snapshot_support.h"

namespace kl {

class EffectPreset;

struct EffectPresetSnapshot {
    int localId = 0;
    std::optional<int> serverId;
    int effectLocalId = 0;
    QString name;
    std::optional<QString> category;
    int duration = 0;
    std::optional<QString> createdById;
    std::optional<DateTime> updatedOn;

    KL_SNAPSHOT(EffectPresetSnapshot, localId, serverId, effectLocalId, name, category, duration,
                createdById, updatedOn)

    struct CopyWithArgs {
        Arg<int> localId;
        Arg<std::optional<int>> serverId;
        Arg<std::optional<QString>> createdById;
    };
    EffectPresetSnapshot copyWith(const CopyWithArgs& a) const {
        auto c = *this;
        a.localId.applyTo(c.localId);
        a.serverId.applyTo(c.serverId);
        a.createdById.applyTo(c.createdById);
        return c;
    }
};

struct EffectPresetToSnapshot {
    static EffectPresetSnapshot toSnapshot(const EffectPreset& preset, int effectLocalId);
};

} // namespace kl
