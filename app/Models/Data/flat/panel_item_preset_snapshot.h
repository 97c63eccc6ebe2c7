#pragma once
// Stored form of a saved panel-item preset (outbox entity "panel_item_preset"): a tile's kind,
// look (panelUIJson, with "inhibit", "fadeInTime" and "fadeOutTime" added by its writer) and
// channel values ({"channelName", "value"} objects).

#include "Models/Data/flat/snapshot_support.h"

namespace kl {

struct PanelItemPresetSnapshot {
    std::int64_t localId = 0;
    std::optional<std::int64_t> serverId;
    QString name;
    QString itemType; // "Fader", "Flash" or "Button"
    std::optional<QString> panelUIJson;
    std::optional<QString> channelUpdatesJson;
    std::optional<QString> category;
    std::optional<DateTime> createdOn;
    std::optional<DateTime> updatedOn;

    KL_SNAPSHOT(PanelItemPresetSnapshot, localId, serverId, name, itemType, panelUIJson,
                channelUpdatesJson, category, createdOn, updatedOn)

    struct CopyWithArgs {
        Arg<std::int64_t> localId;
    };
    PanelItemPresetSnapshot copyWith(const CopyWithArgs& a) const {
        auto c = *this;
        a.localId.applyTo(c.localId);
        return c;
    }
};

} // namespace kl
