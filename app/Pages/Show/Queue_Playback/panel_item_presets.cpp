/*
 * Turns presets stored as JSON text into panel items for one patch, lists them for the sheet and
 * plays one on the DMX output as a preview. Parsing is lenient, with defaults for bad text, but a
 * preset that yields no channel for the patch's fixtures gives no item. The preview is the shared
 * state to watch: togglePlay() records the addresses it writes and stopPreview() zeroes just
 * those, so leaving the sheet has to pass through stopPreview(). Adding and cloning go through the
 * service callbacks, deleting through the preset actions. The rows of the "Add to Panel" sheet
 * follow at the end.
 */
#include "Pages/Show/Queue_Playback/panel_item_presets.h"

#include "Models/Data/fixture_group.h"
#include "Providers/actions/panel_actions.h"
#include "Providers/actions/show_action_providers.h"
#include "Providers/network/dmx_output_provider.h"

#include <algorithm>

namespace kl {

namespace {
const QString kNoMatch = QStringLiteral("No fixtures in this patch match the preset's channels.");

// Missing, empty, unparsable and non-object text all give none, so callers need a single fallback.
std::optional<Json> objectOf(const std::optional<QString>& text) {
    if (!text || text->isEmpty()) return std::nullopt;
    const auto j = json::tryParseText(text->toStdString());
    if (!j || !j->is_object()) return std::nullopt;
    return j;
}
} // namespace

// The style is taken whole or not at all: {"color": "cool", "icon": 5} gives the default style,
// without keeping the colour. The check comes before fromMap(), and the catch covers what
// fromMap() itself rejects.
EffectsPanelUIData PanelItemPresetSheetState::parsePanelUI(const PanelItemPresetSnapshot& p) {
    const auto j = objectOf(p.panelUIJson);
    if (!j) return EffectsPanelUIData::defaultUI();
    const Json* color = json::find(*j, "color");
    const Json* icon = json::find(*j, "icon");
    if (!color || !icon || !color->is_string() || !icon->is_string())
        return EffectsPanelUIData::defaultUI();
    try {
        return EffectsPanelUIData::fromMap(*j);
    } catch (const std::exception&) {
        return EffectsPanelUIData::defaultUI();
    }
}

// Reads the same text apart from the style, so a preset whose colour or icon is unusable still
// keeps its fade times. Each time stands alone: a missing one, or a fraction such as 1.5, counts
// as 0.
std::pair<int, int> PanelItemPresetSheetState::parseFadeTimes(const PanelItemPresetSnapshot& p) {
    const auto j = objectOf(p.panelUIJson);
    if (!j) return {0, 0};
    auto intOf = [&](const char* k) {
        const Json* v = json::find(*j, k);
        return v && v->is_number_integer() ? int(v->get<std::int64_t>()) : 0;
    };
    return {intOf("fadeInTime"), intOf("fadeOutTime")};
}

// A malformed entry is skipped without losing the others. Names are lower-cased before they are
// compared and the first of a name wins: "Red" 200 followed by "red" 50 gives red 200. Values are
// held to the DMX range, so 300 becomes 255 and -5 becomes 0.
std::vector<std::pair<QString, int>>
PanelItemPresetSheetState::parseChannels(const PanelItemPresetSnapshot& p) {
    std::vector<std::pair<QString, int>> out;
    if (!p.channelUpdatesJson || p.channelUpdatesJson->isEmpty()) return out;
    const auto j = json::tryParseText(p.channelUpdatesJson->toStdString());
    if (!j || !j->is_array()) return out;
    for (const Json& e : *j) {
        if (!e.is_object()) continue;
        const Json* name = json::find(e, "channelName");
        const Json* value = json::find(e, "value");
        if (!name || !value || !name->is_string() || !value->is_number_integer()) continue;
        const QString key = QString::fromStdString(name->get<std::string>()).toLower();
        if (std::any_of(out.begin(), out.end(), [&](const auto& c) { return c.first == key; }))
            continue;
        out.emplace_back(key, std::clamp(int(value->get<std::int64_t>()), 0, 255));
    }
    return out;
}

// Gives null when the preset has no usable channel or no fixture has one of them; callers must
// check. Each fixture gets only the channels it has: with red 255 and dimmer 100, a fixture with
// just a dimmer gets dimmer 100, and one with neither is left out.
QueuePlaybackPanelItemPtr PanelItemPresetSheetState::materialize(const PanelItemPresetSnapshot& p,
                                                                 const Patch& patch,
                                                                 const QString& defaultCategory) {
    const auto channels = parseChannels(p);
    if (channels.empty()) return nullptr;
    std::vector<QueuePlaybackItemEffect> effects;
    for (const auto& f : patch.fixtures) {
        if (!f) continue;
        QueuePlaybackItemEffect e;
        e.fixtureId = f->id;
        for (const auto& [name, value] : channels)
            if (!f->getDMXAddressesOfChannelWithName(name, false).empty())
                e.effects.emplace_back(name, value);
        if (!e.effects.empty()) effects.push_back(std::move(e));
    }
    if (effects.empty()) return nullptr;
    const auto style = parsePanelUI(p);
    const auto [fadeIn, fadeOut] = parseFadeTimes(p);
    auto item = std::make_shared<QueuePlaybackPanelItem>();
    item->name = p.name;
    item->type = p.itemType;
    item->effects = std::move(effects);
    item->iconData = style;
    item->fadeInTime = fadeIn;
    item->fadeOutTime = fadeOut;
    // Trimmed before the test, so a category of blanks also falls back to the default.
    const QString category = p.category.value_or(QString()).trimmed();
    item->category = category.isEmpty() ? defaultCategory : category;
    item->targetsAllFixtures = true;
    item->inhibitor = style.inhibit;
    return item;
}

PanelItemPresetSheetState::PanelItemPresetSheetState(ProviderContainer& container, PatchPtr patch,
                                                     QString defaultCategory,
                                                     PanelItemPresetSheetServices services,
                                                     QObject* parent)
    : QObject(parent), _container(container), _patch(std::move(patch)),
      _defaultCategory(std::move(defaultCategory)), _s(std::move(services)),
      _dmx(container.read(dmxOutputProvider)) {
    // The sheet keeps no list of its own: rows() and preset() read the stream's current value, and
    // its change signal is passed on as this object's.
    _presets = container.watch(panelItemPresetSnapshotStreamProvider);
    connect(_presets.get(), &SnapshotStreamNotifier::changed, this,
            &PanelItemPresetSheetState::changed);
}

// Covers a sheet destroyed without being closed. previewEnded may be called from here, so the
// services must still be callable at that point.
PanelItemPresetSheetState::~PanelItemPresetSheetState() {
    stopPreview();
}

bool PanelItemPresetSheetState::loading() const {
    return _presets->loading();
}

bool PanelItemPresetSheetState::failed() const {
    return _presets->hasError();
}

// Returns a copy, so the caller's preset does not depend on the stream's list. None also while no
// list has arrived.
std::optional<PanelItemPresetSnapshot> PanelItemPresetSheetState::preset(std::int64_t id) const {
    if (_presets->value())
        for (const auto& p : *_presets->value())
            if (p.localId == id) return p;
    return std::nullopt;
}

QVariantList PanelItemPresetSheetState::rows() const {
    std::vector<PanelItemPresetSnapshot> list;
    if (_presets->value()) list = *_presets->value();
    // Newest first. A preset without a creation time counts as 0 and so comes after the dated
    // ones; equal times fall back to the higher id, so 5 comes before 3. The sort works on a copy
    // and leaves the stream's list as it is.
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
        const auto ta = a.createdOn ? a.createdOn->microsecondsSinceEpoch() : 0;
        const auto tb = b.createdOn ? b.createdOn->microsecondsSinceEpoch() : 0;
        if (ta != tb) return ta > tb;
        return a.localId > b.localId;
    });
    QVariantList out;
    for (const auto& p : list) {
        const auto style = parsePanelUI(p);
        out.push_back(QVariantMap{{"id", qint64(p.localId)},
                                  {"name", p.name},
                                  {"kind", p.itemType},
                                  {"category", p.category.value_or(QString()).trimmed()},
                                  {"color", style.color},
                                  {"icon", style.iconName},
                                  {"inhibit", style.inhibit},
                                  {"previewing", _previewingId == p.localId}});
    }
    return out;
}

// One preview at a time: with 3 playing, a tap on 5 zeroes the channels of 3 and then writes those
// of 5, and a second tap on 5 only stops. The comparison has to come before stopPreview(), which
// clears the id.
void PanelItemPresetSheetState::togglePlay(qint64 presetId) {
    const bool was = _previewingId == presetId;
    stopPreview();
    if (was) {
        emit changed();
        return;
    }
    const auto p = preset(presetId);
    if (!p) return;
    if (_patch && _dmx) {
        auto batch = _dmx->batch(); // the preset's look goes out whole
        const auto channels = parseChannels(*p);
        for (const auto& f : _patch->fixtures) {
            // A fixture without a universe has no place on the output. It can still be part of an
            // added item, as materialize() does not ask for a universe.
            if (!f || !f->universe) continue;
            for (const auto& [name, value] : channels)
                for (int address : f->getDMXAddressesOfChannelWithName(name, false))
                    if (address > 0) {
                        _dmx->setValue(DmxSource::effects, *f->universe, address, value);
                        // Kept as a pair, since the same address exists in each universe; this
                        // record is all stopPreview() has to go by.
                        _previewChannels.insert({*f->universe, address});
                    }
        }
        _dmx->flush();
    }
    _previewingId = presetId;
    emit changed();
}

// Does not emit changed(): callers whose sheet stays open do that themselves, or the row would go
// on showing as previewing.
void PanelItemPresetSheetState::stopPreview() {
    // Makes repeated calls harmless, so closing, cloning and the destructor can each call it while
    // previewEnded runs once per preview.
    if (!_previewingId && _previewChannels.empty()) return;
    if (_dmx) {
        auto batch = _dmx->batch();
        for (const auto& [universe, address] : _previewChannels)
            _dmx->setValue(DmxSource::effects, universe, address, 0);
        _dmx->flush();
    }
    _previewChannels.clear();
    _previewingId.reset();
    // Comes last: the page answers by writing its own cues again, which the zeros would wipe out
    // if they were sent afterwards.
    if (_s.previewEnded) _s.previewEnded();
}

// The sheet stays open and a running preview goes on, so several presets can be added in a row.
void PanelItemPresetSheetState::addPreset(qint64 presetId) {
    const auto p = preset(presetId);
    if (!p || !_patch) return;
    auto item = materialize(*p, *_patch, _defaultCategory);
    if (!item) {
        toast(kNoMatch);
        return;
    }
    if (!_s.add) return;
    const QString name = p->name;
    // The callback and the name are copied, so the message needs nothing from this object when the
    // add finishes.
    auto toastFn = _s.toast;
    _guard.on(_s.add(*item)).then([toastFn, name] {
        if (toastFn)
            toastFn(QStringLiteral("Added \"") + name + QStringLiteral("\" to the panel."));
    });
}

// The item is built first, so a preset without a match leaves both the sheet and the preview as
// they are.
void PanelItemPresetSheetState::clonePreset(qint64 presetId) {
    const auto p = preset(presetId);
    if (!p || !_patch) return;
    auto item = materialize(*p, *_patch, _defaultCategory);
    if (!item) {
        toast(kNoMatch);
        return;
    }
    stopPreview();
    // The close callback must not destroy this object at once, as _s is still used on the next
    // line; the one from openPresets() only queues the closing.
    if (_s.close) _s.close();
    if (_s.clone) _s.clone(*item);
}

// A preset that has gone meanwhile gives an empty name between the quotes.
QString PanelItemPresetSheetState::deleteBody(qint64 presetId) const {
    const auto p = preset(presetId);
    return QStringLiteral("Delete the preset \"") + (p ? p->name : QString()) +
           QStringLiteral("\"? Items already on panels are not affected.");
}

void PanelItemPresetSheetState::deletePreset(qint64 presetId) {
    // Stopped before the deletion: once its row is gone, there is no button left to end the
    // preview with.
    if (_previewingId == presetId) {
        stopPreview();
        emit changed();
    }
    _container.read(panelItemPresetActionsProvider)->deletePreset(int(presetId));
}

// Each action has its branch in QueuePlaybackEditing::choose(); a row added here without one would
// only close the sheet.
QVariantList PanelAddSheetState::rows() const {
    auto row = [](const char* action, const char* title, const char* subtitle, const char* key) {
        return QVariantMap{
            {"action", action}, {"title", title}, {"subtitle", subtitle}, {"key", key}};
    };
    return {
        row("new-cue", "New Cue", "Flash, toggle or fader", ""),
        row("show-button", "Show Button", "Plays a saved show", ""),
        row("color-wheel", "Color Wheel", "Paint a fixture, a group or all fixtures",
            "add-color-wheel"),
        row("dmx-map", "DMX Map", "Live values of one universe, like the patch map", "add-dmx-map"),
        row("from-preset", "From Preset", "Reuse a saved cue on this panel", "")};
}

// Closes first, so the add sheet is already marked closed when the choice opens the next sheet or
// the editor.
void PanelAddSheetState::pick(const QString& action) {
    if (_close) _close();
    if (_choose) _choose(action);
}

} // namespace kl
