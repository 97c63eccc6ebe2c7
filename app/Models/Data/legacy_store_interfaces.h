#pragma once
// What the online writes of patches and effect presets need of the legacy data layer: its
// key-value box cache (the records below, by key) and its own online operations. The legacy
// store implements these; tests use fakes.

#include "Models/Data/effect_preset.h"
#include "Models/Data/fixture.h"
#include "Models/Data/fixture_group.h"

#include <QFuture>
#include <QString>
#include <optional>
#include <vector>

namespace kl {

struct CachedFixture {
    QString key;
    int serverId = 0;
    std::optional<int> patchId;
    std::optional<int> parentFixtureId;
};

struct CachedFixtureGroup {
    QString key;
    int serverId = 0;
    std::optional<int> patchId;
};

struct CachedPatch {
    QString key;
    int serverId = 0;
    std::optional<int> localId;
    QString name;
    std::vector<CachedFixture> fixtures;
    std::vector<CachedFixtureGroup> fixtureGroups;
};

struct CachedEffectPreset {
    QString key;
    int serverId = 0;
    std::optional<int> localId;
};

// The boxes whose records point at a patch.
enum class PatchLinkedBox { shows, effectsPanels, fixtureGroups, fixtures, queuePlaybackPanels };

struct PatchLinkedRecord {
    QString key;
    std::optional<int> patchId;
};

class LegacyCache {
public:
    virtual ~LegacyCache() = default;

    // The box of patches, in stored order.
    virtual std::vector<CachedPatch> patches() const = 0;
    // Writes the cached patch's ids back under its key.
    virtual void savePatchIds(const QString& key, std::optional<int> localId, int serverId) = 0;
    // The cache's conversions into domain objects.
    virtual Patch toPatch(const CachedPatch& patch) const = 0;
    virtual Fixture toFixture(const CachedFixture& fixture) const = 0;
    virtual FixtureGroup toFixtureGroup(const CachedFixtureGroup& group) const = 0;

    // The records of a box that point at a patch, in stored order; setPatchId writes one back.
    virtual std::vector<PatchLinkedRecord> patchLinkedRecords(PatchLinkedBox box) const = 0;
    virtual void setPatchId(PatchLinkedBox box, const QString& key, int patchId) = 0;

    virtual std::vector<CachedEffectPreset> effectPresets() const = 0;
    virtual EffectPresetPtr toEffectPreset(const CachedEffectPreset& preset) const = 0;
    // Writes a preset with its effect; fails when the preset has no local id.
    virtual QFuture<void> writeEffectPreset(const EffectPreset& preset) = 0;
};

// The legacy store's own online operations (fixtures, groups, presets).
class LegacyOnlineOperations {
public:
    virtual ~LegacyOnlineOperations() = default;
    virtual QFuture<void> createFixtureOnline(const Fixture& fixture,
                                              std::optional<int> parentFixtureId) = 0;
    virtual QFuture<bool> saveFixtureOnline(int fixtureId) = 0;
    virtual QFuture<void> createFixtureGroupOnline(const FixtureGroup& group) = 0;
    virtual QFuture<void> updateFixtureGroupOnline(const FixtureGroup& group) = 0;
    // None when the server has no such preset.
    virtual QFuture<EffectPresetPtr> getEffectPresetByIdOnline(int presetId) = 0;
    virtual QFuture<EffectPresetPtr> createEffectPresetOnline(const EffectPreset& preset) = 0;
    // The error of the operation, or none on success.
    virtual QFuture<std::optional<QString>> deleteEffectPresetOnline(int presetId) = 0;
};

} // namespace kl
