/*
 * Backs the category page in both its modes, told apart by which of the two request types the
 * constructor's casts recognise. Category data flows from the watched list through takeCategories
 * and the search filter into rows, and each setter that alters a value emits the one shared
 * signal, changed. Choosing a category either answers the request and closes the page or, in save
 * mode, only fills the form. Saving runs validate, builds the preset through the request's
 * callback, stores a copy asynchronously, and answers and closes only once the store succeeds.
 */
#include "Pages/Show/Timeline/timeline_building_blocks_category_list.h"

#include "Models/Data/flat/effect_preset_snapshot.h"
#include "Pages/Show/Timeline/timeline_building_blocks.h"
#include "Pages/Show/editor_requests.h"
#include "Providers/actions/show_action_providers.h"

#include <QTimer>
#include <cmath>

namespace kl {

TimelinePresetsCategoryListState::TimelinePresetsCategoryListState(ProviderContainer& container,
                                                                   QObject* request,
                                                                   std::function<void()> close,
                                                                   QObject* parent)
    : QObject(parent), _container(container), _create(qobject_cast<PresetCreateRequest*>(request)),
      _select(qobject_cast<PresetCategoryRequest*>(request)), _close(std::move(close)),
      _list(container.watch(effectPresetCategoryListProvider)) {
    // As a child object the request lives no longer than this state. Both casts give null for a
    // type they don't match, so at most one of _create and _select is set.
    if (request) request->setParent(this);
    if (_create) {
        _presetName = _create->nameText;
        _frameTime = _create->holdTimeText;
        // After the first frame: the colour editor's presets go to "Color" by default.
        QTimer::singleShot(0, this, [this] {
            if (_create && _create->defaultName.toLower().contains(QLatin1String("color")))
                setCategoryName(QStringLiteral("Color"));
        });
    }
    connect(_list.get(), &EffectPresetCategoryListNotifier::changed, this,
            &TimelinePresetsCategoryListState::takeCategories);
    // The connection only reports later changes, so categories that are already loaded must be
    // taken by hand.
    takeCategories();
}

TimelinePresetsCategoryListState::~TimelinePresetsCategoryListState() = default;

// A change that keeps the number of categories does not reach an open page.
void TimelinePresetsCategoryListState::takeCategories() {
    if (!_list->hasData()) {
        // Loading, or failed: the list stays as it is, and a failure before the first read
        // takes the spinner's place.
        if (!_loaded) emit changed();
        return;
    }
    const auto& data = _list->categories();
    // Read before _loaded is set: the first read has to go through even when it is empty, or no
    // signal would tell the page to drop its spinner.
    const bool first = !_loaded;
    _loaded = true;
    if (!first && !_categories.empty() && _categories.size() == data.size()) return;
    _categories = data;
    _filtered = _search.isEmpty() ? _categories : search(_categories, _search);
    emit changed();
}

std::vector<PresetCategoryPtr>
TimelinePresetsCategoryListState::search(const std::vector<PresetCategoryPtr>& all,
                                         const QString& text) {
    if (text.isEmpty()) return all;
    const QString needle = text.toLower();
    std::vector<PresetCategoryPtr> out;
    for (const auto& c : all) {
        bool hit = c->name.toLower().contains(needle);
        // Runs only when the category's own name missed, and stops at the first matching preset.
        // The category is returned whole: "blue" found in one of 12 presets still gives a row
        // reading "12 presets".
        for (std::size_t i = 0; !hit && i < c->presets.size(); ++i)
            hit = c->presets[i]->name.toLower().contains(needle);
        if (hit) out.push_back(c);
    }
    return out;
}

bool TimelinePresetsCategoryListState::showProgress() const {
    return !_loaded && !_list->hasError();
}

QString TimelinePresetsCategoryListState::emptyText() const {
    if (!_loaded && _list->hasError())
        return QStringLiteral("Could not load the presets.\n") + _list->error();
    // Tests the full list, not the filtered one, to tell having no categories from a search
    // without a match.
    if (_categories.empty()) return QStringLiteral("No presets yet");
    return QStringLiteral("No presets match \"") + _search + QStringLiteral("\"");
}

QVariantList TimelinePresetsCategoryListState::rows() const {
    QVariantList out;
    for (const auto& c : _filtered)
        out << QVariantMap{
            {"name", c->name},
            {"subtitle", QString::number(c->presets.size()) + QStringLiteral(" presets")}};
    return out;
}

void TimelinePresetsCategoryListState::setSearchText(const QString& text) {
    if (text == _search) return;
    _search = text;
    // Filters the full list again rather than the last result, so shortening the text brings rows
    // back.
    _filtered = search(_categories, _search);
    emit changed();
}

void TimelinePresetsCategoryListState::setPresetName(const QString& t) {
    if (t == _presetName) return;
    _presetName = t;
    emit changed();
}

void TimelinePresetsCategoryListState::setFrameTime(const QString& t) {
    if (t == _frameTime) return;
    _frameTime = t;
    emit changed();
}

void TimelinePresetsCategoryListState::setCategoryName(const QString& t) {
    if (t == _category) return;
    _category = t;
    emit changed();
}

void TimelinePresetsCategoryListState::setSetFrameTimeOn(bool on) {
    if (on == _setFrameTime) return;
    _setFrameTime = on;
    emit changed();
}

void TimelinePresetsCategoryListState::selectCategory(const QString& name) {
    if (saveMode()) {
        setCategoryName(name);
        return;
    }
    _list->selectCategory(name);
    // Answer before closing: a request destroyed without an answer reports that nothing was
    // chosen.
    if (_select) _select->finish(name);
    if (_close) _close();
}

void TimelinePresetsCategoryListState::cancel() {
    if (_create) _create->finish(std::nullopt);
    if (_select) _select->finish(std::nullopt);
    if (_close) _close();
}

// Checks both fields before returning, so both errors can show at once. A name is a duplicate only
// within the same category and with the same case: "Sunset" in "Color" blocks neither "sunset"
// there nor "Sunset" in "Fades". An empty name skips that search.
bool TimelinePresetsCategoryListState::validate() {
    _nameError.clear();
    _categoryError.clear();
    if (_presetName.isEmpty()) {
        _nameError = QStringLiteral("Please enter a preset name");
    } else {
        for (const auto& c : _categories)
            if (c->name == _category)
                for (const auto& p : c->presets)
                    if (p->name == _presetName)
                        _nameError = _category + QStringLiteral(" already has a preset named ") +
                                     _presetName;
    }
    if (_category.isEmpty()) _categoryError = QStringLiteral("Please enter a category name");
    emit changed();
    return _nameError.isEmpty() && _categoryError.isEmpty();
}

void TimelinePresetsCategoryListState::save() {
    if (!_create || _saving || !validate()) return;
    int durationMs = 0;
    if (_setFrameTime) {
        bool ok = false;
        const double seconds = _frameTime.toDouble(&ok);
        if (!ok || !std::isfinite(seconds)) return; // nothing is stored
        // Fractions of a millisecond are dropped: "1.2345" gives 1234. The text is parsed with a
        // decimal point whatever the locale, so "1,5" ends the save above. With the switch off the
        // duration passed is 0.
        durationMs = int(std::trunc(seconds * 1000));
    }
    if (!_create->createPreset) return;
    const EffectPresetPtr built = _create->createPreset(_category, _presetName, durationMs);
    if (!built) return;
    // Set only once a preset exists, so the early returns above leave the form usable; from here
    // it blocks a second save until the store answers.
    _saving = true;
    emit changed();
    const auto copy = built->cleanCopy();
    _guard
        .on(_container.read(effectPresetActionsProvider)
                ->upsertPresetFromDomain(*copy, _create->sourceFrameId))
        .then([this, built](const EffectPresetSnapshot& stored) {
            _saving = false;
            emit changed();
            // The copy was what got stored, so the built preset needs the stored id before it is
            // handed over as the answer.
            built->id = int(stored.localId);
            if (_create) _create->finish(built);
            if (_close) _close();
        })
        .onFailed([this](const std::exception&) {
            // The actions holder keeps the error; the page stays open for another try.
            _saving = false;
            emit changed();
        });
}

} // namespace kl
