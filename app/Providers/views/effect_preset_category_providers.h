#pragma once
// The user's stored presets grouped by category for the presets strip and the category page:
// one TimelinePresetCategory per category text (presets without one go under "Unassigned"),
// its presets sorted by name, the categories ordered by when the user last chose them.
//
//   kl::Watch<kl::EffectPresetCategoryListNotifier> cats =
//       container.watch(kl::effectPresetCategoryListProvider);
//   for (const auto& c : cats->categories()) ...;   // empty while loading or after an error
//   cats->selectCategory("Color");                  // recorded, then the list is built again
//
// The list is built again whenever the stored presets change (the effects are read once per
// build). Every build makes new category objects: compare categories by name.
//
// The time of last use is kept in the preference store, one key per category. The key holds
// the category's name as hexadecimal UTF-8, so that a "/" or "\" in a name (group separators
// of the settings file) and names that differ only by case (one key on a case-insensitive
// store) can never share a key.
//
// Auto-disposed with its last watch. UI thread only.

#include "Controllers/Helpers/future_guard.h"
#include "Models/Data/effect_preset.h"
#include "Providers/core/state_container.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace kl {

class EffectRepository;

class SnapshotStreamNotifier;
struct EffectPresetSnapshot;
struct EffectSnapshot;

struct TimelinePresetCategory {
    QString name;
    std::vector<EffectPresetPtr> presets;
    std::int64_t lastSelected = 0; // ms since the epoch (UTC); 0: never chosen
};
using PresetCategoryPtr = std::shared_ptr<const TimelinePresetCategory>;

// The preference key of a category's last use.
QString presetCategoryLastSelectedKey(const QString& categoryName);

// The categories of these presets, in the order of their first preset in `presets`, then by
// last use (most recent first, ties keep that order); `lastSelected` reads a category's last
// use. Presets whose effect is not among `effects` are left out (and logged).
std::vector<PresetCategoryPtr>
buildPresetCategories(const std::vector<EffectPresetSnapshot>& presets,
                      const std::vector<EffectSnapshot>& effects,
                      const std::function<std::int64_t(const QString&)>& lastSelected);

class EffectPresetCategoryListNotifier : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool hasError READ hasError NOTIFY changed)
public:
    EffectPresetCategoryListNotifier(ProviderContainer& container,
                                     std::shared_ptr<SnapshotStreamNotifier> presets,
                                     QObject* parent = nullptr);
    ~EffectPresetCategoryListNotifier() override;

    bool loading() const { return _loading; }
    bool hasError() const { return !_error.isEmpty(); }
    QString error() const { return _error; }
    bool hasData() const { return _hasData; }
    const std::vector<PresetCategoryPtr>& categories() const { return _categories; }
    // The category of that name in the current list, or null.
    PresetCategoryPtr find(const QString& name) const;

    // Records now as the category's last use, then builds the list again.
    QFuture<void> selectCategory(const QString& name);

signals:
    void changed();

private:
    void build();

    ProviderContainer& _container;
    std::shared_ptr<SnapshotStreamNotifier> _presets;
    // Read once: a stream may announce a change while the container is being torn down.
    std::shared_ptr<EffectRepository> _effects;
    std::vector<PresetCategoryPtr> _categories;
    bool _loading = true;
    bool _hasData = false;
    QString _error;
    int _generation = 0;
    FutureGuard _guard;
};

extern Provider<EffectPresetCategoryListNotifier> effectPresetCategoryListProvider;

} // namespace kl
