/*
 * Holds an effects panel as plain values for storage and declares its converter. The patch is
 * linked by a local id that the caller passes in, and the panel's items and shows are not part of
 * this record.
 */
#pragma once
// Stored form of an effects panel (a show queue).

#include "Models/Data/flat/snapshot_support.h"

namespace kl {

class EffectsPanelData;

struct EffectsPanelSnapshot {
    std::int64_t localId = 0;
    std::optional<std::int64_t> serverId;
    std::int64_t patchLocalId = 0;
    QString name;
    // The defaults for tempo and repeat count only for records built by hand; the converter
    // overwrites both with the panel's values.
    int tempo = 60;
    QString type;
    int repeat = 1;
    std::optional<QString> createdById;
    std::optional<DateTime> createdOn;
    std::optional<DateTime> updatedOn;

    KL_SNAPSHOT(EffectsPanelSnapshot, localId, serverId, patchLocalId, name, tempo, type, repeat,
                createdById, createdOn, updatedOn)

    struct CopyWithArgs {
        Arg<std::int64_t> localId;
        Arg<std::optional<std::int64_t>> serverId;
        Arg<QString> name;
        Arg<int> tempo;
        Arg<int> repeat;
        Arg<std::optional<QString>> createdById;
        Arg<std::optional<DateTime>> updatedOn;
    };
    // patchLocalId, type and createdOn have no entry in CopyWithArgs and carry over from this
    // record.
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
    static EffectsPanelSnapshot toSnapshot(const EffectsPanelData& panel,
                                           std::int64_t patchLocalId);
};

} // namespace kl
