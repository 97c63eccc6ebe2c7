#pragma once
// Stored form of an effects panel (a show queue).

#include "Models/Data/flat/snapshot_support.h"

namespace kl {

class EffectsPanelData;

struct EffectsPanelSnapshot {
    int localId = 0;
    std::optional<int> serverId;
    int patchLocalId = 0;
    QString name;
    int tempo = 60;
    QString type;
    int repeat = 1;
    std::optional<QString> createdById;
    std::optional<DateTime> createdOn;
    std::optional<DateTime> updatedOn;

    KL_SNAPSHOT(EffectsPanelSnapshot, localId, serverId, patchLocalId, name, tempo, type, repeat,
                createdById, createdOn, updatedOn)

    struct CopyWithArgs {
        Arg<int> localId;
        Arg<std::optional<int>> serverId;
        Arg<QString> name;
        Arg<int> tempo;
        Arg<int> repeat;
        Arg<std::optional<QString>> createdById;
        Arg<std::optional<DateTime>> updatedOn;
    };
    EffectsPanelSnapshot copyWith(const CopyWithArgs& a) const {
        auto c = *this;
        a.localId.applyTo(c.localId);
        a.serverId.applyTo(c.serverId);
        a.name.applyTo(c.name);
        a.tempo.applyTo(c.tempo);
        a.repeat.applyTo(c.repeat);
        a.createdById.applyTo(c.createdById);
        a.updatedOn.applyTo(c.updatedOn);
        return c;
    }
};

struct EffectsPanelDataToSnapshot {
    static EffectsPanelSnapshot toSnapshot(const EffectsPanelData& panel, int patchLocalId);
};

} // namespace kl
