#pragma once
// The overrides active on the running show of the show-queue page: a map from the override
// item's id to its ShowOverrideEffect, held by ShowOverrideEffectsNotifier. The override tiles
// add, change and remove entries; the page resolves the map against the queue's patch into
// channel levels and inhibit factors per universe and hands them to the queue show player,
// which lays them over the show in its share of the `timeline` layer.
//
//   overrides->addOverride(item);            // level 255
//   overrides->setOverrideValue(item, 128);  // added when missing
//   auto [levels, factors] = resolveOverrides(overrides->map(), *patch);
//
// Every operation publishes a new map (a copy) and emits changed. The provider discards the
// holder with its map when the page lets go of it. UI thread only.

#include "Controllers/ShowPlayback/show_player_service.h"
#include "Models/Data/effects_panel_data.h"
#include "Models/Data/show_override_effect.h"
#include "Providers/core/state_container.h"

#include <QObject>
#include <map>
#include <optional>

namespace kl {

class ShowOverrideEffectsNotifier : public QObject {
    Q_OBJECT
public:
    using Map = std::map<int, ShowOverrideEffect>;
    explicit ShowOverrideEffectsNotifier(QObject* parent = nullptr) : QObject(parent) {}

    const Map& map() const { return _map; }
    bool contains(int itemId) const { return _map.contains(itemId); }
    std::optional<int> valueOf(int itemId) const;

    void addOverride(const EffectsPanelItem& item);
    void setOverrideValue(const EffectsPanelItem& item, int value);
    void removeOverride(int itemId);

signals:
    void changed();

private:
    void publish(Map next);
    Map _map;
};

struct ResolvedOverrides {
    ShowPlayerService::ChannelLevels levels;
    ShowPlayerService::ChannelFactors factors;
};

// Levels: the highest wins per channel; factors: the strongest dimming (smallest) wins.
ResolvedOverrides resolveOverrides(const ShowOverrideEffectsNotifier::Map& map, const Patch& patch);

extern Provider<ShowOverrideEffectsNotifier> showOverrideEffectsProvider;

} // namespace kl
