/*
 * Turns a live effects panel and its items into separate stored records. Items point back to their
 * panel through the local id given by the caller, so the panel's id must be settled before its
 * items are converted.
 */
#include "Models/Data/effects_panel_data.h"
#include "Models/Data/flat/effects_panel_item_snapshot.h"
#include "Models/Data/flat/effects_panel_snapshot.h"

namespace kl {

EffectsPanelSnapshot EffectsPanelDataToSnapshot::toSnapshot(const EffectsPanelData& p,
                                                            std::int64_t patchLocalId) {
    // serverId and createdOn come out as none each time, so a caller that knows them has to put
    // them back on the result.
    return EffectsPanelSnapshot{
        .localId = p.id,
        .serverId = std::nullopt,
        .patchLocalId = patchLocalId,
        .name = p.name,
        .tempo = p.tempo,
        .type = p.type,
        .repeat = p.repeat,
        .createdById = p.creatorId.isEmpty() ? std::nullopt : std::optional<QString>(p.creatorId),
        .createdOn = std::nullopt,
        .updatedOn = p.updatedOn,
    };
}

EffectsPanelItemSnapshot EffectsPanelItemToSnapshot::toSnapshot(
    const EffectsPanelItem& item, std::int64_t effectLocalId, std::int64_t effectsPanelLocalId,
    std::optional<std::int64_t> fixtureLocalId, std::optional<std::int64_t> fixtureGroupLocalId) {
    Json ui = item.panelUI.toDatabaseMap();
    ui["inhibit"] = item.inhibitor; // replaces the value in place
    // An id passed in wins over the item's own fixture: argument 12 with fixture 7 stores 12, and
    // no argument stores 7. Passing none therefore does not clear the link while the item has a
    // fixture. The group below follows the same rule.
    if (!fixtureLocalId && item.fixture) fixtureLocalId = item.fixture->id;
    if (!fixtureGroupLocalId && item.fixtureGroup) fixtureGroupLocalId = item.fixtureGroup->id;
    return EffectsPanelItemSnapshot{
        .localId = item.id,
        .serverId = std::nullopt,
        .effectsPanelLocalId = effectsPanelLocalId,
        .effectLocalId = effectLocalId,
        .fixtureLocalId = fixtureLocalId,
        .fixtureGroupLocalId = fixtureGroupLocalId,
        .name = item.name,
        .layoutIndex = item.layoutIndex,
        .slider = item.slider,
        .latch = item.latch,
        .panelUIJson = json::dumpCompact(ui),
        .inhibitor = item.inhibitor,
        .createdById = std::nullopt,
        .createdOn = std::nullopt,
        .updatedOn = std::nullopt,
    };
}

} // namespace kl
