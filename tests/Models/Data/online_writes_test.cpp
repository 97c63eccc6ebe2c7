/*
 * Runs the online save, create and delete paths for patches, fixture profiles and effect presets
 * against in-memory fakes. The controllers reach FakeClient through a Holder, read and write
 * FakeCache, and hand fixture, group and preset work to FakeLegacy. The fakes answer with futures
 * that are already finished and record what they were asked. A test first sets the canned replies
 * and cached rows, then runs one operation and compares the recorded requests, call texts and
 * cached ids.
 */
#include "Models/Data/kl_exception.h"
#include "Models/Data/model_show_fixtures.h"
#include "Models/Data/online_writes.h"

#include <QPromise>
#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace kl;

namespace {

Json doc(const char* text) {
    return Json::parse(text);
}

template <class T> QFuture<T> readyOf(T v) {
    return QtFuture::makeReadyFuture<T>(std::move(v));
}

// A GraphQL client that records every request and answers by the document's first root field.
struct FakeClient : GraphqlClient {
    std::vector<GraphqlRequest> requests;
    std::map<std::string, GraphqlResponse> answers; // root field -> reply
    QFuture<GraphqlResponse> execute(const GraphqlRequest& r) override {
        requests.push_back(r);
        // Keys are tried in map order and match as a substring up to the opening parenthesis. The
        // key patches_by_pk would thus also match delete_patches_by_pk(, but the delete key sorts
        // earlier and is tried first when both are set.
        for (const auto& [field, reply] : answers)
            if (r.document.contains(QString::fromStdString(field) + "(")) return readyOf(reply);
        // A request with no canned reply gets null data and no error text. Several tests depend on
        // this to play a server that has no such row or that created nothing.
        return readyOf(GraphqlResponse{.data = Json(nullptr)});
    }
    std::vector<QString> operations() const {
        std::vector<QString> out;
        // The second word of the document is cut at its parenthesis: "mutation
        // CreateNewPatch($patch_name: String!)" becomes "CreateNewPatch".
        for (const auto& r : requests)
            out.push_back(r.document.section(' ', 1, 1).section('(', 0, 0));
        return out;
    }
};

// A Holder whose client was not set returns null, which the controllers report as being offline.
struct Holder : GraphqlClientHolder {
    std::shared_ptr<GraphqlClient> client;
    std::shared_ptr<GraphqlClient> graphqlClient() const override { return client; }
};

// Stands in for the local store with plain containers that a test fills directly. Conversions look
// up prepared objects by key or server id, so those must be registered before a save runs.
struct FakeCache : LegacyCache {
    std::vector<CachedPatch> patchBox;
    std::map<PatchLinkedBox, std::vector<PatchLinkedRecord>> linked;
    std::vector<CachedEffectPreset> presetBox;
    std::map<int, EffectPresetPtr> presetsByServerId;
    std::vector<EffectPresetPtr> writtenPresets;
    // Holds the arguments of savePatchIds in call order: patch key, local id, server id.
    std::vector<std::tuple<QString, std::optional<int>, int>> savedIds;
    std::map<QString, FixturePtr> fixtures;

    std::vector<CachedPatch> patches() const override { return patchBox; }
    void savePatchIds(const QString& key, std::optional<int> localId, int serverId) override {
        // The call is both recorded and applied, so a later read of patchBox sees the new ids.
        savedIds.emplace_back(key, localId, serverId);
        for (auto& p : patchBox)
            if (p.key == key) {
                p.localId = localId;
                p.serverId = serverId;
            }
    }
    Patch toPatch(const CachedPatch& p) const override {
        std::vector<FixturePtr> fx;
        for (const auto& f : p.fixtures)
            fx.push_back(std::make_shared<Fixture>(toFixture(f)));
        std::vector<FixtureGroup> groups;
        for (const auto& g : p.fixtureGroups)
            groups.push_back(toFixtureGroup(g));
        return Patch(p.name, fx, p.serverId, {.fixtureGroups = groups});
    }
    Fixture toFixture(const CachedFixture& f) const override {
        // Works on a copy, so setting the patch id leaves the registered fixture unchanged. An
        // unregistered key makes at() throw std::out_of_range.
        Fixture out = *fixtures.at(f.key);
        out.patchId = f.patchId;
        return out;
    }
    FixtureGroup toFixtureGroup(const CachedFixtureGroup& g) const override {
        // The name is built from the key, so "g1" becomes "Gg1". That differs from a server group
        // named "Old" and makes the group count as changed.
        return FixtureGroup(g.serverId, "G" + g.key, {}, {}, g.patchId.value_or(0));
    }
    std::vector<PatchLinkedRecord> patchLinkedRecords(PatchLinkedBox box) const override {
        // Uses find because operator[] would insert a missing box, which a const method cannot do.
        auto it = linked.find(box);
        return it == linked.end() ? std::vector<PatchLinkedRecord>{} : it->second;
    }
    void setPatchId(PatchLinkedBox box, const QString& key, int patchId) override {
        for (auto& r : linked[box])
            if (r.key == key) r.patchId = patchId;
    }
    std::vector<CachedEffectPreset> effectPresets() const override { return presetBox; }
    EffectPresetPtr toEffectPreset(const CachedEffectPreset& p) const override {
        // The lookup goes by server id, so a preset not yet on the server is registered under 0.
        return presetsByServerId.at(p.serverId);
    }
    QFuture<void> writeEffectPreset(const EffectPreset& p) override {
        // Stores its own copy, so the test can inspect the preset as it was at the time of the
        // write. The entries of presetBox stay as they are.
        writtenPresets.push_back(std::make_shared<EffectPreset>(p));
        return QtFuture::makeReadyFuture();
    }
};

// Logs each call as a short text, so one vector comparison checks the operations, their arguments
// and their order together.
struct FakeLegacy : LegacyOnlineOperations {
    std::vector<QString> calls;
    EffectPresetPtr serverPreset;
    EffectPresetPtr createdPreset;
    QFuture<void> createFixtureOnline(const Fixture& f, std::optional<int> parent) override {
        // A missing patch or parent id is written as -1, which keeps it apart from the ids used
        // here.
        calls.push_back(QStringLiteral("createFixture %1 patch %2 parent %3")
                            .arg(f.id)
                            .arg(f.patchId.value_or(-1))
                            .arg(parent.value_or(-1)));
        return QtFuture::makeReadyFuture();
    }
    QFuture<bool> saveFixtureOnline(int id) override {
        calls.push_back(QStringLiteral("saveFixture %1").arg(id));
        return readyOf(true);
    }
    QFuture<void> createFixtureGroupOnline(const FixtureGroup& g) override {
        calls.push_back(QStringLiteral("createGroup %1 patch %2").arg(g.id).arg(g.patchId));
        return QtFuture::makeReadyFuture();
    }
    QFuture<void> updateFixtureGroupOnline(const FixtureGroup& g) override {
        calls.push_back(QStringLiteral("updateGroup %1").arg(g.id));
        return QtFuture::makeReadyFuture();
    }
    QFuture<EffectPresetPtr> getEffectPresetByIdOnline(int id) override {
        calls.push_back(QStringLiteral("getPreset %1").arg(id));
        // Stays null until a test sets serverPreset, and null means that the server lacks the
        // preset.
        return readyOf(serverPreset);
    }
    QFuture<EffectPresetPtr> createEffectPresetOnline(const EffectPreset& p) override {
        calls.push_back("createPreset " + p.name);
        return readyOf(createdPreset);
    }
    QFuture<std::optional<QString>> deleteEffectPresetOnline(int id) override {
        calls.push_back(QStringLiteral("deletePreset %1").arg(id));
        // An empty optional carries no error text, which the cache controller turns into true.
        return readyOf(std::optional<QString>());
    }
};

Json patchRow(int id, const char* name) {
    return Json{
        {"id", id}, {"name", name}, {"fixtures", Json::array()}, {"fixture_groups", Json::array()}};
}

struct OnlineWritesTest : ::testing::Test {
    std::shared_ptr<FakeClient> client = std::make_shared<FakeClient>();
    Holder db;
    FakeCache cache;
    FakeLegacy legacy;
    // The test and the holder share one client, so replies set and requests read here are those
    // the controllers use.
    OnlineWritesTest() { db.client = client; }

    // Sets up patch 5 with fixture 101, whose parent is 77, and group 201. Every linked box gets
    // record "a" for patch 5 and record "b" for patch 6, so a test can see that only the first one
    // moves.
    void addOfflinePatch() {
        cache.fixtures["f1"] = kltest::fixture(101, "Par", 1, {"Dimmer"});
        cache.patchBox.push_back(CachedPatch{.key = "p",
                                             .serverId = 5,
                                             .localId = std::nullopt,
                                             .name = "Stage",
                                             .fixtures = {{"f1", 101, 5, 77}},
                                             .fixtureGroups = {{"g1", 201, 5}}});
        for (auto box :
             {PatchLinkedBox::shows, PatchLinkedBox::effectsPanels, PatchLinkedBox::fixtureGroups,
              PatchLinkedBox::fixtures, PatchLinkedBox::queuePlaybackPanels})
            cache.linked[box] = {{"a", 5}, {"b", 6}};
    }
};

} // namespace

TEST_F(OnlineWritesTest, DocumentsTakeValuesAsVariablesOnly) {
    // Placed inside the document, this name would close a string and begin a second mutation. It
    // may therefore appear in the variables alone, where the server reads it as plain data.
    const QString evil = QStringLiteral("x\") { delete_patches(where: {}) { affected_rows } } #");
    const auto create = PatchQueryController::createPatchRequest(evil);
    EXPECT_FALSE(create.document.contains(evil));
    EXPECT_TRUE(create.document.startsWith("mutation CreateNewPatch($patch_name: String!)"));
    EXPECT_EQ(create.variables, (Json{{"patch_name", evil.toStdString()}}));
    EXPECT_EQ(create.operationName, "CreateNewPatch");
    EXPECT_TRUE(create.isMutation);

    const auto get = PatchQueryController::getPatchByIdRequest(42);
    EXPECT_TRUE(get.document.contains("patches_by_pk(id: $patch_id)"));
    EXPECT_FALSE(get.document.contains("42"));
    EXPECT_EQ(get.cachePolicy, GraphqlCachePolicy::noCache);
    EXPECT_EQ(get.variables["patch_id"], 42);
    EXPECT_TRUE(get.document.contains("fixture_groups { name id patch_id fixtures { fixture {"));

    const auto rename = PatchQueryController::updatePatchNameRequest(3, "New");
    // Comparing the dumped text fixes the order of the keys as well as their values.
    EXPECT_EQ(rename.variables.dump(), R"({"patch_id":3,"patch_name":"New"})");
    EXPECT_EQ(PatchQueryController::deletePatchRequest(3).operationName, "DeletePatch");

    const auto profile = FixtureProfile::fromMap(doc(R"({"id": 8, "name": "P", "verified": true,
        "channels": [{"name": "Red"}, {"name": "Green"}, {"name": "Blue"}]})"));
    const auto update = FixtureProfileQueryController::updateFixtureProfileRequest(profile, 12);
    // The keys are collected in the order the object holds them. The expected list is not
    // alphabetical, so the test also pins the order of insertion.
    std::vector<std::string> keys;
    for (auto it = update.variables.begin(); it != update.variables.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "channels", "color_mode", "shared",
                                              "is_template", "fixture_id"}));
    EXPECT_EQ(update.variables["fixture_id"], 12);
    // Without an operation name the key is left out of the JSON body altogether, not sent as an
    // empty string.
    EXPECT_TRUE(update.operationName.isEmpty());
    EXPECT_FALSE(update.toJson().contains("operationName"));
    const auto insert = FixtureProfileQueryController::createFixtureProfileRequest(profile, 12);
    // An insert must not send an id, since the reply brings the new one. The profile has verified
    // set to true so that leaving it out is really tested.
    EXPECT_FALSE(insert.variables.contains("id"));
    EXPECT_FALSE(insert.variables.contains("verified"));
    EXPECT_TRUE(insert.document.contains("insert_fixture_profiles_one(object: {name: $name"));
    EXPECT_EQ(FixtureProfileQueryController::deleteFixtureProfileRequest(8).variables["profile_id"],
              8);
}

TEST_F(OnlineWritesTest, RepliesOfTheQueries) {
    client->answers["patches_by_pk"] = {.data = Json{{"patches_by_pk", patchRow(5, "Stage")}}};
    auto found = PatchQueryController::getPatchByIdOnline(db, 5).result();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->name, "Stage");
    // An empty row object counts as not found, so the result is empty instead of a patch made of
    // defaults.
    client->answers["patches_by_pk"] = {.data = Json{{"patches_by_pk", Json::object()}}};
    EXPECT_FALSE(PatchQueryController::getPatchByIdOnline(db, 5).result());

    // Null data and a null row are told apart. With no data at all the answer is the default
    // "Empty Patch", while data whose insert_patches_one is null throws MapTypeError.
    EXPECT_EQ(PatchQueryController::createPatchOnline(db, "X").result().name, "Empty Patch");
    client->answers["insert_patches_one"] = {.data = Json{{"insert_patches_one", nullptr}}};
    EXPECT_THROW(PatchQueryController::createPatchOnline(db, "X").waitForFinished(), MapTypeError);

    client->answers["delete_patches_by_pk"] = {.data = Json(nullptr), .errorMessage = "denied"};
    // The query controller hands on the error text, and the cache controller reduces it to false.
    // The profile delete below gets null data without an error, and that counts as success.
    EXPECT_EQ(PatchQueryController::deletePatchOnline(db, 5).result(), "denied");
    EXPECT_FALSE(PatchCacheController::deletePatchOnline(db, 5).result());
    EXPECT_TRUE(FixtureProfileCacheController::deleteFixtureProfileOnline(db, 5).result());

    Holder offline;
    // The call itself does not throw when offline. The error travels in the future and appears on
    // waiting, so this line can stand outside the try block.
    auto f = PatchQueryController::getPatchByIdOnline(offline, 1);
    try {
        f.waitForFinished();
        FAIL() << "expected an error";
    } catch (const KLException& e) {
        EXPECT_EQ(e.message, "You are offline");
    }
    EXPECT_THROW(PatchQueryController::updatePatchNameOnline(offline, 1, "x").waitForFinished(),
                 KLException);
}

TEST_F(OnlineWritesTest, FailedProfileWriteLogsAndAnswersDefaults) {
    // The capture must exist before the write, or the failure message would go to the previous
    // sink.
    kltest::LogCapture logs;
    client->answers["update_fixture_profiles_by_pk"] = {.data = Json(nullptr),
                                                        .errorMessage = "bad"};
    const auto profile = FixtureProfile::fromMap(doc(R"({"id": 8, "name": "P"})"));
    const auto answered =
        FixtureProfileQueryController::updateFixtureProfileOnline(db, profile, 1).result();
    // A refused update does not throw here. It logs and answers a default profile, so id 0 is the
    // sign of failure in the result.
    EXPECT_EQ(answered.id, 0);
    EXPECT_EQ(answered.name, FixtureProfile::fromMap(Json::object()).name);
    EXPECT_TRUE(logs.has("Failed to update fixture profile"));
    EXPECT_EQ(logs.records.back().name, "FixtureProfileQueryController");
    client->answers["insert_fixture_profiles_one"] = {
        .data = Json{{"insert_fixture_profiles_one", {{"id", 30}, {"name", "New"}}}}};
    EXPECT_EQ(FixtureProfileQueryController::createFixtureProfileOnline(db, profile, 1).result().id,
              30);
}

TEST_F(OnlineWritesTest, SavingAnOfflinePatchCreatesItAndMovesTheCache) {
    kltest::LogCapture logs;
    addOfflinePatch();
    client->answers["insert_patches_one"] = {
        .data = Json{{"insert_patches_one", patchRow(90, "Stage")}}};
    // No reply is set for the lookup, so patch 5 is not found on the server and the save goes on
    // to create it. The server answers with id 90.
    EXPECT_TRUE(PatchCacheController::savePatchOnline(cache, legacy, db, 5).result());
    EXPECT_EQ(client->operations(), (std::vector<QString>{"GetPatchById", "CreateNewPatch"}));
    EXPECT_EQ(client->requests[1].variables["patch_name"], "Stage");
    // In each box the record of patch 5 now points to 90, while the record of patch 6 keeps its
    // id.
    for (const auto& [box, records] : cache.linked) {
        EXPECT_EQ(records[0].patchId, 90);
        EXPECT_EQ(records[1].patchId, 6);
    }
    ASSERT_EQ(cache.savedIds.size(), 1u);
    // The old server id 5 is kept as the local id, and 90 takes its place as the server id.
    EXPECT_EQ(cache.savedIds[0], std::make_tuple(QString("p"), std::optional<int>(5), 90));
    // The fixture and the group are created under the new id 90, so the patch has to exist first.
    // The parent id 77 is passed on unchanged.
    EXPECT_EQ(legacy.calls, (std::vector<QString>{"createFixture 101 patch 90 parent 77",
                                                  "createGroup 201 patch 90"}));
    EXPECT_TRUE(logs.has("creating new patch"));
}

TEST_F(OnlineWritesTest, FailedCreateWritesNothing) {
    addOfflinePatch();
    // No data in the create reply: the server made no patch.
    auto f = PatchCacheController::savePatchOnline(cache, legacy, db, 5);
    // createPatchOnline answers a default patch when there is no data, so the save must notice
    // that and throw before it moves any id. Otherwise cached records would point to a patch that
    // does not exist.
    EXPECT_THROW(f.waitForFinished(), KLException);
    EXPECT_TRUE(cache.savedIds.empty());
    EXPECT_EQ(cache.linked[PatchLinkedBox::shows][0].patchId, 5);
    EXPECT_TRUE(legacy.calls.empty());
    // No cached patch has the id 999, and this too ends in an exception, not in a quiet false.
    EXPECT_THROW(PatchCacheController::savePatchOnline(cache, legacy, db, 999).waitForFinished(),
                 KLException);
}

TEST_F(OnlineWritesTest, EqualPatchSendsNothingDifferingPatchIsBroughtInLine) {
    // Same id, name and empty lists as the server row, so one lookup is enough and no write
    // follows.
    cache.patchBox.push_back(CachedPatch{.key = "p", .serverId = 5, .name = "Stage"});
    client->answers["patches_by_pk"] = {.data = Json{{"patches_by_pk", patchRow(5, "Stage")}}};
    EXPECT_TRUE(PatchCacheController::savePatchOnline(cache, legacy, db, 5).result());
    EXPECT_EQ(client->operations(), std::vector<QString>{"GetPatchById"});
    EXPECT_TRUE(legacy.calls.empty());

    // Drops the lookup of the first save, so the list below starts with the second one.
    client->requests.clear();
    cache.fixtures["f1"] = kltest::fixture(101, "Par", 1, {"Dimmer"});
    cache.patchBox[0].name = "Renamed";
    cache.patchBox[0].fixtures = {{"f1", 101, 5, std::nullopt}};
    // The server row below knows group 201 under another name and does not know 202. The first is
    // therefore updated and the second created, both under patch 5.
    cache.patchBox[0].fixtureGroups = {{"g1", 201, 5}, {"g2", 202, 5}};
    Json server = patchRow(5, "Stage");
    server["fixture_groups"] = Json::array({{{"id", 201}, {"name", "Old"}, {"patch_id", 5}}});
    client->answers["patches_by_pk"] = {.data = Json{{"patches_by_pk", server}}};
    EXPECT_TRUE(PatchCacheController::savePatchOnline(cache, legacy, db, 5).result());
    EXPECT_EQ(client->operations(), (std::vector<QString>{"GetPatchById", "UpdatePatchName"}));
    EXPECT_EQ(client->requests[1].variables["patch_name"], "Renamed");
    EXPECT_EQ(legacy.calls, (std::vector<QString>{"saveFixture 101", "updateGroup 201",
                                                  "createGroup 202 patch 5"}));
}

TEST_F(OnlineWritesTest, EffectPresetSaveCreatesOnlyWhatTheServerLacks) {
    // With no cached preset of local id 3 there is nothing to save: the result is true and the
    // server is not asked.
    EXPECT_TRUE(EffectPresetCacheController::saveEffectPresetOnline(cache, legacy, 3).result());
    EXPECT_TRUE(legacy.calls.empty());

    auto effect = Effect::make(0, "e", "sliders", ChannelUpdates{}, 100);
    effect->localId = 55;
    // Server id 0 with local id 3 is a preset that exists only locally so far.
    cache.presetBox.push_back({"k", 0, 3});
    cache.presetsByServerId[0] = std::make_shared<EffectPreset>(0, "Warm", "", effect);
    // The created preset comes back with server ids 70 and 71 but without local ids.
    legacy.createdPreset = std::make_shared<EffectPreset>(
        70, "Warm", "", Effect::make(71, "e", "sliders", ChannelUpdates{}, 100));
    EXPECT_TRUE(EffectPresetCacheController::saveEffectPresetOnline(cache, legacy, 3).result());
    EXPECT_EQ(legacy.calls, (std::vector<QString>{"getPreset 0", "createPreset Warm"}));
    ASSERT_EQ(cache.writtenPresets.size(), 1u);
    // The written preset joins both sides: id 70 from the server, and local ids 3 and 55 carried
    // over from the cached preset and its effect. Losing them would break the link to the local
    // rows.
    EXPECT_EQ(cache.writtenPresets[0]->id, 70);
    EXPECT_EQ(cache.writtenPresets[0]->localId, 3);
    EXPECT_EQ(cache.writtenPresets[0]->effect->localId, 55);

    // The server has it: nothing is created or written.
    legacy.calls.clear();
    legacy.serverPreset = legacy.createdPreset;
    // The lookup still asks for 0, because the fake's write did not change presetBox.
    EXPECT_TRUE(EffectPresetCacheController::saveEffectPresetOnline(cache, legacy, 3).result());
    EXPECT_EQ(legacy.calls, std::vector<QString>{"getPreset 0"});
    EXPECT_EQ(cache.writtenPresets.size(), 1u);

    // A failed create answers an empty preset: the cached one is not overwritten.
    legacy.serverPreset = nullptr;
    legacy.createdPreset = std::make_shared<EffectPreset>(0, "", "", nullptr);
    // A created preset with id 0 is treated as a failure, so the save throws and the count of
    // written presets stays at 1.
    EXPECT_THROW(
        EffectPresetCacheController::saveEffectPresetOnline(cache, legacy, 3).waitForFinished(),
        KLException);
    EXPECT_EQ(cache.writtenPresets.size(), 1u);
    EXPECT_TRUE(EffectPresetCacheController::deleteEffectPresetOnline(legacy, 70).result());
}
