#include "Models/Data/cloud/panel_item_preset_payload.h"

namespace kl {

PanelItemPresetSnapshot
PanelItemPresetPayloadToSnapshot::toLocalSnapshot(const PanelItemPresetPayload& p,
                                                  std::optional<std::int64_t> localId) {
    PanelItemPresetSnapshot s;
    s.localId = localId.value_or(0);
    s.serverId = p.id;
    s.name = p.name;
    s.itemType = p.itemType;
    s.panelUIJson = p.panelUi;
    s.channelUpdatesJson = p.channelUpdates;
    s.category = p.category;
    s.createdOn = p.createdAt;
    s.updatedOn = p.updatedAt;
    return s;
}

PanelItemPresetPayload
PanelItemPresetSnapshotToPayload::toServerPayload(const PanelItemPresetSnapshot& s,
                                                  const std::optional<QString>& creatorId) {
    PanelItemPresetPayload p;
    p.id = s.serverId;
    p.createdById = creatorId;
    p.name = s.name;
    p.itemType = s.itemType;
    p.panelUi = s.panelUIJson;
    p.channelUpdates = s.channelUpdatesJson;
    p.category = s.category;
    p.createdAt = s.createdOn;
    p.updatedAt = s.updatedOn;
    return p;
}

} // namespace kl
