#pragma once
// The legacy data layer's online side for fixtures and fixture groups: the record conversions
// out of the older boxes (toFixture, toProfile, toFixtureGroup, toPatch), the GraphQL
// operations (FixtureQueryController, FixtureGroupQueryController), and the save and delete
// paths that push one legacy record to the cloud and write the server's ids back into the
// boxes (FixtureCacheController). The offline replay (legacy_replay.h) drives them.
//
// Matching: the record for an id is the first record, in key order, whose id or local id
// equals it; 0 matches nothing, since 0 is what an unset id reads as.
//
// A create that the server refuses, or that answers no id, fails: nothing is written back
// then, so no record takes id 0, and the replay stops instead of dropping the edit.
//
// UI thread only; the boxes must be open for writing (CacheBoxStore::Mode::readWrite).
//
//   LegacyOnline online{store, *databaseController};
//   FixtureCacheController::saveFixtureGroupOnline(online, 401).then(...);

#include "Controllers/Database/legacy/box_store.h"
#include "Models/Data/common/graphql_request.h"
#include "Models/Data/fixture.h"
#include "Models/Data/fixture_group.h"
#include "Models/Data/legacy_store_interfaces.h"

#include <QFuture>
#include <functional>
#include <optional>

namespace kl {

// What the online paths work on: the open boxes and the client's holder.
struct LegacyOnline {
    CacheBoxStore& store;
    const GraphqlClientHolder& db;
    // The server id of a brand known by that name, if any (the local database's brands, then
    // the older "brands" box). Unset: only the box is asked.
    std::function<std::optional<std::int64_t>(const QString& name)> brandServerId;
};

namespace legacy {

// The key of the first record of `box` (of `type`) whose id or local id is `id`.
std::optional<BoxKey> findRecord(const CacheBox& box, int type, std::optional<qint64> id);

FixtureProfile toProfile(const BoxValue& record);
// `depth` guards a parent chain that loops back on itself.
Fixture toFixture(const CacheBoxStore& store, const BoxValue& record, int depth = 0);
FixtureGroup toFixtureGroup(const CacheBoxStore& store, const BoxValue& record);
Patch toPatch(const CacheBoxStore& store, const BoxValue& record);

// The builders of the fixture side. Normal mode: the entity's id finds its record (or a new
// one is made), which takes the entity's content. Re-key mode: the entity was just created on
// the server; its local id finds the record, which takes the server id (a fixture's record is
// found by the fixture's id in both modes). Children are written first, with the same mode.
BoxValue fromProfile(CacheBoxStore& store, const FixtureProfile& profile, bool rekey);
// A fixture made from a parent stores no profile list of its own; its parent's record is
// never written here.
BoxValue fromFixture(CacheBoxStore& store, const Fixture& fixture, bool rekey);
BoxValue fromFixtureGroup(CacheBoxStore& store, const FixtureGroup& group, bool rekey);
// fromProfile in re-key mode.
BoxValue rekeyProfile(CacheBoxStore& store, const FixtureProfile& profile);

// A stored value as JSON (channel maps, queue effects) and back: maps with text keys, lists of
// tagged values.
Json boxValueToJson(const BoxValue& value);
BoxValue boxValueFromJson(const Json& json);

} // namespace legacy

struct FixtureQueryController {
    // Nothing when there is no client, the server has no such fixture, or the answer is empty.
    static QFuture<std::optional<Fixture>> getFixtureByIdOnline(const GraphqlClientHolder& db,
                                                                int fixtureId);
    // Fail with "exception inside of ..." when the server answers an error.
    static QFuture<Fixture> createParentFixtureOnline(const GraphqlClientHolder& db,
                                                      const Fixture& fixture);
    static QFuture<Fixture> createChildFixtureOnline(const GraphqlClientHolder& db,
                                                     const Fixture& fixture);
    static QFuture<Fixture> updateChildFixtureOnline(const GraphqlClientHolder& db,
                                                     const Fixture& fixture);
    // The brand is sent by its server id: a known one, else the one the server makes for the
    // name. Without a server id nothing is sent and the error says why.
    static QFuture<std::optional<QString>> updateParentFixtureOnline(const LegacyOnline& online,
                                                                     const Fixture& fixture);
    static QFuture<std::optional<QString>>
    deprecateParentFixtureOnline(const GraphqlClientHolder& db, int fixtureId);
    static QFuture<std::optional<QString>> deleteFixtureOnline(const GraphqlClientHolder& db,
                                                               int fixtureId);
};

struct FixtureGroupQueryController {
    static QFuture<FixtureGroup> createFixtureGroupOnline(const GraphqlClientHolder& db,
                                                          const FixtureGroup& group);
    static QFuture<std::optional<QString>> updateFixtureGroupOnline(const GraphqlClientHolder& db,
                                                                    const FixtureGroup& group);
    static QFuture<std::optional<FixtureGroup>>
    getFixtureGroupByIdOnline(const GraphqlClientHolder& db, int groupId);
    static QFuture<std::optional<QString>> deleteFixtureGroupOnline(const GraphqlClientHolder& db,
                                                                    int groupId);
};

struct FixtureCacheController {
    // True when the record went up (or there is nothing to send); fails with the error of the
    // step that failed.
    static QFuture<bool> saveFixtureOnline(const LegacyOnline& online, int fixtureId);
    static QFuture<void> createFixtureOnline(const LegacyOnline& online, const Fixture& fixture,
                                             std::optional<int> parentId);
    // Moves the fixture's record, its active profile's record and every record that points at
    // it by id from the old id to the new fixture's ids.
    static void replaceFixtureInCache(const LegacyOnline& online, const Fixture& oldFixture,
                                      const Fixture& newFixture, std::optional<int> profileKey,
                                      std::optional<int> oldId);
    static QFuture<bool> deleteFixtureOnline(const LegacyOnline& online, int fixtureId);

    static QFuture<bool> saveFixtureGroupOnline(const LegacyOnline& online, int groupId);
    static QFuture<void> createFixtureGroupOnline(const LegacyOnline& online,
                                                  const FixtureGroup& group);
    static void replaceFixtureGroupInCache(const LegacyOnline& online, int oldId,
                                           const FixtureGroup& newGroup);
    static QFuture<bool> deleteFixtureGroupOnline(const LegacyOnline& online, int groupId);
};

} // namespace kl

namespace kl {

// The older boxes as the domain model's patch upload sees them (legacy_store_interfaces.h),
// so a pending patch edit goes up through PatchCacheController::savePatchOnline, and a
// pending preset edit through EffectPresetCacheController::saveEffectPresetOnline.
class BoxLegacyCache final : public LegacyCache, public LegacyOnlineOperations {
public:
    explicit BoxLegacyCache(LegacyOnline online) : _online(std::move(online)) {}

    std::vector<CachedPatch> patches() const override;
    void savePatchIds(const QString& key, std::optional<int> localId, int serverId) override;
    Patch toPatch(const CachedPatch& patch) const override;
    Fixture toFixture(const CachedFixture& fixture) const override;
    FixtureGroup toFixtureGroup(const CachedFixtureGroup& group) const override;
    std::vector<PatchLinkedRecord> patchLinkedRecords(PatchLinkedBox box) const override;
    void setPatchId(PatchLinkedBox box, const QString& key, int patchId) override;
    std::vector<CachedEffectPreset> effectPresets() const override;
    EffectPresetPtr toEffectPreset(const CachedEffectPreset& preset) const override;
    QFuture<void> writeEffectPreset(const EffectPreset& preset) override;

    QFuture<void> createFixtureOnline(const Fixture& fixture,
                                      std::optional<int> parentFixtureId) override;
    QFuture<bool> saveFixtureOnline(int fixtureId) override;
    QFuture<void> createFixtureGroupOnline(const FixtureGroup& group) override;
    QFuture<void> updateFixtureGroupOnline(const FixtureGroup& group) override;
    QFuture<EffectPresetPtr> getEffectPresetByIdOnline(int presetId) override;
    QFuture<EffectPresetPtr> createEffectPresetOnline(const EffectPreset& preset) override;
    QFuture<std::optional<QString>> deleteEffectPresetOnline(int presetId) override;

private:
    LegacyOnline _online;
};

} // namespace kl

namespace kl {

// The delete paths of the other kinds: each sends its entity's delete and reports true when
// the server reported no error. They do not touch the legacy records. Ids always travel as
// variables.
struct LegacyDeletes {
    static QFuture<bool> deleteShowOnline(const GraphqlClientHolder& db, int showId);
    static QFuture<bool> deleteRowOnline(const GraphqlClientHolder& db, int rowId);
    static QFuture<bool> deleteFrameOnline(const GraphqlClientHolder& db, int frameId);
    static QFuture<bool> deleteEffectsPanelOnline(const GraphqlClientHolder& db, int panelId);
    static QFuture<bool> deleteEffectsPanelItemOnline(const GraphqlClientHolder& db, int itemId);
    static QFuture<bool> deleteQueuePlaybackPanelOnline(const GraphqlClientHolder& db, int panelId);
    static QFuture<bool> deleteQueuePlaybackPanelItemOnline(const GraphqlClientHolder& db,
                                                            int itemId);
    static QFuture<std::optional<QString>> deleteEffectPresetOnline(const GraphqlClientHolder& db,
                                                                    int presetId);
    static QFuture<bool> deletePlaybackFileOnline(const GraphqlClientHolder& db, int fileId);
};

} // namespace kl
