#pragma once
// MutationUploadService: turns one outbox row into GraphQL mutations against the cloud and
// writes the server ids that come back into the local database. The upload run builds one
// per run (over the signed-in user's client, the process-wide SqlCache and the user's id),
// routes each pending row to the upload operation of its entity kind inside withClientUuid,
// and acts on what the operations raise (upload_exceptions.h, MissingDependencyException).
//
// Every create carries the row's client UUID in `client_uuid` and conflicts on the table's
// client-UUID key, so a create sent twice yields the row made the first time. When the server
// still answers a uniqueness violation, the create looks its row up by that UUID and attaches
// the id found (never a silent success without an id).
//
// UI thread only; one withClientUuid call at a time. Each operation answers with a future
// that fails with what it raised.

#include "Controllers/Database/sql/sql_cache.h"
#include "Controllers/Database/sync/upload_payloads.h"
#include "Models/Data/common/graphql_request.h"

#include <QFuture>
#include <functional>
#include <memory>
#include <optional>

namespace kl {

class MutationUploadService {
public:
    using ServerId = std::optional<std::int64_t>;

    MutationUploadService(std::shared_ptr<GraphqlClient> client, const SqlCache& cache,
                          std::optional<QString> userId);

    // Runs `action` with `clientUuid` as the current client UUID, cleared afterwards on
    // success and failure alike.
    QFuture<void> withClientUuid(std::optional<QString> clientUuid,
                                 std::function<QFuture<void>()> action);
    const std::optional<QString>& currentClientUuid() const { return _clientUuid; }

    QFuture<ServerId> uploadBrand(std::int64_t localId, ServerId serverId, QString operation);
    QFuture<ServerId> uploadFixtureProfile(std::int64_t localId, ServerId serverId,
                                           QString operation);
    QFuture<ServerId> uploadFixture(std::int64_t localId, ServerId serverId, QString operation);
    QFuture<ServerId> uploadFixtureGroup(std::int64_t localId, ServerId serverId,
                                         QString operation);
    QFuture<void> uploadFixtureGroupFixture(QString operation, std::optional<QString> payloadJson);
    QFuture<ServerId> uploadPatch(std::int64_t localId, ServerId serverId, QString operation);
    QFuture<ServerId> uploadEffectPreset(std::int64_t localId, ServerId serverId,
                                         QString operation);
    QFuture<ServerId> uploadPanelItemPreset(std::int64_t localId, ServerId serverId,
                                            QString operation);
    QFuture<ServerId> uploadEffect(std::int64_t localId, ServerId serverId, QString operation);
    QFuture<ServerId> uploadPlaybackFile(std::int64_t localId, ServerId serverId,
                                         QString operation);
    QFuture<ServerId> uploadShow(std::int64_t localId, ServerId serverId, QString operation);
    QFuture<ServerId> uploadTimelineRow(std::int64_t localId, ServerId serverId, QString operation);
    QFuture<ServerId> uploadTimelineFrame(std::int64_t localId, ServerId serverId,
                                          QString operation);
    QFuture<ServerId> uploadEffectsPanel(std::int64_t localId, ServerId serverId,
                                         QString operation);
    QFuture<ServerId> uploadEffectsPanelItem(std::int64_t localId, ServerId serverId,
                                             QString operation);
    QFuture<ServerId> uploadEffectsPanelShow(std::int64_t localId, ServerId serverId,
                                             QString operation);
    QFuture<ServerId> uploadQueuePlaybackPanel(std::int64_t localId, ServerId serverId,
                                               QString operation);
    QFuture<ServerId> uploadQueuePlaybackPanelItem(std::int64_t localId, ServerId serverId,
                                                   QString operation);

    // One mutation; the data map of the answer. Raises TargetRowMissingException,
    // StaleForeignKeyException, or the client's own failure; a uniqueness violation answers
    // the data it has (an empty map), unless uniqueIsFailure: then it is the client's failure
    // like any other.
    QFuture<Json> mutate(QString document, QString operationName, Json variables,
                         bool uniqueIsFailure = false);

    // In place. guardExisting: an integer "id" raises EntityAlreadyCreatedException.
    Json& prepareForInsert(Json& map, bool guardExisting = true,
                           const std::vector<std::string>& strip = {},
                           bool supportsClientUuid = true) const;
    static Json& prepareForUpdate(Json& map, const std::vector<std::string>& strip = {});
    // The constraint named in a foreign-key error message, "unknown" when none.
    static QString parseConstraint(const QString& message);

    // The kind descriptor of the common shape (label, server table, stripped keys).
    struct Kind {
        QString label;
        QString table;
        std::vector<std::string> strip;
        bool bigintId = false;
    };

private:
    template <class Repo, class Convert>
    QFuture<ServerId> common(const Kind& kind, const Repo* repo, std::int64_t localId,
                             ServerId serverId, QString operation, Convert convert);
    QFuture<void> deleteRow(const Kind& kind, std::int64_t serverId);
    QFuture<void> withdrawCreated(const Kind& kind, std::int64_t serverId);
    // The server id of the created row (or of the row of the current client UUID, when the
    // answer says the row exists); CreateWithoutRowError when there is neither.
    QFuture<ServerId> createRow(const Kind& kind, Json object, QString document = {});
    static std::int64_t requireCreated(const Kind& kind, ServerId id);
    QFuture<void> updateRow(const Kind& kind, std::int64_t serverId, Json changes,
                            QString operationName = {});
    QFuture<void> ensureBrandSynced(std::int64_t brandLocalId);
    QFuture<ServerId> lookupByClientUuid(QString table, QString clientUuid);

    std::shared_ptr<GraphqlClient> _client;
    const SqlCache* _cache;
    std::optional<QString> _userId;
    std::optional<QString> _clientUuid;
    UploadPayloads _payloads;
};

} // namespace kl
