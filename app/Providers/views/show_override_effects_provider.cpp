/*
 * Turns panel items into override records in a map keyed by item id, and flattens such a map into
 * channel values per universe. An edit copies the map, changes the copy and hands it to publish,
 * which swaps it in and signals if something differs. resolveOverrides keeps no state: it finds
 * each entry's fixtures in the patch, looks up their DMX addresses by channel name and merges
 * entries that meet on one channel.
 */
#include "Providers/views/show_override_effects_provider.h"

namespace kl {

namespace {
ShowOverrideEffect fromItem(const EffectsPanelItem& item, int value) {
    ShowOverrideEffect e;
    e.effect = item.effect;
    // Just the ids are kept, so the fixtures are looked up in the patch again at each resolve.
    e.fixtureGroupId = item.fixtureGroup ? std::optional<int>(item.fixtureGroup->id) : std::nullopt;
    e.fixtureId = item.fixture ? std::optional<int>(item.fixture->id) : std::nullopt;
    e.value = std::clamp(value, 0, 255);
    // An item bound to neither a group nor a fixture applies to the whole patch.
    e.allFixtures = !e.fixtureGroupId && !e.fixtureId;
    e.inhibitor = item.inhibitor;
    return e;
}

// A fixture id takes precedence over a group id. An id the patch does not hold yields an empty
// list, so such an override touches nothing rather than everything.
std::vector<FixturePtr> targetFixtures(const ShowOverrideEffect& e, const Patch& patch) {
    if (e.allFixtures) return patch.fixtures;
    std::vector<FixturePtr> out;
    if (e.fixtureId) {
        for (const auto& f : patch.fixtures)
            if (f && f->id == *e.fixtureId) out.push_back(f);
        return out;
    }
    if (e.fixtureGroupId)
        for (const auto& g : patch.fixtureGroups)
            if (g.id == *e.fixtureGroupId) return g.fixtures;
    return out;
}
} // namespace

std::optional<int> ShowOverrideEffectsNotifier::valueOf(int itemId) const {
    auto it = _map.find(itemId);
    return it == _map.end() ? std::nullopt : std::optional<int>(it->second.value);
}

void ShowOverrideEffectsNotifier::addOverride(const EffectsPanelItem& item) {
    Map next = _map;
    // Adding an item that is already overridden puts it back to 255.
    next.insert_or_assign(item.id, fromItem(item, 255));
    publish(std::move(next));
}

void ShowOverrideEffectsNotifier::setOverrideValue(const EffectsPanelItem& item, int value) {
    Map next = _map;
    next.insert_or_assign(item.id, fromItem(item, value));
    publish(std::move(next));
}

void ShowOverrideEffectsNotifier::removeOverride(int itemId) {
    if (!_map.contains(itemId)) return;
    Map next = _map;
    next.erase(itemId);
    publish(std::move(next));
}

void ShowOverrideEffectsNotifier::publish(Map next) {
    if (next == _map) return;
    _map = std::move(next);
    emit changed();
}

ResolvedOverrides resolveOverrides(const ShowOverrideEffectsNotifier::Map& map,
                                   const Patch& patch) {
    ResolvedOverrides r;
    for (const auto& [id, e] : map) {
        if (!e.effect) continue;
        const int a = e.value;
        for (const auto& fixture : targetFixtures(e, patch)) {
            if (!fixture || !fixture->universe) continue;
            const int universe = *fixture->universe;
            for (const auto& update : e.effect->channelUpdates) {
                const int v = std::clamp(update.value, 0, 255);
                for (int channel :
                     fixture->getDMXAddressesOfChannelWithName(update.channelName, false)) {
                    // DMX addresses count from 1, so zero or less is no usable channel.
                    if (channel <= 0) continue;
                    if (e.inhibitor) {
                        // An update of 51 at level 255 gives 0.2; if another entry gives 0.5 for
                        // the same channel, 0.2 stays.
                        const double f = (v / 255.0) * (a / 255.0);
                        auto& slot = r.factors[universe];
                        auto it = slot.find(channel);
                        if (it == slot.end())
                            slot.emplace(channel, f);
                        else
                            it->second = std::min(it->second, f);
                    } else {
                        // Integer maths: 200 at level 128 is 100, truncated.
                        const int level = v * a / 255;
                        auto& slot = r.levels[universe];
                        auto it = slot.find(channel);
                        if (it == slot.end())
                            slot.emplace(channel, level);
                        else
                            it->second = std::max(it->second, level);
                    }
                }
            }
        }
    }
    return r;
}

Provider<ShowOverrideEffectsNotifier> showOverrideEffectsProvider{
    "showOverrideEffectsProvider",
    [](Ref&) { return std::make_shared<ShowOverrideEffectsNotifier>(); }, true};

} // namespace kl
