#pragma once
// FixtureGroupPayload: A fixture group with the server ids of its members.
// One row of the cloud table as it travels over the GraphQL API: snake_case keys, server ids
// in every relation. Reader defaults and writer key order follow the field list below.

#include "Models/Data/cloud/payload_support.h"
#include "Models/Data/flat/fixture_group_snapshot.h"

namespace kl {

struct FixtureGroupPayload {
    std::optional<std::int64_t> id;
    QString name;
    std::optional<std::int64_t> patchId;
    std::optional<DateTime> updatedOn;
    std::optional<IdList> fixtureIds;

    template <class V> static void fields(V& v) {
        v.optInt("id", &FixtureGroupPayload::id);
        v.text("name", &FixtureGroupPayload::name, "");
        v.optInt("patch_id", &FixtureGroupPayload::patchId);
        v.optDate("updated_on", &FixtureGroupPayload::updatedOn);
        v.idList("fixture_ids", &FixtureGroupPayload::fixtureIds);
    }
    static FixtureGroupPayload fromJson(const Json& row) {
        return payload::read<FixtureGroupPayload>(row);
    }
    Json toJson() const { return payload::write(*this); }
    QString toString() const {
        return payload::textForm("FixtureGroupPayload",
                                 {{"id", payload::show(id)},
                                  {"name", payload::show(name)},
                                  {"patchId", payload::show(patchId)},
                                  {"fixtureCount", payload::showCount(fixtureIds)}});
    }
};

// The download direction: the snapshot that the bulk write of downloaded rows stores, every
// relation translated to the local id of a row already stored (MissingDependencyException
// when a required or set optional one has none). `localId`: the row's own, none for a new row.
struct FixtureGroupPayloadToSnapshot {
    static FixtureGroupSnapshot toLocalSnapshot(const FixtureGroupPayload& p,
                                                std::optional<std::int64_t> localId,
                                                const PreloadedIdMapper& fixtures,
                                                const PreloadedIdMapper& patches);
};

// The upload direction: the server form of a local row, every relation translated to the
// server id of its target through the mappers (which must outlive the future);
// MissingDependencyException (upload kind) when a required one has none.
struct FixtureGroupSnapshotToPayload {
    static QFuture<FixtureGroupPayload>
    toServerPayload(FixtureGroupSnapshot s, const IdMapper& fixtures, const IdMapper& patches);
};

} // namespace kl
