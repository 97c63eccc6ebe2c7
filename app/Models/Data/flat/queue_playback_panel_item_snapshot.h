#pragma once
// Stored form of one cue tile of a queue playback panel (outbox entity
// "queue_playback_panel_item"). effectsJson holds the item's effects document with fixture
// local ids; iconDataJson the item panel UI document.

#include "Models/Data/flat/snapshot_support.h"

namespace kl {

class QueuePlaybackPanelItem;

struct QueuePlaybackPanelItemSnapshot {
    std::int64_t localId = 0;
    std::optional<std::int64_t> serverId;
    std::int64_t panelLocalId = 0;
    QString name;
    QString type;
    std::optional<QString> effectsJson;
    std::optional<QString> iconDataJson;
    bool soloMode = false;
    bool soloByCategory = false;
    int fadeInTime = 0;
    int fadeOutTime = 0;
    QString category;
    std::optional<std::int64_t> fixtureGroupLocalId;
    bool targetsAllFixtures = false;
    int orderIndex = 0;
    std::optional<std::int64_t> showLocalId;
    bool inhibitor = false;
    std::optional<QString> createdById;
    std::optional<DateTime> createdOn;
    std::optional<DateTime> updatedOn;

    KL_SNAPSHOT(QueuePlaybackPanelItemSnapshot, localId, serverId, panelLocalId, name, type,
                effectsJson, iconDataJson, soloMode, soloByCategory, fadeInTime, fadeOutTime,
                category, fixtureGroupLocalId, targetsAllFixtures, orderIndex, showLocalId,
                inhibitor, createdById, createdOn, updatedOn)

    struct CopyWithArgs {
        Arg<std::optional<QString>> createdById;
        Arg<std::optional<std::int64_t>> fixtureGroupLocalId;
        Arg<std::int64_t> localId;
        Arg<int> orderIndex;
        Arg<std::optional<std::int64_t>> serverId;
        Arg<bool> targetsAllFixtures;
    };
    QueuePlaybackPanelItemSnapshot copyWith(const CopyWithArgs& a) const {
        auto c = *this;
        a.createdById.applyTo(c.createdById);
        a.fixtureGroupLocalId.applyTo(c.fixtureGroupLocalId);
        a.localId.applyTo(c.localId);
        a.orderIndex.applyTo(c.orderIndex);
        a.serverId.applyTo(c.serverId);
        a.targetsAllFixtures.applyTo(c.targetsAllFixtures);
        return c;
    }
};

struct QueuePlaybackPanelItemToSnapshot {
    // localId = the item's id; no server id, creator or dates (the repository keeps the row's).
    static QueuePlaybackPanelItemSnapshot toSnapshot(const QueuePlaybackPanelItem& item,
                                                     std::int64_t panelLocalId);
};

} // namespace kl
