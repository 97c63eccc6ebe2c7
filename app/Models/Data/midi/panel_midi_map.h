#pragma once
// PanelMidiMap: one queue playback panel's MIDI bindings, by tile key, in insertion order.
//
// A tile's key is "s" + its server id when it has one, else "l" + the install id + ":" + its
// local id; its arm binding (arming or disarming the tile's inhibitor) uses the key + "#arm".
// Stored under "midi" of the panel's UI settings as {"v": 1, "items": {key: binding, ...}}.

#include "Models/Data/midi/midi_binding.h"

#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace kl {

namespace midikeys {
QString localKeyFor(const QString& installId, int localId);
QString keyFor(const QString& installId, int localId, std::optional<int> serverId);
QString armKey(const QString& key);
bool isArmKey(const QString& key);
QString baseKey(const QString& key);
} // namespace midikeys

class PanelMidiMap {
public:
    using Entry = std::pair<QString, MidiBinding>;

    const std::vector<Entry>& entries() const { return _entries; }
    bool isEmpty() const { return _entries.empty(); }
    std::size_t size() const { return _entries.size(); }
    const MidiBinding* find(const QString& key) const;
    bool contains(const QString& key) const { return find(key) != nullptr; }

    PanelMidiMap withBinding(const QString& key, const MidiBinding& binding) const;
    PanelMidiMap without(const QString& key) const;
    PanelMidiMap rekeyed(const QString& from, const QString& to) const;
    std::optional<MidiBinding> bindingFor(const QString& installId, int localId,
                                          std::optional<int> serverId) const;
    std::optional<MidiBinding> armBindingFor(const QString& installId, int localId,
                                             std::optional<int> serverId) const;

    // Not an object, or no object under "items": the empty map. Unreadable entries dropped.
    static PanelMidiMap fromJson(const Json& j);
    Json toJson() const;

    // Equal entries whatever their order.
    bool operator==(const PanelMidiMap& o) const;

private:
    std::vector<Entry> _entries;
};

} // namespace kl
