/*
 * Keeps each owner's values in its own map and, on a write or a release, scans the owners to send
 * the highest value held on the channel.
 */
#include "Controllers/QueuePlayback/manual_channel_owners.h"

#include <algorithm>

namespace kl {

void ManualChannelOwners::write(const QString& owner, int universe, int channel, int value) {
    value = std::clamp(value, 0, 255);
    _held[owner][{universe, channel}] = value;
    // The layer holds the highest value any writer asked for on the channel.
    int top = value;
    // The scan includes the owner's own new entry, which has replaced its last one: with A at 200,
    // B writing 120 sends 200; A then writing 50 sends 120.
    for (const auto& [name, channels] : _held)
        if (auto it = channels.find({universe, channel}); it != channels.end())
            top = std::max(top, it->second);
    _write(universe, channel, top);
}

bool ManualChannelOwners::release(const QString& owner) {
    auto it = _held.find(owner);
    if (it == _held.end()) return false;
    // Taken out before the loop, so the owner's own values no longer count towards what is left on
    // its channels.
    const auto channels = std::move(it->second);
    _held.erase(it);
    for (const auto& [key, value] : channels) {
        int rest = 0;
        for (const auto& [name, others] : _held)
            if (auto o = others.find(key); o != others.end()) rest = std::max(rest, o->second);
        _write(key.first, key.second, rest);
    }
    return !channels.empty();
}

bool ManualChannelOwners::holds(const QString& owner) const {
    auto it = _held.find(owner);
    return it != _held.end() && !it->second.empty();
}

int ManualChannelOwners::valueOf(const QString& owner, int universe, int channel) const {
    auto it = _held.find(owner);
    if (it == _held.end()) return -1;
    auto c = it->second.find({universe, channel});
    // Since write() clamps to 0..255, -1 can't be a held value, while 0 can.
    return c == it->second.end() ? -1 : c->second;
}

} // namespace kl
