/*
 * Sends one outbox entry to the GraphQL server as an insert, update or delete and ties the answer
 * back to the local row. An upload method loads the snapshot, has _payloads turn it into JSON,
 * trims that for an insert or update and passes it through createRow, updateRow or deleteRow to
 * mutate, which sorts server errors into exception types. Entities without special needs share
 * common; brands, fixtures, effects and the two link types have paths of their own. _clientUuid is
 * shared state: a create has to run inside withClientUuid so that a resend finds the row made by
 * the first send.
 */
#include "Controllers/Database/sync/mutation_upload_service.h"

#include "Controllers/Database/sql/repos/repositories.h"
#include "Controllers/Database/sync/exceptions.h"
#include "Controllers/Database/sync/upload_exceptions.h"
#include "Controllers/Helpers/logs.h"
#include "Models/Data/cloud/awaitable.h"

#include <QRegularExpression>

namespace kl {

namespace {

const QString kName = QStringLiteral("MutationUploadService");
const QString kCreate = QStringLiteral("create");
const QString kUpdate = QStringLiteral("update");
const QString kDelete = QStringLiteral("delete");

using Kind = MutationUploadService::Kind;

// The label goes into operation names and the table into GraphQL field names: kBrand gives
// DeleteBrand and delete_brands_by_pk. The third value lists payload keys removed before an insert
// or update, the fourth marks a bigint primary key. The coroutines keep references to these
// constants, so a Kind passed to them has to outlive the upload, which a temporary would not.
const Kind kBrand{"Brand", "brands", {}};
const Kind kProfile{"FixtureProfile", "fixture_profiles", {}};
const Kind kFixture{"Fixture", "fixtures", {}};
// Membership isn't sent with the group: fixture_ids is stripped and the pairs travel through
// uploadFixtureGroupFixture.
const Kind kGroup{"FixtureGroup", "fixture_groups", {"fixture_ids"}};
const Kind kPatch{"Patch", "patches", {"fixture_ids", "fixture_group_ids"}};
const Kind kEffectPreset{"EffectPreset", "effect_presets", {}};
// The true flag makes updateDocument and deleteDocument declare $id as bigint! instead of Int!.
const Kind kPanelItemPreset{"PanelItemPreset", "panel_item_presets", {}, true};
const Kind kEffect{"Effect", "effects", {}};
const Kind kPlaybackFile{"PlaybackFile", "playback_files", {}};
const Kind kShow{"Show", "shows", {"timeline_row_ids"}};
const Kind kRow{"TimelineRow", "timeline_rows", {"timeline_frame_ids"}};
const Kind kFrame{"TimelineFrame", "timeline_frames", {}};
const Kind kEffectsPanel{"EffectsPanel", "effects_panels", {"show_ids", "panel_item_ids"}};
const Kind kEffectsPanelItem{"EffectsPanelItem", "effects_panel_items", {}};
const Kind kEffectsPanelShow{"EffectsPanelShow", "effects_panel_shows", {}};
const Kind kQueuePanel{"QueuePlaybackPanel", "queue_playback_panels", {"panel_item_ids"}};
const Kind kQueueItem{"QueuePlaybackPanelItem", "queue_playback_panel_items", {}};

// For kShow this gives CreateShow with insert_shows_one and the constraint shows_client_uuid_key.
// A resend with the same UUID hits that constraint, and because update_columns names client_uuid,
// the existing row is updated with the value it already has and returned, so its id still comes
// back; an empty list would return no row.
QString createDocument(const Kind& k, const QString& selection = QStringLiteral("id")) {
    return QStringLiteral("mutation Create%1($object: %2_insert_input!) { insert_%2_one(object: "
                          "$object, on_conflict: {constraint: %2_client_uuid_key, "
                          "update_columns: [client_uuid]}) { %3 } }")
        .arg(k.label, k.table, selection);
}
// The same opName has to go into the request's operationName, as updateRow does. Selecting id
// matters: for a missing row the field comes back null, and mutate turns that into
// TargetRowMissingException.
QString updateDocument(const Kind& k, const QString& opName) {
    return QStringLiteral("mutation %1($id: %2!, $changes: %3_set_input!) { update_%3_by_pk("
                          "pk_columns: {id: $id}, _set: $changes) { id } }")
        .arg(opName, k.bigintId ? QStringLiteral("bigint") : QStringLiteral("Int"), k.table);
}
// Deleting a row the server no longer has gives a null field, which mutate accepts, so a repeated
// delete counts as done.
QString deleteDocument(const Kind& k) {
    return QStringLiteral("mutation Delete%1($id: %2!) { delete_%3_by_pk(id: $id) { id } }")
        .arg(k.label, k.bigintId ? QStringLiteral("bigint") : QStringLiteral("Int"), k.table);
}

std::optional<std::int64_t> idIn(const Json& data, const std::string& field) {
    const Json* row = json::find(data, field);
    if (!row || !row->is_object()) return std::nullopt;
    const Json* id = json::find(*row, "id");
    if (!id || !id->is_number_integer()) return std::nullopt;
    return id->get<std::int64_t>();
}

QString notFound(const Kind& k, std::int64_t localId) {
    return k.label + QStringLiteral(" localId=") + QString::number(localId) +
           QStringLiteral(" not found in DB");
}
QString noServerId(const Kind& k, std::int64_t localId) {
    return k.label + QStringLiteral(" localId=") + QString::number(localId) +
           QStringLiteral(" has no serverId for update");
}

// Keys of an update that would clear what the server holds although the local side has no
// new value for them: soft links not yet translatable, and the placeholder flag, which only
// the server sets after a create.
void dropUnsettled(ServerPayload& p) {
    // A create needs no such step because prepareForInsert drops null values; an update keeps
    // them, since null is how it clears a column.
    for (const std::string& key : p.unresolvedSoft)
        p.json.erase(key);
    p.json.erase("is_placeholder");
}

} // namespace

MutationUploadService::MutationUploadService(std::shared_ptr<GraphqlClient> client,
                                             const SqlCache& cache, std::optional<QString> userId)
    : _client(std::move(client)), _cache(&cache), _userId(std::move(userId)), _payloads(cache) {}

// Sets the UUID for the length of one action and clears it on success and on failure, so a later
// create can't reuse it. There is a single slot, and two overlapping calls would overwrite each
// other's value, so actions have to run one at a time. The action is held by value, which keeps
// its captures alive while the coroutine waits.
QFuture<void> MutationUploadService::withClientUuid(std::optional<QString> clientUuid,
                                                    std::function<QFuture<void>()> action) {
    _clientUuid = std::move(clientUuid);
    try {
        co_await action();
    } catch (...) {
        _clientUuid.reset();
        throw;
    }
    _clientUuid.reset();
}

// ---- frame ----

QString MutationUploadService::parseConstraint(const QString& message) {
    // Quoted names are tried first and need no suffix; the unquoted pattern asks for _fkey so that
    // an ordinary word after "constraint" isn't taken for a name. From constraint
    // "fixtures_patch_id_fkey" the first pattern captures the name without its quotes.
    static const QRegularExpression patterns[] = {
        QRegularExpression(QStringLiteral("constraint \"(\\w+)\"")),
        QRegularExpression(QStringLiteral("constraint '(\\w+)'")),
        QRegularExpression(QStringLiteral("constraint (\\w+_fkey)")),
    };
    for (const auto& re : patterns) {
        const auto m = re.match(message);
        if (m.hasMatch()) return m.captured(1);
    }
    Logs::warn.print(
        QStringLiteral("FK violation detected but could not parse constraint name from: ") +
            message,
        {.name = kName});
    // This word has no _fkey ending, so FkViolationHandler finds no column for it and raises the
    // violation again.
    return QStringLiteral("unknown");
}

// Returns the answer's data or throws a type that tells the caller what went wrong:
// StaleForeignKeyException for a foreign-key refusal, TargetRowMissingException for an update that
// met no row, GraphqlRequestError for the rest. A uniqueness violation is logged and returned as
// data unless uniqueIsFailure is set, so a create can still look up its row.
QFuture<Json> MutationUploadService::mutate(QString document, QString operationName, Json variables,
                                            bool uniqueIsFailure) {
    GraphqlRequest request{.document = std::move(document),
                           .operationName = std::move(operationName),
                           .variables = std::move(variables),
                           .cachePolicy = GraphqlCachePolicy::noCache,
                           .isMutation = true};
    const GraphqlResponse response = co_await _client->execute(request);
    if (!response.hasError()) {
        // An answer with neither errors nor data says nothing about the write, and returning it
        // would let an update or delete count as sent.
        if (!response.data.is_object())
            throw GraphqlRequestError(QStringLiteral("Mutation ") + request.operationName +
                                      QStringLiteral(" answered without data"));
        for (auto it = response.data.begin(); it != response.data.end(); ++it) {
            const std::string& key = it.key();
            // Matches keys like update_shows_by_pk whose value is null, meaning that no row had
            // that id. Null insert and delete fields pass: createRow handles the first, and the
            // second means the row is already gone.
            if (key.rfind("update_", 0) == 0 && key.size() > 6 &&
                key.compare(key.size() - 6, 6, "_by_pk") == 0 && it.value().is_null())
                throw TargetRowMissingException(QString::fromStdString(key));
        }
        co_return response.data;
    }
    // Several errors can stand in one message, joined by a semicolon and a space; splitting them
    // lets parseConstraint see just the part about the foreign key.
    const QStringList messages = response.errorMessage->split(QStringLiteral("; "));
    const bool unique = std::any_of(messages.begin(), messages.end(), [](const QString& m) {
        return m.contains(QLatin1String("Uniqueness violation")) ||
               m.contains(QLatin1String("unique constraint"));
    });
    // A uniqueness violation is read first, whatever else the messages name: a refusal that
    // also mentions a foreign key must not start the recovery, which would create the parent
    // again on the server under a new id.
    if (unique) {
        if (uniqueIsFailure) throw GraphqlRequestError(*response.errorMessage);
        Logs::warn.print(QStringLiteral("Constraint violation (likely already synced): ") +
                             messages.value(0),
                         {.name = kName});
        co_return response.data.is_object() ? response.data : Json::object();
    }
    for (const QString& m : messages)
        if (m.contains(QLatin1String("Foreign key violation")))
            throw StaleForeignKeyException(m, parseConstraint(m));
    throw GraphqlRequestError(*response.errorMessage);
}

// Edits the payload in place and returns the same object. The id check comes before the erase,
// since afterwards a row that already exists on the server could no longer be told from a new one.
Json& MutationUploadService::prepareForInsert(Json& map, bool guardExisting,
                                              const std::vector<std::string>& strip,
                                              bool supportsClientUuid) const {
    if (guardExisting) {
        const Json* id = json::find(map, "id");
        if (id && id->is_number_integer())
            throw EntityAlreadyCreatedException(id->get<std::int64_t>());
    }
    map.erase("id");
    // This is the value lookupByClientUuid later searches by. Brands pass false because they are
    // matched by name.
    if (supportsClientUuid && _clientUuid) map["client_uuid"] = _clientUuid->toStdString();
    map.erase("created_by_id");
    for (const std::string& k : strip)
        map.erase(k);
    // Nulls are left out so that the server's column defaults can apply: {name: A, patch_id: null}
    // is sent as {name: A}. erase returns the next position, so the iterator is advanced by hand
    // only when nothing was removed.
    for (auto it = map.begin(); it != map.end();) {
        if (it.value().is_null())
            it = map.erase(it);
        else
            ++it;
    }
    return map;
}

// Unlike the insert version this keeps nulls, because a null in _set clears the column. The fixed
// keys removed here are identity, timestamps and creator, which an edit must not overwrite.
Json& MutationUploadService::prepareForUpdate(Json& map, const std::vector<std::string>& strip) {
    for (const char* k :
         {"id", "created_on", "created_at", "updated_on", "updated_at", "created_by_id"})
        map.erase(k);
    for (const std::string& k : strip)
        map.erase(k);
    return map;
}

// Finds a row left by an earlier send. The table name is written into the text because GraphQL
// variables can't stand for field names, while the UUID goes as a variable. No row gives null; a
// failed request throws, so it isn't mistaken for a row that was not made.
QFuture<MutationUploadService::ServerId> MutationUploadService::lookupByClientUuid(QString table,
                                                                                   QString uuid) {
    GraphqlRequest request{.document =
                               QStringLiteral("query FindByClientUuid($uuid: String!) { %1(where: "
                                              "{client_uuid: {_eq: $uuid}}, limit: 1) { id } }")
                                   .arg(table),
                           .operationName = QStringLiteral("FindByClientUuid"),
                           .variables = Json{{"uuid", uuid.toStdString()}}};
    const GraphqlResponse r = co_await _client->execute(request);
    if (r.hasError()) throw GraphqlRequestError(*r.errorMessage);
    const Json* rows = json::find(r.data, table.toStdString());
    if (!rows || !rows->is_array() || rows->empty()) co_return std::nullopt;
    const Json* id = json::find(rows->front(), "id");
    if (!id || !id->is_number_integer()) co_return std::nullopt;
    co_return id->get<std::int64_t>();
}

// Expects an object already through prepareForInsert, which puts the client UUID in. Suppose the
// first send stored row 57 but its answer was lost: the resend either gets 57 from the insert
// itself, or gets no row and finds 57 by UUID. With neither, requireCreated throws, so a returned
// id is set.
QFuture<MutationUploadService::ServerId>
MutationUploadService::createRow(const Kind& kind, Json object, QString document) {
    if (document.isEmpty()) document = createDocument(kind);
    const std::optional<QString> uuid = _clientUuid;
    auto call1 = mutate(document, QStringLiteral("Create") + kind.label,
                        Json{{"object", std::move(object)}});
    const Json data = co_await call1;
    ServerId id = idIn(data, "insert_" + kind.table.toStdString() + "_one");
    // A uniqueness violation on the client-UUID key means the row exists from an earlier
    // send whose answer was lost: attach that row instead of counting a success without id.
    if (!id && uuid) id = co_await lookupByClientUuid(kind.table, *uuid);
    co_return requireCreated(kind, id);
}

std::int64_t MutationUploadService::requireCreated(const Kind& kind, ServerId id) {
    // Without a row the server may hold nothing: counting the create as sent would drop the
    // outbox row and leave the local row without a server id for good.
    if (!id) throw CreateWithoutRowError(kind.table);
    return *id;
}

// With an empty name kShow yields UpdateShow; uploadEffect passes its own name for its second
// step. A row missing on the server raises TargetRowMissingException from mutate.
QFuture<void> MutationUploadService::updateRow(const Kind& kind, std::int64_t serverId,
                                               Json changes, QString operationName) {
    if (operationName.isEmpty()) operationName = QStringLiteral("Update") + kind.label;
    // An update refused for a uniqueness violation changed nothing on the server (a row never
    // collides with its own values, so it cannot mean "already sent"): counting it as sent
    // would drop the outbox row with the edit never made. It fails, and the row stays.
    auto call2 = mutate(updateDocument(kind, operationName), operationName,
                        Json{{"id", serverId}, {"changes", std::move(changes)}}, true);
    co_await call2;
}

QFuture<void> MutationUploadService::deleteRow(const Kind& kind, std::int64_t serverId) {
    auto call3 =
        mutate(deleteDocument(kind), QStringLiteral("Delete") + kind.label, Json{{"id", serverId}});
    co_await call3;
}

// The row was deleted here while its create was on its way. Its delete queued nothing, for the
// row had no server id yet, so the row just made on the server is the only trace left: without
// this it would come back with the next full download.
QFuture<void> MutationUploadService::withdrawCreated(const Kind& kind, std::int64_t serverId) {
    Logs::info.print(QStringLiteral("%1 %2 was deleted here while its create was sent: deleting "
                                    "it on the server too")
                         .arg(kind.table)
                         .arg(serverId),
                     {.name = kName});
    auto call = deleteRow(kind, serverId);
    co_await call;
}

// Shared path for entities whose upload is one payload and one row. convert gets the snapshot and
// returns a future of a ServerPayload; repo has to offer getById, getServerId and attachServerId.
// A create returns the new server id, an update the one it used, a delete null.
template <class Repo, class Convert>
QFuture<MutationUploadService::ServerId>
MutationUploadService::common(const Kind& kind, const Repo* repo, std::int64_t localId,
                              ServerId serverId, QString operation, Convert convert) {
    // Handled before the row is loaded, because the local row may already be gone by the time its
    // delete is sent. Without a server id, passed in or stored, there is nothing to name on the
    // server and no request goes out.
    if (operation == kDelete) {
        ServerId sid = serverId;
        if (!sid) sid = co_await repo->getServerId(localId);
        if (sid) co_await deleteRow(kind, *sid);
        co_return std::nullopt;
    }
    if (operation != kCreate && operation != kUpdate)
        throw UploadArgumentError(QStringLiteral("Unknown operation: ") + operation);
    const auto snap = co_await repo->getById(localId);
    if (!snap) throw UploadStateError(notFound(kind, localId));
    ServerPayload payload = co_await convert(*snap);
    if (operation == kCreate) {
        prepareForInsert(payload.json, true, kind.strip);
        const ServerId id = co_await createRow(kind, std::move(payload.json));
        // False from attachServerId is the sign that the local row vanished during the send. The
        // id is returned either way.
        if (id && !co_await repo->attachServerId(localId, *id)) co_await withdrawCreated(kind, *id);
        co_return id;
    }
    ServerId sid = serverId;
    if (!sid) sid = co_await repo->getServerId(localId);
    if (!sid) throw UploadStateError(noServerId(kind, localId));
    dropUnsettled(payload);
    prepareForUpdate(payload.json, kind.strip);
    auto call4 = updateRow(kind, *sid, std::move(payload.json));
    co_await call4;
    co_return sid;
}

// Wraps a finished value in a future, so converters that don't wait can be used where common
// awaits one.
template <class T> QFuture<T> ready(T v) {
    QPromise<T> p;
    p.start();
    p.addResult(std::move(v));
    p.finish();
    return p.future();
}

// ---- per entity ----

QFuture<MutationUploadService::ServerId>
MutationUploadService::uploadBrand(std::int64_t localId, ServerId serverId, QString operation) {
    if (operation == kDelete || (operation != kCreate && operation != kUpdate))
        co_return co_await common(
            kBrand, _cache->brandRepo.get(), localId, serverId, operation,
            [](const BrandSnapshot& s) { return ready(UploadPayloads::brand(s)); });
    const auto snap = co_await _cache->brandRepo->getById(localId);
    if (!snap) throw UploadStateError(notFound(kBrand, localId));
    // Brands are shared by name: a create or an update is the upsert by name.
    co_await ensureBrandSynced(localId);
    // An answer without the brand's row leaves the brand unsent: the outbox row stays.
    co_return requireCreated(kBrand, co_await _cache->brandRepo->getServerId(localId));
}

QFuture<MutationUploadService::ServerId>
MutationUploadService::uploadFixtureProfile(std::int64_t localId, ServerId serverId,
                                            QString operation) {
    return common(kProfile, _cache->fixtureProfileRepo.get(), localId, serverId, operation,
                  [this](FixtureProfileSnapshot s) { return _payloads.fixtureProfile(s); });
}

// Upserts the brand by its unique name. On a conflict the name is rewritten with itself, so the
// server returns the existing row and its id can be attached here.
QFuture<void> MutationUploadService::ensureBrandSynced(std::int64_t brandLocalId) {
    const auto brand = co_await _cache->brandRepo->getById(brandLocalId);
    if (!brand) co_return;
    ServerPayload p = UploadPayloads::brand(*brand);
    // Both flags are false: a brand that already has a server id may pass through again, and its
    // name, not a client UUID, identifies the row.
    prepareForInsert(p.json, false, {}, false);
    auto call5 = mutate(
        QStringLiteral("mutation CreateBrand($object: brands_insert_input!) { insert_brands_one("
                       "object: $object, on_conflict: {constraint: brands_name_key, "
                       "update_columns: [name]}) { id } }"),
        QStringLiteral("CreateBrand"), Json{{"object", std::move(p.json)}});
    const Json data = co_await call5;
    // No id leaves the local brand as it was; uploadBrand notices this through requireCreated.
    if (const ServerId id = idIn(data, "insert_brands_one"))
        co_await _cache->brandRepo->attachServerId(brandLocalId, *id);
}

// A create sends the fixture and its brand in one mutation; an update first sees to it that the
// brand is synced, then sends the fixture alone. Deletes and unknown operations go to common.
QFuture<MutationUploadService::ServerId>
MutationUploadService::uploadFixture(std::int64_t localId, ServerId serverId, QString operation) {
    if (operation != kCreate && operation != kUpdate)
        co_return co_await common(kFixture, _cache->fixtureRepo.get(), localId, serverId, operation,
                                  [this](FixtureSnapshot s) { return _payloads.fixture(s, true); });
    const auto snap = co_await _cache->fixtureRepo->getById(localId);
    if (!snap) throw UploadStateError(notFound(kFixture, localId));
    if (operation == kCreate) {
        ServerPayload p = co_await _payloads.fixture(*snap, false);
        prepareForInsert(p.json);
        // The nested brand object below provides the link, so brand_id must not stand beside it.
        p.json.erase("brand_id");
        std::optional<BrandSnapshot> brand;
        if (snap->brandId) brand = co_await _cache->brandRepo->getById(*snap->brandId);
        if (brand)
            p.json["brand"] = Json{
                {"data", {{"name", brand->name.toStdString()}}},
                {"on_conflict",
                 {{"constraint", "brands_name_key"}, {"update_columns", Json::array({"name"})}}}};
        const std::optional<QString> uuid = _clientUuid;
        auto call6 = mutate(createDocument(kFixture, QStringLiteral("id brand { id }")),
                            QStringLiteral("CreateFixture"), Json{{"object", std::move(p.json)}});
        const Json data = co_await call6;
        ServerId id = idIn(data, "insert_fixtures_one");
        // When the row is found by UUID, data holds no brand object, so no brand id is attached
        // below; a later update of the fixture then runs ensureBrandSynced for a brand still
        // without one.
        if (!id && uuid) id = co_await lookupByClientUuid(kFixture.table, *uuid);
        if (!co_await _cache->fixtureRepo->attachServerId(localId, requireCreated(kFixture, id))) {
            co_await withdrawCreated(kFixture, *id);
            co_return id;
        }
        if (brand && snap->brandId) {
            const Json* row = json::find(data, "insert_fixtures_one");
            // The fixture row is itself searched for its brand object, so idIn returns the brand's
            // id, not the fixture's.
            if (row && row->is_object())
                if (const ServerId brandId = idIn(*row, "brand"))
                    co_await _cache->brandRepo->attachServerId(*snap->brandId, *brandId);
        }
        co_return id;
    }
    // Has to come before the payload is built, so that the brand's new server id can be found when
    // brand_id is translated.
    if (snap->brandId && !(co_await _cache->brandRepo->getServerId(*snap->brandId)))
        co_await ensureBrandSynced(*snap->brandId);
    ServerPayload p = co_await _payloads.fixture(*snap, true);
    ServerId sid = serverId;
    if (!sid) sid = co_await _cache->fixtureRepo->getServerId(localId);
    if (!sid) throw UploadStateError(noServerId(kFixture, localId));
    dropUnsettled(p);
    prepareForUpdate(p.json);
    auto call7 = updateRow(kFixture, *sid, std::move(p.json));
    co_await call7;
    co_return sid;
}

QFuture<MutationUploadService::ServerId>
MutationUploadService::uploadFixtureGroup(std::int64_t localId, ServerId serverId,
                                          QString operation) {
    return common(kGroup, _cache->fixtureGroupRepo.get(), localId, serverId, operation,
                  [this](FixtureGroupSnapshot s) { return _payloads.fixtureGroup(s); });
}

// A membership pair has no id of its own, so the entry carries both local ids as JSON, for example
// {fixture_group_local_id: 4, fixture_local_id: 9}. Both rows need a server id first; if one is
// missing, MissingDependencyException defers the entry, for deletes as well.
QFuture<void> MutationUploadService::uploadFixtureGroupFixture(QString operation,
                                                               std::optional<QString> payloadJson) {
    if (!payloadJson)
        throw UploadStateError(
            QStringLiteral("fixture_group_fixture mutation requires payloadJson"));
    const Json doc = json::parseText(*payloadJson);
    const auto groupLocal = doc.at("fixture_group_local_id").get<std::int64_t>();
    const auto fixtureLocal = doc.at("fixture_local_id").get<std::int64_t>();
    const auto groupId = co_await _cache->fixtureGroupRepo->getServerId(groupLocal);
    if (!groupId)
        throw MissingDependencyException(QStringLiteral("FixtureGroup localId=") +
                                         QString::number(groupLocal) +
                                         QStringLiteral(" has not been synced to server yet"));
    const auto fixtureId = co_await _cache->fixtureRepo->getServerId(fixtureLocal);
    if (!fixtureId)
        throw MissingDependencyException(QStringLiteral("Fixture localId=") +
                                         QString::number(fixtureLocal) +
                                         QStringLiteral(" has not been synced to server yet"));
    if (operation == kCreate) {
        // A pair removed here since the create was queued is not sent; returning normally counts
        // the entry as done.
        const auto members = co_await _cache->fixtureGroupRepo->getFixtureIdsForGroup(groupLocal);
        if (std::find(members.begin(), members.end(), fixtureLocal) == members.end()) {
            Logs::debug.print(QStringLiteral("fixture_group_fixture row no longer exists locally "
                                             "(group=%1, fixture=%2) — skipping")
                                  .arg(groupLocal)
                                  .arg(fixtureLocal),
                              {.name = kName});
            co_return;
        }
        // The empty update_columns makes inserting an existing pair a no-op. The field is then
        // null, which mutate accepts, so a resend succeeds without a client UUID.
        auto call8 = mutate(
            QStringLiteral("mutation CreateFixtureGroupFixture($object: "
                           "fixture_group_fixtures_insert_input!) { "
                           "insert_fixture_group_fixtures_one(object: $object, on_conflict: "
                           "{constraint: fixture_group_fixtures_pkey, update_columns: []}) { "
                           "fixture_group_id } }"),
            QStringLiteral("CreateFixtureGroupFixture"),
            Json{{"object", {{"fixture_group_id", *groupId}, {"fixture_id", *fixtureId}}}});
        co_await call8;
    } else if (operation == kDelete) {
        // Filters by both ids because the pair is the key. Zero affected rows is no error, so a
        // repeated delete passes.
        auto call9 = mutate(
            QStringLiteral("mutation DeleteFixtureGroupFixture($groupId: Int!, $fixtureId: Int!) "
                           "{ delete_fixture_group_fixtures(where: {fixture_group_id: {_eq: "
                           "$groupId}, fixture_id: {_eq: $fixtureId}}) { affected_rows } }"),
            QStringLiteral("DeleteFixtureGroupFixture"),
            Json{{"groupId", *groupId}, {"fixtureId", *fixtureId}});
        co_await call9;
    } else {
        Logs::warn.print(QStringLiteral("Unexpected operation \"") + operation +
                             QStringLiteral("\" for fixture_group_fixture"),
                         {.name = kName});
    }
}

QFuture<MutationUploadService::ServerId>
MutationUploadService::uploadPatch(std::int64_t localId, ServerId serverId, QString operation) {
    return common(kPatch, _cache->patchRepo.get(), localId, serverId, operation,
                  [this](PatchSnapshot s) { return _payloads.patch(s); });
}

QFuture<MutationUploadService::ServerId>
MutationUploadService::uploadEffectPreset(std::int64_t localId, ServerId serverId,
                                          QString operation) {
    return common(kEffectPreset, _cache->effectPresetRepo.get(), localId, serverId, operation,
                  [this](EffectPresetSnapshot s) { return _payloads.effectPreset(s); });
}

QFuture<MutationUploadService::ServerId>
MutationUploadService::uploadPanelItemPreset(std::int64_t localId, ServerId serverId,
                                             QString operation) {
    const auto user = _userId;
    return common(kPanelItemPreset, _cache->panelItemPresetRepo.get(), localId, serverId, operation,
                  [user](const PanelItemPresetSnapshot& s) {
                      return ready(UploadPayloads::panelItemPreset(s, user));
                  });
}

// Creates an effect in two steps: the insert goes without links to other effects, then an update
// adds them. The links are checked before anything is sent, so a missing one leaves the server
// untouched. Updates and deletes take the common path.
QFuture<MutationUploadService::ServerId>
MutationUploadService::uploadEffect(std::int64_t localId, ServerId serverId, QString operation) {
    if (operation != kCreate)
        co_return co_await common(kEffect, _cache->effectRepo.get(), localId, serverId, operation,
                                  [this](EffectSnapshot s) { return _payloads.effect(s); });
    const auto* repo = _cache->effectRepo.get();
    const auto snap = co_await repo->getById(localId);
    if (!snap) throw UploadStateError(notFound(kEffect, localId));
    const bool selfRefs = snap->sequenceLocalId || snap->fadeFromLocalId || snap->fadeToLocalId;
    const std::pair<std::optional<std::int64_t>, const char*> refs[] = {
        {snap->sequenceLocalId, "Parent sequence effect localId="},
        {snap->fadeFromLocalId, "FadeFrom effect localId="},
        {snap->fadeToLocalId, "FadeTo effect localId="},
    };
    // A link whose effect has no server id yet stops the create here: with fadeFromLocalId 8
    // unsent, the message names 8 and the entry waits for a later pass.
    for (const auto& [ref, what] : refs) {
        if (!ref) continue;
        if (!(co_await repo->getServerId(*ref)))
            throw MissingDependencyException(QString::fromLatin1(what) + QString::number(*ref) +
                                             QStringLiteral(" has not been synced to server yet"));
    }
    // The full snapshot is kept for the second step; only this copy loses its links.
    EffectSnapshot first = *snap;
    if (selfRefs) {
        first.sequenceLocalId.reset();
        first.fadeFromLocalId.reset();
        first.fadeToLocalId.reset();
    }
    ServerPayload p = co_await _payloads.effect(first);
    prepareForInsert(p.json);
    const ServerId id = co_await createRow(kEffect, std::move(p.json));
    if (id && !co_await repo->attachServerId(localId, *id)) {
        co_await withdrawCreated(kEffect, *id);
        co_return id;
    }
    if (selfRefs && id) {
        // A self reference that no longer resolves (its effect lost its server id meanwhile)
        // keeps the row pending: the replay finds the effect created and sends an update.
        ServerPayload full = co_await _payloads.effect(*snap);
        Json changes = Json::object();
        // Takes only links that resolved. With a sequence on server id 40 and no fades, changes is
        // {sequence_parent_id: 40}, so the update doesn't touch the fade columns.
        for (const char* key : {"sequence_parent_id", "fade_from_id", "fade_to_id"})
            if (const Json* v = json::find(full.json, key); v && !v->is_null()) changes[key] = *v;
        if (!changes.empty()) {
            auto call10 =
                updateRow(kEffect, *id, std::move(changes), QStringLiteral("UpdateEffectSelfRefs"));
            co_await call10;
        }
    }
    co_return id;
}

QFuture<MutationUploadService::ServerId>
MutationUploadService::uploadPlaybackFile(std::int64_t localId, ServerId serverId,
                                          QString operation) {
    return common(
        kPlaybackFile, _cache->playbackFileRepo.get(), localId, serverId, operation,
        [](const PlaybackFileSnapshot& s) { return ready(UploadPayloads::playbackFile(s)); });
}

QFuture<MutationUploadService::ServerId>
MutationUploadService::uploadShow(std::int64_t localId, ServerId serverId, QString operation) {
    return common(kShow, _cache->showRepo.get(), localId, serverId, operation,
                  [this](ShowSnapshot s) { return _payloads.show(s); });
}

QFuture<MutationUploadService::ServerId>
MutationUploadService::uploadTimelineRow(std::int64_t localId, ServerId serverId,
                                         QString operation) {
    return common(kRow, _cache->timelineRowRepo.get(), localId, serverId, operation,
                  [this](TimelineRowSnapshot s) { return _payloads.timelineRow(s); });
}

QFuture<MutationUploadService::ServerId>
MutationUploadService::uploadTimelineFrame(std::int64_t localId, ServerId serverId,
                                           QString operation) {
    return common(kFrame, _cache->timelineFrameRepo.get(), localId, serverId, operation,
                  [this](TimelineFrameSnapshot s) { return _payloads.timelineFrame(s); });
}

// Neither show_ids nor panel_item_ids is sent with the panel; uploadEffectsPanelShow and
// uploadEffectsPanelItem carry those links.
QFuture<MutationUploadService::ServerId>
MutationUploadService::uploadEffectsPanel(std::int64_t localId, ServerId serverId,
                                          QString operation) {
    return common(kEffectsPanel, _cache->effectsPanelRepo.get(), localId, serverId, operation,
                  [this](EffectsPanelSnapshot s) { return _payloads.effectsPanel(s); });
}

QFuture<MutationUploadService::ServerId>
MutationUploadService::uploadEffectsPanelItem(std::int64_t localId, ServerId serverId,
                                              QString operation) {
    return common(kEffectsPanelItem, _cache->effectsPanelItemRepo.get(), localId, serverId,
                  operation,
                  [this](EffectsPanelItemSnapshot s) { return _payloads.effectsPanelItem(s); });
}

// Has its own path because show links live in the panel repo under separate methods; common would
// call getById and attachServerId for a panel with the link's id.
QFuture<MutationUploadService::ServerId>
MutationUploadService::uploadEffectsPanelShow(std::int64_t localId, ServerId serverId,
                                              QString operation) {
    const auto* repo = _cache->effectsPanelRepo.get();
    if (operation == kDelete) {
        if (serverId) co_await deleteRow(kEffectsPanelShow, *serverId);
        co_return std::nullopt;
    }
    if (operation != kCreate && operation != kUpdate) {
        Logs::warn.print(QStringLiteral("Unexpected operation \"") + operation +
                             QStringLiteral("\" for effects_panel_show"),
                         {.name = kName});
        co_return std::nullopt;
    }
    const auto link = co_await repo->getShowLinkById(localId);
    if (!link) throw UploadStateError(notFound(kEffectsPanelShow, localId));
    if (operation == kCreate) {
        // The same show may stand twice in one queue, so only the client UUID tells a resend
        // (after a lost answer) from a second entry.
        ServerPayload p = co_await _payloads.effectsPanelShow(*link);
        prepareForInsert(p.json, true, {});
        const ServerId id = co_await createRow(kEffectsPanelShow, std::move(p.json));
        // createRow has thrown if no id came back, so the dereference holds. False means the link
        // was removed locally during the send, and the server row is withdrawn.
        if (!co_await repo->attachShowLinkServerId(localId, *id))
            co_await withdrawCreated(kEffectsPanelShow, *id);
        co_return id;
    }
    ServerId sid = serverId;
    if (!sid) sid = co_await repo->getShowLinkServerId(localId);
    if (!sid) throw UploadStateError(noServerId(kEffectsPanelShow, localId));
    ServerPayload p = co_await _payloads.effectsPanelShow(*link);
    prepareForUpdate(p.json);
    auto call12 = updateRow(kEffectsPanelShow, *sid, std::move(p.json));
    co_await call12;
    co_return sid;
}

// kQueuePanel strips panel_item_ids, so the panel's items reach the server through
// uploadQueuePlaybackPanelItem, one entry at a time.
QFuture<MutationUploadService::ServerId>
MutationUploadService::uploadQueuePlaybackPanel(std::int64_t localId, ServerId serverId,
                                                QString operation) {
    return common(kQueuePanel, _cache->queuePlaybackPanelRepo.get(), localId, serverId, operation,
                  [this](QueuePlaybackPanelSnapshot s) { return _payloads.queuePlaybackPanel(s); });
}

QFuture<MutationUploadService::ServerId>
MutationUploadService::uploadQueuePlaybackPanelItem(std::int64_t localId, ServerId serverId,
                                                    QString operation) {
    return common(
        kQueueItem, _cache->queuePlaybackPanelItemRepo.get(), localId, serverId, operation,
        [this](QueuePlaybackPanelItemSnapshot s) { return _payloads.queuePlaybackPanelItem(s); });
}

} // namespace kl
