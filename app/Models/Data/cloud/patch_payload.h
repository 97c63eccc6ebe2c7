#pragma once
// PatchPayload: A patch; fixture and group id lists come from the upload side only.
// One row of the cloud table as it travels over the GraphQL API: snake_case keys, server ids
// in every relation. Reader defaults and writer key order follow the field list below.

#include "Models/Data/cloud/payload_support.h"
#include "Models/Data/flat/fixture_group_snapshot.h"

namespace kl {

struct PatchPayload {
    std::optional<std::int64_t> id;
    QString name;
    std::optional<QString> createdById;
    std::optional<DateTime> createdOn;
    std::optional<DateTime> updatedOn;
    std::optional<IdList> fixtureIds;
    std::optional<IdList> fixtureGroupIds;

    template <class V> static void fields(V& v) {
        v.optInt("id", &PatchPayload::id);
        v.text("name", &PatchPayload::name, "");
        v.optText("created_by_id", &PatchPayload::createdById);
        v.optDate("created_on", &PatchPayload::createdOn);
        v.optDate("updated_on", &PatchPayload::updatedOn);
        v.idList("fixture_ids", &PatchPayload::fixtureIds);
        v.idList("fixture_group_ids", &PatchPayload::fixtureGroupIds);
    }
    static PatchPayload fromJson(const Json& row) { return payload::read<PatchPayload>(row); }
    Json toJson() const { return payload::write(*this); }
    QString toString() const {
        return payload::textForm("PatchPayload",
                                 {{"id", payload::show(id)},
                                  {"name", payload::show(name)},
                                  {"fixtureCount", payload::showCount(fixtureIds)},
                                  {"groupCount", payload::showCount(fixtureGroupIds)}});
    }
};

// The download direction: the snapshot that the bulk write of downloaded rows stores, every
// relation translated to the local id of a row already stored (MissingDependencyException
// when a required or set optional one has none). `localId`: the row's own, none for a new row.
struct PatchPayloadToSnapshot {
    static PatchSnapshot toLocalSnapshot(const PatchPayload& p, std::optional<std::int64_t> localId,
                                         const PreloadedIdMapper& fixtures,
                                         const PreloadedIdMapper& fixtureGroups);
};

// The upload direction: the server form of a local row, every relation translated to the
// server id of its target through the mappers (which must outlive the future);
// MissingDependencyException (upload kind) when a required one has none.
struct PatchSnapshotToPayload {
    static QFuture<PatchPayload> toServerPayload(PatchSnapshot s, const IdMapper& fixtures,
                                                 const IdMapper& fixtureGroups);
};

} // namespace kl
