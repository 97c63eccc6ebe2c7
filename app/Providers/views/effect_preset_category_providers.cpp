/*
 * Turns the stored effect presets into categories, the most recently selected category first. Each
 * change of the preset stream starts a build, which loads the effects the presets reach, hydrates
 * and groups the presets, and then emits changed(). The time a category was last selected lives in
 * the preferences: selectCategory() writes it and the next build reads it back for sorting. Builds
 * can overlap because the effect read is asynchronous, so a generation counter lets only the
 * newest one store its outcome.
 */
#include "Providers/views/effect_preset_category_providers.h"

#include "Controllers/Helpers/clock.h"
#include "Controllers/Helpers/logs.h"
#include "Controllers/Helpers/preferences.h"
#include "Controllers/Helpers/show_hydration_helpers.h"
#include "Models/Data/flat/effect_preset_snapshot.h"
#include "Models/Data/flat/effect_snapshot.h"
#include "Providers/repos/database_provider.h"
#include "Providers/repos/repo_providers.h"
#include "Providers/snapshots/effect_preset_snapshot_provider.h"

#include <algorithm>

namespace kl {

namespace {
const QString kLog = QStringLiteral("PresetCategories");
const QString kUnassigned = QStringLiteral("Unassigned");
using PresetList = SnapshotStream<std::vector<EffectPresetSnapshot>>;

// The plain key wins when both exist, and selectCategory() writes only that one, so the
// hexadecimal key counts until the category is next selected. For the name "AB" the fallback key
// ends in "4142". A category with neither key gets 0 and sorts behind those that have been
// selected.
std::int64_t storedLastUse(const QString& name) {
    const QVariant stored = preferences().value(presetCategoryLastSelectedKey(name));
    if (stored.isValid()) return stored.toLongLong();
    // Earlier versions kept the last use under the name's UTF-8 bytes in hexadecimal.
    return preferences()
        .value(QStringLiteral("timeline-cat-last-selected-") +
                   QString::fromLatin1(name.toUtf8().toHex()),
               0)
        .toLongLong();
}
} // namespace

// Reading and writing both build their key here, so a change to the prefix would lose the stored
// order of the categories.
QString presetCategoryLastSelectedKey(const QString& categoryName) {
    return QStringLiteral("timeline-cat-last-selected-") + categoryName;
}

std::vector<PresetCategoryPtr>
buildPresetCategories(const std::vector<EffectPresetSnapshot>& presets,
                      const std::vector<EffectSnapshot>& effects,
                      const std::function<std::int64_t(const QString&)>& lastSelected) {
    const EffectIndex index(effects);
    std::vector<std::shared_ptr<TimelinePresetCategory>> groups;
    int made = 0;
    for (const auto& p : presets) {
        const EffectSnapshot* e = index.byId(int(p.effectLocalId));
        if (!e) {
            Logs::warn.print(QStringLiteral("Skipping preset \"%1\" (localId=%2): effect with "
                                            "localId=%3 not found in DriftEffects")
                                 .arg(p.name)
                                 .arg(p.localId)
                                 .arg(p.effectLocalId),
                             {.name = kLog});
            // A preset without its effect is left out, and a category whose presets are all
            // skipped is not created.
            continue;
        }
        auto preset = std::make_shared<EffectPreset>(
            int(p.localId), p.name, p.category.value_or(QString()),
            hydrateEffectFromSnapshots(*e, index), p.createdById.value_or(QString()), p.duration,
            QString(), int(p.localId));
        // A preset without an update time gets the time of this build, so its value differs from
        // one build to the next.
        preset->updatedOn = p.updatedOn.value_or(DateTime::nowUtc());
        ++made;
        // A preset stored under the literal name "Unassigned" shares the group of those with a
        // missing or empty category.
        const QString key = preset->category.isEmpty() ? kUnassigned : preset->category;
        auto it = std::find_if(groups.begin(), groups.end(),
                               [&](const auto& g) { return g->name == key; });
        if (it == groups.end()) {
            auto g = std::make_shared<TimelinePresetCategory>();
            g->name = key;
            groups.push_back(g);
            // push_back may reallocate the vector, so the iterator is taken again before it is
            // used below.
            it = groups.end() - 1;
        }
        (*it)->presets.push_back(std::move(preset));
    }
    for (auto& g : groups) {
        g->lastSelected = lastSelected ? lastSelected(g->name) : 0;
        // Code-unit order, case-sensitive; equal names keep their stored order.
        std::stable_sort(g->presets.begin(), g->presets.end(),
                         [](const EffectPresetPtr& a, const EffectPresetPtr& b) {
                             // Capitals come before small letters: "Zoom" sorts ahead of "alpha".
                             return QString::compare(a->name, b->name, Qt::CaseSensitive) < 0;
                         });
    }
    // Times 0, 900 and 500 end up as 900, 500, 0. Ties, such as several categories never selected,
    // stay in the order in which their first preset appeared.
    std::stable_sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) {
        return a->lastSelected > b->lastSelected;
    });
    Logs::info.print(QStringLiteral("EffectPresetCategoryList: %1/%2 presets hydrated, %3 "
                                    "categories built")
                         .arg(made)
                         .arg(presets.size())
                         .arg(groups.size()),
                     {.name = kLog});
    return {groups.begin(), groups.end()};
}

EffectPresetCategoryListNotifier::EffectPresetCategoryListNotifier(
    ProviderContainer& container, std::shared_ptr<SnapshotStreamNotifier> presets, QObject* parent)
    : QObject(parent), _container(container), _presets(std::move(presets)),
      _effects(container.read(effectRepoProvider)) {
    connect(_presets.get(), &SnapshotStreamNotifier::changed, this,
            &EffectPresetCategoryListNotifier::build);
    // The stream may already hold data or an error, for which no further signal need come, so the
    // first build does not wait for one.
    build();
}

EffectPresetCategoryListNotifier::~EffectPresetCategoryListNotifier() = default;

// The match is exact and case-sensitive; the result is null for an unknown name and also before
// the first build has finished.
PresetCategoryPtr EffectPresetCategoryListNotifier::find(const QString& name) const {
    for (const auto& c : _categories)
        if (c->name == name) return c;
    return nullptr;
}

void EffectPresetCategoryListNotifier::build() {
    // Counted up before any early return, so a stream error also makes reads still under way
    // obsolete.
    const int generation = ++_generation;
    if (_presets->hasError()) {
        _loading = false;
        // The categories of the last successful build stay in place beside the error.
        _error = _presets->errorText();
        emit changed();
        return;
    }
    if (!_presets->hasData()) return;
    const auto& v = static_cast<const PresetList*>(_presets.get())->value();
    // Copied because the stream's value may change before the effects arrive; the callback must
    // group the same presets whose effects were requested. A null value counts as an empty list.
    const std::vector<EffectPresetSnapshot> presets = v ? *v : std::vector<EffectPresetSnapshot>{};
    Logs::info.print(
        QStringLiteral("EffectPresetCategoryList: %1 preset snapshots from DB").arg(presets.size()),
        {.name = kLog});
    // Only the presets' effects and what they reach (their steps and fades): a long show's
    // thousands of scene effects are none of the strip's business.
    std::vector<std::int64_t> roots;
    roots.reserve(presets.size());
    for (const auto& p : presets)
        roots.push_back(p.effectLocalId);
    _guard.on(_effects->getReachableFrom(std::move(roots)))
        .then([this, generation, presets](const std::vector<EffectSnapshot>& all) {
            if (generation != _generation) return; // a newer build is on its way
            _categories = buildPresetCategories(presets, all, storedLastUse);
            _loading = false;
            _hasData = true;
            _error.clear();
            emit changed();
        })
        .onFailed([this, generation](const std::exception& e) {
            if (generation != _generation) return;
            _loading = false;
            _error = QString::fromUtf8(e.what());
            Logs::error.print(QStringLiteral("Preset categories could not be read"),
                              {.error = _error, .name = kLog});
            emit changed();
        });
}

QFuture<void> EffectPresetCategoryListNotifier::selectCategory(const QString& name) {
    auto& p = preferences();
    p.setValue(presetCategoryLastSelectedKey(name),
               QVariant::fromValue<qint64>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                               clock().now().time_since_epoch())
                                               .count()));
    // The new time has to be stored before build(), whose sort reads it back from the preferences.
    p.sync();
    build();
    // Ready at once, although the build may still be reading effects; the new order is in place
    // only when changed() is emitted.
    return QtFuture::makeReadyFuture();
}

Provider<EffectPresetCategoryListNotifier> effectPresetCategoryListProvider{
    "effectPresetCategoryListProvider",
    [](Ref& ref) {
        ref.read(databaseProvider);
        auto watch = std::make_shared<Watch<SnapshotStream<std::vector<EffectPresetSnapshot>>>>(
            ref.container().watch(effectPresetSnapshotStreamProvider));
        // The dispose callback shares ownership of the watch, which keeps it alive after this
        // function returns and releases it when the provider is disposed.
        ref.onDispose([watch] { watch->reset(); });
        return std::make_shared<EffectPresetCategoryListNotifier>(ref.container(), watch->shared());
    },
    /*autoDispose=*/true};

} // namespace kl
