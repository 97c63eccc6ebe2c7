#include "Providers/midi/midi_action_bindings.h"

#include "Controllers/Helpers/clock.h"
#include "Controllers/Helpers/logs.h"
#include "Controllers/Helpers/preferences.h"
#include "Providers/network/timecode_settings.h"

namespace kl {

namespace {
const QString kLog = QStringLiteral("MidiActionBindings");
const QString kPref = QStringLiteral("midi-global-bindings");
constexpr PanelMidiAction kActions[] = {PanelMidiAction::blackout, PanelMidiAction::tapTempo};
} // namespace

MidiActionBindings::MidiActionBindings() {
    std::weak_ptr<bool> alive = _alive;
    auto timer = std::make_shared<Timer>();
    *timer = clock().singleShot(Micros(0), [this, alive, timer]() mutable {
        if (alive.lock()) load();
        timer.reset();
    });
}

MidiActionBindings::~MidiActionBindings() {
    *_alive = false;
}

void MidiActionBindings::load() {
    Map stored;
    try {
        if (auto e = preferenceReadError()) throw std::runtime_error(e->toStdString());
        const QString text = preferences().value(kPref).toString();
        if (!text.isEmpty()) {
            const Json doc = json::parseText(text);
            if (doc.is_object()) {
                for (auto a : kActions) {
                    auto it = doc.find(toString(a).toStdString());
                    if (it == doc.end()) continue;
                    if (auto b = MidiBinding::fromJson(*it)) stored[a] = *b;
                }
            }
        }
    } catch (const std::exception& e) {
        Logs::warn.print(QStringLiteral("Failed to load MIDI action bindings"),
                         {.error = QString::fromUtf8(e.what()), .name = kLog});
        stored.clear();
    }
    _loaded = true;
    const bool touched = _clearedAllBeforeLoad || !_touchedBeforeLoad.empty();
    Map merged = _clearedAllBeforeLoad ? Map{} : stored;
    for (auto a : _touchedBeforeLoad) {
        merged.erase(a);
        if (auto it = _state.find(a); it != _state.end()) merged[a] = it->second;
    }
    _touchedBeforeLoad.clear();
    _clearedAllBeforeLoad = false;
    replace(std::move(merged));
    if (touched) save();
}

void MidiActionBindings::replace(Map m) {
    if (m == _state) return;
    _state = std::move(m);
    emit changed();
}

Json MidiActionBindings::encode(const Map& map) {
    Json o = Json::object();
    for (auto a : kActions)
        if (auto it = map.find(a); it != map.end())
            o[toString(a).toStdString()] = it->second.toJson();
    return o;
}

void MidiActionBindings::save() {
    // Before the stored map is read, a write would replace the bindings it holds; the load
    // merges the early change and stores the result.
    if (!_loaded) return;
    const QString text = QString::fromStdString(encode(_state).dump());
    if (auto e = storePreference(kPref, text))
        Logs::warn.print(QStringLiteral("Failed to save MIDI action bindings"),
                         {.error = *e, .name = kLog});
}

void MidiActionBindings::set(PanelMidiAction action, const MidiBinding& binding) {
    if (!_loaded) _touchedBeforeLoad.insert(action);
    Map m = _state;
    m[action] = binding;
    replace(std::move(m));
    save();
}

void MidiActionBindings::clear(PanelMidiAction action) {
    if (!_state.count(action)) {
        if (!_loaded) _touchedBeforeLoad.insert(action);
        return;
    }
    if (!_loaded) _touchedBeforeLoad.insert(action);
    Map m = _state;
    m.erase(action);
    replace(std::move(m));
    save();
}

void MidiActionBindings::clearAll() {
    if (!_loaded) {
        _clearedAllBeforeLoad = true;
        _touchedBeforeLoad.clear();
    }
    if (_state.empty()) return;
    replace({});
    save();
}

Provider<MidiActionBindings> midiActionBindingsProvider{
    "midiActionBindingsProvider", [](Ref&) { return std::make_shared<MidiActionBindings>(); }};

} // namespace kl
