/*
 * Builds the tile keys and looks up, changes and stores bindings under them. The map is used as a
 * value: the changing methods return an altered copy and leave the original as it was. Additions
 * go through withBinding, which keeps each key unique, and the equality test relies on that.
 */
#include "Models/Data/midi/panel_midi_map.h"

namespace kl {

namespace midikeys {
QString localKeyFor(const QString& installId, int localId) {
    return QStringLiteral("l") + installId + QLatin1Char(':') + QString::number(localId);
}
QString keyFor(const QString& installId, int localId, std::optional<int> serverId) {
    if (serverId) return QStringLiteral("s") + QString::number(*serverId);
    return localKeyFor(installId, localId);
}
QString armKey(const QString& key) {
    return key + QStringLiteral("#arm");
}
bool isArmKey(const QString& key) {
    return key.endsWith(QLatin1String("#arm"));
}
QString baseKey(const QString& key) {
    // 4 is the length of "#arm"; change both together.
    return isArmKey(key) ? key.chopped(4) : key;
}
} // namespace midikeys

// The pointer leads into this map's own entries, so it must not outlive the map.
const MidiBinding* PanelMidiMap::find(const QString& key) const {
    for (const auto& e : _entries)
        if (e.first == key) return &e.second;
    return nullptr;
}

PanelMidiMap PanelMidiMap::withBinding(const QString& key, const MidiBinding& binding) const {
    PanelMidiMap m = *this;
    // A known key keeps its place in the order; a new one goes to the end.
    for (auto& e : m._entries) {
        if (e.first == key) {
            e.second = binding;
            return m;
        }
    }
    m._entries.emplace_back(key, binding);
    return m;
}

PanelMidiMap PanelMidiMap::without(const QString& key) const {
    PanelMidiMap m = *this;
    std::erase_if(m._entries, [&](const Entry& e) { return e.first == key; });
    return m;
}

PanelMidiMap PanelMidiMap::rekeyed(const QString& from, const QString& to) const {
    const MidiBinding* b = find(from);
    if (!b || from == to) return *this;
    // b stays valid here because without() works on a copy. A binding already under the new key is
    // replaced in its place.
    return without(from).withBinding(to, *b);
}

// The server key wins; the local key is the fallback, so a binding stored before the tile had a
// server id is still found. With server id 12, "s12" is tried first.
std::optional<MidiBinding> PanelMidiMap::bindingFor(const QString& installId, int localId,
                                                    std::optional<int> serverId) const {
    if (serverId) {
        if (const auto* b = find(QStringLiteral("s") + QString::number(*serverId))) return *b;
    }
    if (!installId.isEmpty()) {
        if (const auto* b = find(midikeys::localKeyFor(installId, localId))) return *b;
    }
    return std::nullopt;
}

std::optional<MidiBinding> PanelMidiMap::armBindingFor(const QString& installId, int localId,
                                                       std::optional<int> serverId) const {
    if (serverId) {
        if (const auto* b =
                find(midikeys::armKey(QStringLiteral("s") + QString::number(*serverId))))
            return *b;
    }
    if (!installId.isEmpty()) {
        if (const auto* b = find(midikeys::armKey(midikeys::localKeyFor(installId, localId))))
            return *b;
    }
    return std::nullopt;
}

PanelMidiMap PanelMidiMap::fromJson(const Json& j) {
    PanelMidiMap m;
    if (!j.is_object()) return m;
    const auto items = j.find("items");
    if (items == j.end() || !items->is_object()) return m;
    for (auto it = items->begin(); it != items->end(); ++it) {
        auto b = MidiBinding::fromJson(it.value());
        if (b) m = m.withBinding(QString::fromStdString(it.key()), *b);
    }
    return m;
}

Json PanelMidiMap::toJson() const {
    Json items = Json::object();
    for (const auto& [k, b] : _entries)
        items[k.toStdString()] = b.toJson();
    Json j = Json::object();
    j["v"] = 1;
    j["items"] = items;
    return j;
}

bool PanelMidiMap::operator==(const PanelMidiMap& o) const {
    // As keys are unique, equal sizes and a match for each entry here leave no room for an extra
    // entry in the other map.
    if (_entries.size() != o._entries.size()) return false;
    for (const auto& [k, b] : _entries) {
        const auto* other = o.find(k);
        if (!other || !(*other == b)) return false;
    }
    return true;
}

} // namespace kl
