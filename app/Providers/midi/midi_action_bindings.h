#pragma once
// MidiActionBindings: the global MIDI action bindings (blackout, tap tempo), one set for the
// whole installation, kept under the preference "midi-global-bindings" as a JSON object of
// action name to binding. Built empty; the stored map is read on the next turn. A binding
// set (or cleared) before that read has finished is kept over the stored one for that
// action, and the merged map is stored again, so an early learn is never lost.
// UI thread only.

#include "Models/Data/midi/midi_binding.h"
#include "Providers/core/state_container.h"

#include <QObject>
#include <map>
#include <set>

namespace kl {

class MidiActionBindings : public QObject {
    Q_OBJECT
public:
    using Map = std::map<PanelMidiAction, MidiBinding>;

    MidiActionBindings();
    ~MidiActionBindings() override;

    const Map& state() const { return _state; }
    bool loaded() const { return _loaded; }
    void set(PanelMidiAction action, const MidiBinding& binding);
    void clear(PanelMidiAction action);
    void clearAll();

    static Json encode(const Map& map);

signals:
    void changed();

private:
    void load();
    void save();
    void replace(Map m);

    Map _state;
    bool _loaded = false;
    std::set<PanelMidiAction> _touchedBeforeLoad;
    bool _clearedAllBeforeLoad = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

extern Provider<MidiActionBindings> midiActionBindingsProvider;

} // namespace kl
