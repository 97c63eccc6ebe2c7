/*
 * Builds the GraphQL requests for patches and fixture profiles, sends them, and pushes cached
 * patches and effect presets to the server. The request builders only assemble text and variables;
 * the Online methods execute them and turn the reply into a model, an error text or a failed
 * future. The cache controllers build on these and on the legacy operations, comparing with the
 * server first when they save and chaining several writes through runSteps. Without a client, the
 * direct calls fail with a KLException instead of waiting.
 */
#include "Models/Data/online_writes.h"

#include "Controllers/Helpers/future_helpers.h"
#include "Controllers/Helpers/logs.h"
#include "Models/Data/kl_exception.h"

#include <QPromise>
#include <functional>

namespace kl {

namespace {

const QString kOffline = QStringLiteral("You are offline");

std::shared_ptr<GraphqlClient> clientOrNull(const GraphqlClientHolder& db) {
    return db.graphqlClient();
}

// Runs the steps one after another, each once the previous one's future has finished; the
// first failure ends the run with that failure.
using Step = std::function<QFuture<void>()>;
// The shared vector is held by each continuation, so the step closures outlive the caller that
// built them. Index i is the step to run now; past the end, or with an empty list, the run
// finishes at once. Steps already done are not undone when a later one fails.
QFuture<void> runSteps(std::shared_ptr<std::vector<Step>> steps, std::size_t i = 0) {
    if (i >= steps->size()) return QtFuture::makeReadyFuture();
    QFuture<void> current;
    // A step may throw before it returns a future; catching it here gives the caller a failed
    // future, the same as for a step that fails later.
    try {
        current = (*steps)[i]();
    } catch (...) {
        return failedFuture<void>(std::current_exception());
    }
    // The continuation takes no argument, so a failed step skips it and its exception passes on.
    // unwrap() flattens the nested future, so the result finishes only when the whole rest of the
    // chain has.
    return current.then([steps, i] { return runSteps(steps, i + 1); }).unwrap();
}

// The root field of a reply's data as a map, or nullptr when the data has none.
const Json* rootField(const Json& data, const char* field) {
    if (!data.is_object()) return nullptr;
    auto it = data.find(field);
    if (it == data.end() || it->is_null()) return nullptr;
    return &*it;
}

// Called inside a continuation, the throw becomes the failure of the returned future. A missing or
// null field is reported as "null", since rootField gives nullptr for both.
const Json& requireMap(const Json* v, const char* field) {
    if (!v || !v->is_object()) throw MapTypeError(field, "Map", v ? json::typeName(*v) : "null");
    return *v;
}

// For writes whose returned row is of no interest: the value is the server's error text, or none
// when the reply carries no error. Being offline is not reported as a text but fails the future,
// so callers have to handle both ways.
QFuture<std::optional<QString>> errorOf(const GraphqlClientHolder& db, const GraphqlRequest& r) {
    auto client = clientOrNull(db);
    if (!client)
        return failedFuture<std::optional<QString>>(std::make_exception_ptr(KLException(kOffline)));
    return client->execute(r).then(
        [](const GraphqlResponse& reply) -> std::optional<QString> { return reply.errorMessage; });
}

// The variables have to match those the mutation declares. Neither profile mutation declares
// $verified, and the create mutation has no $id, so these keys are taken out. fixture_id is set
// last and so overrides any value the profile itself brought along.
Json profileVariables(const FixtureProfile& profile, int fixtureId, bool withId) {
    Json vars = profile.toDatabaseMap();
    vars.erase("verified");
    if (!withId) vars.erase("id");
    vars["fixture_id"] = fixtureId;
    return vars;
}

// rootName and failureText are kept as bare pointers until the reply arrives, so pass string
// literals or other text that lives as long. An error reply does not fail the future: it is logged
// and answered with a profile built from an empty map. A reply without an error but also without
// the expected root object does fail it, through requireMap.
QFuture<FixtureProfile> profileWrite(const GraphqlClientHolder& db, const GraphqlRequest& request,
                                     const char* rootName, const char* failureText) {
    auto client = clientOrNull(db);
    if (!client)
        return failedFuture<FixtureProfile>(std::make_exception_ptr(KLException(kOffline)));
    return client->execute(request).then([rootName, failureText](const GraphqlResponse& reply) {
        if (reply.data.is_null() || reply.hasError()) {
            Logs::error.print(failureText,
                              {.error = reply.errorMessage.value_or(QString()),
                               .name = QStringLiteral("FixtureProfileQueryController")});
            return FixtureProfile::fromMap(Json::object());
        }
        return FixtureProfile::fromMap(requireMap(rootField(reply.data, rootName), rootName));
    });
}

} // namespace

// ---- Selections ----

const QString& OnlineSelections::profile() {
    static const QString s = QStringLiteral(
        "channels color_mode created_by_id id is_template name created_by_id shared verified "
        "fixture { name }");
    return s;
}

const QString& OnlineSelections::fixture() {
    static const QString s =
        QStringLiteral("active_profile { ") + profile() +
        QStringLiteral(" } brand { name id } device_mac verified patch_id id name shared "
                       "parent_fixture { name brand { name id } id created_by_id profiles { ") +
        profile() + QStringLiteral(" } shared } profiles { ") + profile() +
        QStringLiteral(" } universe unique_dmx_id starting_dmx_address updated_on created_by_id "
                       "deprecated");
    return s;
}

// The braces opened in one piece are closed in a later one, so edit the pieces around each
// fixture() together.
const QString& OnlineSelections::patch() {
    static const QString s =
        QStringLiteral("id name fixture_groups { name id patch_id fixtures { fixture { ") +
        fixture() + QStringLiteral(" } fixture_id } } fixtures { ") + fixture() +
        QStringLiteral(" } created_on updated_on");
    return s;
}

// ---- Patches ----

GraphqlRequest PatchQueryController::getPatchByIdRequest(int patchId) {
    return GraphqlRequest{
        .document = "query GetPatchById($patch_id: Int!) { patches_by_pk(id: $patch_id) { " +
                    OnlineSelections::patch() + " } }",
        .operationName = QStringLiteral("GetPatchById"),
        .variables = Json{{"patch_id", patchId}},
        .cachePolicy = GraphqlCachePolicy::noCache,
        .isMutation = false,
    };
}

GraphqlRequest PatchQueryController::createPatchRequest(const QString& patchName) {
    return GraphqlRequest{
        .document = "mutation CreateNewPatch($patch_name: String!) { "
                    "insert_patches_one(object: {name: $patch_name}) { " +
                    OnlineSelections::patch() + " } }",
        .operationName = QStringLiteral("CreateNewPatch"),
        .variables = Json{{"patch_name", patchName.toStdString()}},
        .cachePolicy = GraphqlCachePolicy::noCache,
        .isMutation = true,
    };
}

// The selection asks only for the name because updatePatchNameOnline reads nothing but the error
// text of the reply.
GraphqlRequest PatchQueryController::updatePatchNameRequest(int patchId, const QString& patchName) {
    Json vars = Json::object();
    vars["patch_id"] = patchId;
    vars["patch_name"] = patchName.toStdString();
    return GraphqlRequest{
        .document = QStringLiteral(
            "mutation UpdatePatchName($patch_id: Int!, $patch_name: String!) { "
            "update_patches_by_pk(pk_columns: {id: $patch_id}, _set: {name: $patch_name}) "
            "{ name } }"),
        .operationName = QStringLiteral("UpdatePatchName"),
        .variables = vars,
        .cachePolicy = GraphqlCachePolicy::noCache,
        .isMutation = true,
    };
}

GraphqlRequest PatchQueryController::deletePatchRequest(int patchId) {
    return GraphqlRequest{
        .document = QStringLiteral("mutation DeletePatch($patch_id: Int!) { "
                                   "delete_patches_by_pk(id: $patch_id) { name id } }"),
        .operationName = QStringLiteral("DeletePatch"),
        .variables = Json{{"patch_id", patchId}},
        .cachePolicy = GraphqlCachePolicy::noCache,
        .isMutation = true,
    };
}

// None means that the reply has no such patch: the root field is missing, null, not an object or
// empty. savePatchOnline takes none as the sign to create the patch.
QFuture<std::optional<Patch>>
PatchQueryController::getPatchByIdOnline(const GraphqlClientHolder& db, int patchId) {
    auto client = clientOrNull(db);
    if (!client)
        return failedFuture<std::optional<Patch>>(std::make_exception_ptr(KLException(kOffline)));
    return client->execute(getPatchByIdRequest(patchId))
        .then([](const GraphqlResponse& reply) -> std::optional<Patch> {
            const Json* row = rootField(reply.data, "patches_by_pk");
            if (!row || !row->is_object() || row->empty()) return std::nullopt;
            return Patch::fromMap(*row);
        });
}

QFuture<Patch> PatchQueryController::createPatchOnline(const GraphqlClientHolder& db,
                                                       const QString& name) {
    auto client = clientOrNull(db);
    if (!client) return failedFuture<Patch>(std::make_exception_ptr(KLException(kOffline)));
    return client->execute(createPatchRequest(name)).then([](const GraphqlResponse& reply) {
        // A reply without data gives the empty patch rather than a failure, so the caller has to
        // check the id before using it. Data that lacks the inserted row fails the future instead.
        if (reply.data.is_null()) return Patch::emptyPatch();
        return Patch::fromMap(
            requireMap(rootField(reply.data, "insert_patches_one"), "insert_patches_one"));
    });
}

QFuture<std::optional<QString>>
PatchQueryController::updatePatchNameOnline(const GraphqlClientHolder& db, int patchId,
                                            const QString& name) {
    return errorOf(db, updatePatchNameRequest(patchId, name));
}

QFuture<std::optional<QString>>
PatchQueryController::deletePatchOnline(const GraphqlClientHolder& db, int patchId) {
    return errorOf(db, deletePatchRequest(patchId));
}

// ---- Fixture profiles ----

GraphqlRequest FixtureProfileQueryController::updateFixtureProfileRequest(const FixtureProfile& p,
                                                                          int fixtureId) {
    // The document holds a single operation, so the server needs no operationName to choose one;
    // the same goes for the create and delete requests below.
    return GraphqlRequest{
        .document =
            "mutation UpdateFixtureProfile($id: Int!, $name: String!, $channels: jsonb!, "
            "$color_mode: String!, $fixture_id: Int!, $shared: Boolean!, $is_template: Boolean!) "
            "{ update_fixture_profiles_by_pk(pk_columns: {id: $id}, _set: {name: $name, "
            "channels: $channels, color_mode: $color_mode, fixture_id: $fixture_id, "
            "shared: $shared, is_template: $is_template}) { " +
            OnlineSelections::profile() + " } }",
        .operationName = QString(),
        .variables = profileVariables(p, fixtureId, true),
        .cachePolicy = GraphqlCachePolicy::noCache,
        .isMutation = true,
    };
}

GraphqlRequest FixtureProfileQueryController::createFixtureProfileRequest(const FixtureProfile& p,
                                                                          int fixtureId) {
    // The declared variables differ from the update only by the missing $id, which is why
    // profileVariables is called with withId false.
    return GraphqlRequest{
        .document =
            "mutation SaveFixtureProfile($name: String!, $channels: jsonb!, "
            "$color_mode: String!, $fixture_id: Int!, $shared: Boolean!, $is_template: Boolean!) "
            "{ insert_fixture_profiles_one(object: {name: $name, channels: $channels, "
            "color_mode: $color_mode, fixture_id: $fixture_id, shared: $shared, "
            "is_template: $is_template}) { " +
            OnlineSelections::profile() + " } }",
        .operationName = QString(),
        .variables = profileVariables(p, fixtureId, false),
        .cachePolicy = GraphqlCachePolicy::noCache,
        .isMutation = true,
    };
}

GraphqlRequest FixtureProfileQueryController::deleteFixtureProfileRequest(int profileId) {
    return GraphqlRequest{
        .document = QStringLiteral("mutation DeleteFixtureProfile($profile_id: Int!) { "
                                   "delete_fixture_profiles_by_pk(id: $profile_id) { name id } }"),
        .operationName = QString(),
        .variables = Json{{"profile_id", profileId}},
        .cachePolicy = GraphqlCachePolicy::noCache,
        .isMutation = true,
    };
}

QFuture<FixtureProfile> FixtureProfileQueryController::updateFixtureProfileOnline(
    const GraphqlClientHolder& db, const FixtureProfile& profile, int fixtureId) {
    return profileWrite(db, updateFixtureProfileRequest(profile, fixtureId),
                        "update_fixture_profiles_by_pk", "Failed to update fixture profile");
}

QFuture<FixtureProfile> FixtureProfileQueryController::createFixtureProfileOnline(
    const GraphqlClientHolder& db, const FixtureProfile& profile, int fixtureId) {
    return profileWrite(db, createFixtureProfileRequest(profile, fixtureId),
                        "insert_fixture_profiles_one", "Failed to create fixture profile");
}

QFuture<std::optional<QString>>
FixtureProfileQueryController::deleteFixtureProfileOnline(const GraphqlClientHolder& db,
                                                          int profileId) {
    return errorOf(db, deleteFixtureProfileRequest(profileId));
}

// ---- Cache-aware steps ----

void PatchCacheController::replacePatchInCache(LegacyCache& cache, const Patch& created,
                                               int oldId) {
    std::optional<CachedPatch> target;
    for (const auto& p : cache.patches())
        if (p.serverId == oldId || p.serverId == created.id) {
            target = p;
            break;
        }
    // Checked before the first write, so a miss throws with the cache unchanged.
    if (!target)
        throw KLException(QStringLiteral("No cached patch with id ") + QString::number(oldId));
    for (PatchLinkedBox box :
         {PatchLinkedBox::shows, PatchLinkedBox::effectsPanels, PatchLinkedBox::fixtureGroups,
          PatchLinkedBox::fixtures, PatchLinkedBox::queuePlaybackPanels})
        for (const auto& record : cache.patchLinkedRecords(box))
            if (record.patchId == oldId) cache.setPatchId(box, record.key, created.id);
    cache.savePatchIds(target->key, oldId, created.id);
}

// Brings the server's copy of a cached patch up to date. The server is asked first, and its answer
// selects one of three ways: create the patch, send the differences, or send nothing. The
// continuations hold cache, legacy and db by reference, so all three must stay alive until the
// returned future has finished. patchId may be the server id or the local id.
QFuture<bool> PatchCacheController::savePatchOnline(LegacyCache& cache,
                                                    LegacyOnlineOperations& legacy,
                                                    const GraphqlClientHolder& db, int patchId) {
    std::optional<CachedPatch> cached;
    for (const auto& p : cache.patches())
        if (p.serverId == patchId || p.localId == patchId) {
            cached = p;
            break;
        }
    if (!cached)
        return failedFuture<bool>(std::make_exception_ptr(
            KLException(QStringLiteral("No cached patch with id ") + QString::number(patchId))));
    // The rest works on this copy, taken before the first request, so the steps follow the patch
    // as it was at the call even if the cache changes meanwhile.
    const CachedPatch cp = *cached;
    Patch local = cache.toPatch(cp);

    auto create = [&cache, &legacy, &db, cp, patchId]() -> QFuture<void> {
        Logs::info.print("creating new patch", {.name = QStringLiteral("PatchCacheController")});
        return PatchQueryController::createPatchOnline(db, cp.name)
            .then([&cache, &legacy, cp, patchId](const Patch& created) -> QFuture<void> {
                // An empty answer means the server did not create it: its id 0 must not reach
                // the cache nor the fixtures and groups.
                if (created.id == 0)
                    throw KLException(QStringLiteral("The patch could not be created online"));
                // The cache takes the new id before any fixture or group is sent. If one of those
                // fails later, the patch is already known under its server id.
                replacePatchInCache(cache, created, patchId);
                auto steps = std::make_shared<std::vector<Step>>();
                for (const auto& cf : cp.fixtures)
                    steps->push_back([&cache, &legacy, cf, id = created.id] {
                        Fixture f = cache.toFixture(cf);
                        // cf comes from the copy made before the patch had its new id, so the id
                        // is set here by hand; the groups below need the same.
                        f.patchId = id;
                        return legacy.createFixtureOnline(f, cf.parentFixtureId);
                    });
                for (const auto& cg : cp.fixtureGroups)
                    steps->push_back([&cache, &legacy, cg, id = created.id] {
                        FixtureGroup g = cache.toFixtureGroup(cg);
                        g.patchId = id;
                        return legacy.createFixtureGroupOnline(g);
                    });
                // Fixtures are sent before groups, one at a time, in the order they were added to
                // the list.
                return runSteps(steps);
            })
            .unwrap();
    };

    auto update = [&cache, &legacy, &db, cp, local](const Patch& server) -> QFuture<void> {
        auto steps = std::make_shared<std::vector<Step>>();
        // The name is sent only if it differs, while each fixture is handed to saveFixtureOnline
        // without a comparison here.
        if (server.name != local.name)
            steps->push_back([&db, cp] {
                return PatchQueryController::updatePatchNameOnline(db, cp.serverId, cp.name)
                    .then([](const std::optional<QString>&) {});
            });
        for (const auto& cf : cp.fixtures)
            steps->push_back(
                [&legacy, cf] { return legacy.saveFixtureOnline(cf.serverId).then([](bool) {}); });
        for (const auto& cg : cp.fixtureGroups)
            steps->push_back([&cache, &legacy, cg, server, local]() -> QFuture<void> {
                FixtureGroup g = cache.toFixtureGroup(cg);
                g.patchId = local.id;
                // A group is matched by id. With a match, differing hash codes lead to an update
                // and equal ones to no request; without a match the group is created on the
                // server. A field that hashCode() leaves out would not trigger an update by
                // itself.
                for (const auto& sg : server.fixtureGroups)
                    if (sg.id == g.id) {
                        if (sg.hashCode() != g.hashCode())
                            return legacy.updateFixtureGroupOnline(g);
                        return QtFuture::makeReadyFuture();
                    }
                return legacy.createFixtureGroupOnline(g);
            });
        return runSteps(steps);
    };

    // create and update are copied into the continuation because the local closures are gone by
    // the time the reply arrives.
    return PatchQueryController::getPatchByIdOnline(db, cp.serverId)
        .then([create, update, local](const std::optional<Patch>& server) -> QFuture<void> {
            if (!server) return create();
            if (*server == local) return QtFuture::makeReadyFuture(); // nothing to send
            return update(*server);
        })
        .unwrap()
        .then([] { return true; });
}

// There are three outcomes: true when the server reports no error, false when it does, and a
// failed future when there is no client. A caller that checks only the bool misses the last one.
QFuture<bool> PatchCacheController::deletePatchOnline(const GraphqlClientHolder& db, int patchId) {
    return PatchQueryController::deletePatchOnline(db, patchId)
        .then([](const std::optional<QString>& error) { return !error.has_value(); });
}

QFuture<bool>
FixtureProfileCacheController::deleteFixtureProfileOnline(const GraphqlClientHolder& db,
                                                          int profileId) {
    return FixtureProfileQueryController::deleteFixtureProfileOnline(db, profileId)
        .then([](const std::optional<QString>& error) { return !error.has_value(); });
}

// Creates a cached preset on the server if the server does not have it yet, then writes the answer
// back to the cache. As in savePatchOnline, the references must outlive the returned future, and
// the result is true or a failure.
QFuture<bool> EffectPresetCacheController::saveEffectPresetOnline(LegacyCache& cache,
                                                                  LegacyOnlineOperations& legacy,
                                                                  int presetId) {
    std::optional<CachedEffectPreset> cached;
    for (const auto& p : cache.effectPresets())
        if (p.serverId == presetId || p.localId == presetId) {
            cached = p;
            break;
        }
    // A preset that is not in the cache leaves nothing to send, so this counts as done.
    // savePatchOnline treats a missing patch as a failure instead.
    if (!cached) return readyFuture(true);
    EffectPresetPtr preset;
    // The conversion may throw before any future exists; catching it keeps all failures in the
    // returned future.
    try {
        preset = cache.toEffectPreset(*cached);
    } catch (...) {
        return failedFuture<bool>(std::current_exception());
    }
    if (!preset)
        return failedFuture<bool>(std::make_exception_ptr(KLException("Unreadable cached preset")));
    return legacy.getEffectPresetByIdOnline(cached->serverId)
        .then([&cache, &legacy, preset, presetId](const EffectPresetPtr& server) -> QFuture<void> {
            if (server)
                return QtFuture::makeReadyFuture(); // presets the server has stay as they are
            return legacy.createEffectPresetOnline(*preset)
                .then([&cache, preset, presetId](const EffectPresetPtr& created) -> QFuture<void> {
                    // A failed create answers an empty preset: writing it would replace the
                    // user's cached preset with nothing.
                    if (!created || created->id == 0)
                        throw KLException(QStringLiteral("The preset could not be created online"));
                    // The server's answer replaces the cached preset, so the local ids have to be
                    // put into it before it is written; otherwise the link to the local record
                    // would be lost. The effects are only touched when both sides have one.
                    created->localId = presetId;
                    if (created->effect && preset->effect)
                        created->effect->setLocalIds(*preset->effect);
                    return cache.writeEffectPreset(*created);
                })
                .unwrap();
        })
        .unwrap()
        .then([] { return true; });
}

// An error text from the server becomes false, while a failure of the legacy call passes through
// as a failed future.
QFuture<bool> EffectPresetCacheController::deleteEffectPresetOnline(LegacyOnlineOperations& legacy,
                                                                    int presetId) {
    return legacy.deleteEffectPresetOnline(presetId).then(
        [](const std::optional<QString>& error) { return !error.has_value(); });
}

} // namespace kl
