/*
 * Feeds the timeline's preset panel: category chips, the cards of the selected category and the
 * actions on a preset. The selection is kept as a category name and looked up in the watched list
 * at each read, so a reloaded list needs no copying. Changes to the list arrive in onCategories(),
 * which also repairs a selection that no longer exists. Edits, clones and deletions go out through
 * services or the preset actions provider, and payload() builds the frame for a preset.
 */
#include "Pages/Show/Timeline/timeline_building_blocks.h"

#include "Controllers/Helpers/logs.h"
#include "Providers/actions/show_action_providers.h"
#include "Providers/views/effect_preset_category_providers.h"
#include "Providers/views/show_editor_providers.h"
#include "Providers/views/timeline_ui_providers.h"

#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace kl {

namespace {
const QColor kPrimary(0x1F, 0x8C, 0xF9);

// The first match wins. The pointer leads into the effect's own list, so it is good only while
// that effect lives and the list is unchanged.
const ChannelValueUpdateData* update(const Effect& e, const char* name) {
    for (const auto& u : e.channelUpdates)
        if (u.channelName == QLatin1String(name)) return &u;
    return nullptr;
}
} // namespace

QColor presetBorderColor(const EffectPreset& preset, const QColor& fallback) {
    // Fades, presets without an effect and effects without a colour update have no hue of their
    // own and take the fallback.
    if (!preset.effect || preset.effect->type == QLatin1String("fade")) return fallback;
    const auto* color = update(*preset.effect, "color");
    if (!color) return fallback;
    const auto* bright = update(*preset.effect, "brightness");
    // Hues wrap around the circle; a lightness above 100 % is white.
    const double hue = std::fmod(std::fmod(double(color->value), 360.0) + 360.0, 360.0);
    // No brightness update gives 0.5, the pure hue; 25 gives 0.25 and 130 is clamped to 1.
    const double light = bright ? std::clamp(bright->value / 100.0, 0.0, 1.0) : 0.5;
    // A colour value of -30 is 330 here: fmod keeps the sign, so 360 is added before the second
    // fmod. That keeps the hue within the 0 to 1 range fromHslF expects.
    return QColor::fromHslF(hue / 360.0, 1.0, light);
}

double presetCardSize(double screenWidth) {
    // A width of 300 gives 60, raised to 72; 500 gives 100; 1000 gives 200, cut to 150.
    return std::clamp(screenWidth / 5, 72.0, 150.0);
}

TimelinePresetsState::TimelinePresetsState(ProviderContainer& container, int showId,
                                           TimelinePresetsServices services, QObject* parent,
                                           std::function<ShowPtr()> show)
    : QObject(parent), _container(container), _showId(showId), _s(std::move(services)),
      _categories(container.watch(effectPresetCategoryListProvider)),
      _dragMode(container.watch(timelineDragModeProvider)), _show(std::move(show)) {
    // For a stored show the editor replaces the callback passed in. The lambda keeps a bare
    // pointer and counts on _editor holding the notifier. For other ids _editor stays empty and
    // _show may be empty too, hence the checks further down.
    if (showId > 0) {
        _editor = container.watch(timelineEditorProvider(showId));
        _show = [editor = _editor.get()] { return editor->show(); };
    }
    connect(_categories.get(), &EffectPresetCategoryListNotifier::changed, this,
            &TimelinePresetsState::onCategories);
    connect(_dragMode.get(), &TimelineFlagNotifier::changed, this, &TimelinePresetsState::changed);
    // Handles categories that were loaded before the signal was connected.
    onCategories();
}

TimelinePresetsState::~TimelinePresetsState() = default;

bool TimelinePresetsState::shown() const {
    return _dragMode->value();
}

void TimelinePresetsState::onCategories() {
    if (_categories->hasError())
        Logs::error.print(QStringLiteral("Error loading categories"),
                          {.error = _categories->error(), .name = QStringLiteral("Timeline")});
    const auto& list = _categories->categories();
    // A selection whose category went away (its last preset deleted) moves to the first one
    // after this frame, as a chip tap would.
    if (_categories->hasData() && !list.empty() && !_categories->find(_selected))
        QTimer::singleShot(0, this, [this] {
            // The list may have changed again before the timer fires, so it is fetched and tested
            // anew. With this as the context object the call is dropped if the state is gone.
            const auto& now = _categories->categories();
            if (!now.empty() && !_categories->find(_selected)) {
                _selected = now.front()->name;
                emit changed();
            }
        });
    // Sent before a deferred move of the selection, so for a moment no chip may be selected and
    // cards() is empty.
    emit changed();
}

QVariantList TimelinePresetsState::chips() const {
    QVariantList out;
    // A list that could not be read again shows nothing, not what was read before.
    if (_categories->hasError()) return out;
    // The category with an empty name is shown as "Unassigned", but its name entry stays empty,
    // and that is the value selectChip() needs back.
    for (const auto& c : _categories->categories())
        out << QVariantMap{{"name", c->name},
                           {"label", c->name.isEmpty() ? QStringLiteral("Unassigned") : c->name},
                           {"count", int(c->presets.size())},
                           {"selected", c->name == _selected}};
    return out;
}

QVariantList TimelinePresetsState::cards() const {
    QVariantList out;
    if (_categories->hasError()) return out;
    const PresetCategoryPtr c = _categories->find(_selected);
    if (!c) return out;
    for (const auto& p : c->presets)
        out << QVariantMap{{"id", p->id},
                           {"name", p->name},
                           {"borderColor", presetBorderColor(*p, kPrimary)},
                           {"shared", p->creatorId == QLatin1String("public")},
                           {"system", p->creatorId == QLatin1String("System")}};
    return out;
}

void TimelinePresetsState::setScreenWidth(double width) {
    // Only the first positive width counts, so the cards keep their size when the window is
    // resized later.
    if (_sized || width <= 0) return;
    _sized = true;
    _cardSize = presetCardSize(width);
    emit changed();
}

void TimelinePresetsState::selectChip(const QString& name) {
    // The name is taken unchecked. If no category has it, cards() is empty until the next category
    // change moves the selection to the first one.
    _selected = name;
    emit changed();
}

void TimelinePresetsState::openSearch() {
    if (!_s.pushRequest) return;
    auto* request = new PresetCategoryRequest;
    // The answer may come after this state is gone, so the callback holds a guarded pointer. An
    // empty optional leaves the selection alone.
    QPointer<TimelinePresetsState> self(this);
    request->onResult = [self](std::optional<QString> name) {
        if (self && name) self->selectChip(*name);
    };
    _s.pushRequest(QStringLiteral("select-preset-category"), request);
}

// Searches every category and not just the selected one, so an id still resolves after the
// selection has moved.
EffectPresetPtr TimelinePresetsState::preset(int presetId) const {
    for (const auto& c : _categories->categories())
        for (const auto& p : c->presets)
            if (p->id == presetId) return p;
    return nullptr;
}

bool TimelinePresetsState::opensSheet(int presetId) const {
    const auto p = preset(presetId);
    return p && p->creatorId != QLatin1String("System");
}

QString TimelinePresetsState::presetName(int presetId) const {
    const auto p = preset(presetId);
    return p ? p->name : QString();
}

bool TimelinePresetsState::canEdit(int presetId) const {
    const auto p = preset(presetId);
    // Public presets and those without an effect cannot be edited; of the rest, only three effect
    // types can.
    if (!p || !p->effect || p->creatorId == QLatin1String("public")) return false;
    const QString& t = p->effect->type;
    return t == QLatin1String("color") || t == QLatin1String("sliders") ||
           t == QLatin1String("graph");
}

void TimelinePresetsState::edit(int presetId) {
    const auto p = preset(presetId);
    if (!p) return;
    const QString route = QStringLiteral("edit-preset");
    // Tested before the request is allocated, so a refusal leaves nothing to clean up.
    if (!_s.routeExists || !_s.routeExists(route) || !_s.pushRequest) {
        if (_s.toast)
            _s.toast(QStringLiteral("Editing presets is not available in this version yet."),
                     QColor(Qt::black));
        return;
    }
    auto* request = new FrameEditorRequest;
    request->showId = _showId;
    request->existingBlock = p;
    // Without a show the request keeps its own default settings and fixtures.
    if (const ShowPtr s = _show ? _show() : nullptr) {
        request->settings =
            ShowConfig{s->defaultFrameTime, s->defaultUniverse, s->patch, s->bpmMode};
        if (s->patch) request->fixtures = s->patch->fixtures;
    }
    _s.pushRequest(route, request);
}

void TimelinePresetsState::clone(int presetId) {
    const auto p = preset(presetId);
    if (!p) return;
    auto copy = p->cleanCopy();
    // Only the copy is renamed; cloning "Wash (Copy)" gives "Wash (Copy) (Copy)".
    copy->name = p->name + QStringLiteral(" (Copy)");
    _container.read(effectPresetActionsProvider)->upsertPresetFromDomain(*copy);
}

void TimelinePresetsState::remove(int presetId) {
    if (!preset(presetId)) return;
    // If this empties the category so that it disappears, onCategories() moves the selection.
    _container.read(effectPresetActionsProvider)->deletePreset(presetId);
}

FramePtr TimelinePresetsState::payload(int presetId) const {
    const auto p = preset(presetId);
    if (!p) return nullptr;
    // Only a stored show has a default scene length of its own.
    const ShowPtr s = _editor ? _editor->show() : nullptr;
    // Asks _editor and not _show, so with a show id of 0 the length is 1000 even if the callback
    // returns a show.
    return buildTimelineFrameFromPreset(*p, s ? s->defaultFrameTime : 1000);
}

} // namespace kl
