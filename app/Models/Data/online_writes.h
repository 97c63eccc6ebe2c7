#pragma once
// Direct writes of patches, fixture profiles and effect presets to the cloud GraphQL API, and
// the steps that bring the legacy cache in line with the ids the server hands out. Used by the
// replay of legacy offline edits and the legacy fixture save.
//
// Every document takes its values as named variables. The request builders are public so the
// documents can be checked without a server. The references passed to the cache-aware steps
// must outlive their futures.

#include "Models/Data/common/graphql_request.h"
#include "Models/Data/fixture_group.h"
#include "Models/Data/fixture_profile.h"
#include "Models/Data/legacy_store_interfaces.h"

#include <QFuture>
#include <optional>

namespace kl {

struct OnlineSelections {
    static const QString& profile();
    static const QString& fixture();
    static const QString& patch();
};

struct PatchQueryController {
    static GraphqlRequest getPatchByIdRequest(int patchId);
    static GraphqlRequest createPatchRequest(const QString& patchName);
    static GraphqlRequest updatePatchNameRequest(int patchId, const QString& patchName);
    static GraphqlRequest deletePatchRequest(int patchId);

    // None when the server has no such patch. Fails with "You are offline" without a client.
    static QFuture<std::optional<Patch>> getPatchByIdOnline(const GraphqlClientHolder& db,
                                                            int patchId);
    // The empty patch when the reply has no data.
    static QFuture<Patch> createPatchOnline(const GraphqlClientHolder& db, const QString& name);
    // The error of the operation, or none on success.
    static QFuture<std::optional<QString>> updatePatchNameOnline(const GraphqlClientHolder& db,
                                                                 int patchId, const QString& name);
    static QFuture<std::optional<QString>> deletePatchOnline(const GraphqlClientHolder& db,
                                                             int patchId);
};

struct FixtureProfileQueryController {
    static GraphqlRequest updateFixtureProfileRequest(const FixtureProfile& profile, int fixtureId);
    static GraphqlRequest createFixtureProfileRequest(const FixtureProfile& profile, int fixtureId);
    static GraphqlRequest deleteFixtureProfileRequest(int profileId);

    // A failed reply is logged and answers the profile of an empty map.
    static QFuture<FixtureProfile> updateFixtureProfileOnline(const GraphqlClientHolder& db,
                                                              const FixtureProfile& profile,
                                                              int fixtureId);
    static QFuture<FixtureProfile> createFixtureProfileOnline(const GraphqlClientHolder& db,
                                                              const FixtureProfile& profile,
                                                              int fixtureId);
    static QFuture<std::optional<QString>> deleteFixtureProfileOnline(const GraphqlClientHolder& db,
                                                                      int profileId);
};

struct PatchCacheController {
    // Creates the cached patch online (moving the cache to the new server id and creating its
    // fixtures and groups) or brings the online patch in line with it. Fails when the cache has
    // no such patch, or when the server does not create it (nothing is written then).
    static QFuture<bool> savePatchOnline(LegacyCache& cache, LegacyOnlineOperations& legacy,
                                         const GraphqlClientHolder& db, int patchId);
    // Moves the cached patch and every record pointing at it from `oldId` to the patch's id.
    static void replacePatchInCache(LegacyCache& cache, const Patch& created, int oldId);
    static QFuture<bool> deletePatchOnline(const GraphqlClientHolder& db, int patchId);
};

struct FixtureProfileCacheController {
    static QFuture<bool> deleteFixtureProfileOnline(const GraphqlClientHolder& db, int profileId);
};

struct EffectPresetCacheController {
    // Creates the cached preset online when the server lacks it. Fails (writing nothing) when
    // the server does not create it.
    static QFuture<bool> saveEffectPresetOnline(LegacyCache& cache, LegacyOnlineOperations& legacy,
                                                int presetId);
    static QFuture<bool> deleteEffectPresetOnline(LegacyOnlineOperations& legacy, int presetId);
};

} // namespace kl
