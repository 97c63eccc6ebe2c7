#pragma once
// FixtureProfilePayload: A fixture profile; `channels` is the channel list document as text.
// One row of the cloud table as it travels over the GraphQL API: snake_case keys, server ids
// in every relation. Reader defaults and writer key order follow the field list below.

#include "Models/Data/cloud/payload_support.h"
#include "Models/Data/flat/fixture_profile_snapshot.h"

namespace kl {

struct FixtureProfilePayload {
    std::optional<std::int64_t> id;
    std::optional<QString> channels;
    std::optional<QString> colorMode;
    bool isTemplate = false;
    std::optional<std::int64_t> fixtureId;
    std::optional<QString> createdById;
    std::optional<DateTime> createdOn;
    std::optional<QString> name;
    bool shared = false;
    std::optional<DateTime> updatedOn;
    bool verified = false;

    template <class V> static void fields(V& v) {
        v.optInt("id", &FixtureProfilePayload::id);
        v.jsonText("channels", &FixtureProfilePayload::channels);
        v.optText("color_mode", &FixtureProfilePayload::colorMode);
        v.boolean("is_template", &FixtureProfilePayload::isTemplate, false);
        v.optInt("fixture_id", &FixtureProfilePayload::fixtureId);
        v.optText("created_by_id", &FixtureProfilePayload::createdById);
        v.optDate("created_on", &FixtureProfilePayload::createdOn);
        v.optText("name", &FixtureProfilePayload::name);
        v.boolean("shared", &FixtureProfilePayload::shared, false);
        v.optDate("updated_on", &FixtureProfilePayload::updatedOn);
        v.boolean("verified", &FixtureProfilePayload::verified, false);
    }
    static FixtureProfilePayload fromJson(const Json& row) {
        return payload::read<FixtureProfilePayload>(row);
    }
    Json toJson() const { return payload::write(*this); }
    QString toString() const {
        return payload::textForm("FixtureProfilePayload",
                                 {{"id", payload::show(id)},
                                  {"name", payload::show(name)},
                                  {"fixtureId", payload::show(fixtureId)}});
    }
};

// The download direction: the snapshot that the bulk write of downloaded rows stores, every
// relation translated to the local id of a row already stored (MissingDependencyException
// when a required or set optional one has none). `localId`: the row's own, none for a new row.
struct FixtureProfilePayloadToSnapshot {
    static FixtureProfileSnapshot toLocalSnapshot(const FixtureProfilePayload& p,
                                                  std::optional<std::int64_t> localId,
                                                  const PreloadedIdMapper& fixtures);
};

// The upload direction: the server form of a local row, every relation translated to the
// server id of its target through the mappers (which must outlive the future);
// MissingDependencyException (upload kind) when a required one has none.
struct FixtureProfileSnapshotToPayload {
    static QFuture<FixtureProfilePayload> toServerPayload(FixtureProfileSnapshot s,
                                                          const IdMapper& fixtures);
};

} // namespace kl
