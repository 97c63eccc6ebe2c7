#pragma once
// FixturePayload: A fixture (patched, or a library fixture shared by the System user).
// One row of the cloud table as it travels over the GraphQL API: snake_case keys, server ids
// in every relation. Reader defaults and writer key order follow the field list below.

#include "Models/Data/cloud/payload_support.h"
#include "Models/Data/flat/fixture_snapshot.h"

namespace kl {

struct FixturePayload {
    std::optional<std::int64_t> id;
    QString name = QStringLiteral("Unnamed");
    std::optional<DateTime> createdOn;
    std::optional<std::int64_t> activeProfileId;
    std::optional<std::int64_t> parentFixtureId;
    std::optional<std::int64_t> brandId;
    std::optional<QString> createdById;
    std::optional<std::int64_t> startingDmxAddress;
    std::optional<std::int64_t> patchId;
    std::optional<std::int64_t> universe;
    std::optional<QString> uniqueDmxId;
    std::optional<QString> deviceMac;
    std::optional<std::int64_t> devicePortIndex;
    bool shared = false;
    bool deprecated = false;
    std::optional<DateTime> updatedOn;
    bool verified = false;
    std::optional<std::int64_t> rdmDeviceModel;

    template <class V> static void fields(V& v) {
        v.optInt("id", &FixturePayload::id);
        v.text("name", &FixturePayload::name, "Unnamed");
        v.optDate("created_on", &FixturePayload::createdOn);
        v.optInt("active_profile_id", &FixturePayload::activeProfileId);
        v.optInt("parent_fixture_id", &FixturePayload::parentFixtureId);
        v.optInt("brand_id", &FixturePayload::brandId);
        v.optText("created_by_id", &FixturePayload::createdById);
        v.optInt("starting_dmx_address", &FixturePayload::startingDmxAddress);
        v.optInt("patch_id", &FixturePayload::patchId);
        v.optInt("universe", &FixturePayload::universe);
        v.optText("unique_dmx_id", &FixturePayload::uniqueDmxId);
        v.optText("device_mac", &FixturePayload::deviceMac);
        v.optInt("device_port_index", &FixturePayload::devicePortIndex);
        v.boolean("shared", &FixturePayload::shared, false);
        v.boolean("deprecated", &FixturePayload::deprecated, false);
        v.optDate("updated_on", &FixturePayload::updatedOn);
        v.boolean("verified", &FixturePayload::verified, false);
        v.optInt("rdm_device_model", &FixturePayload::rdmDeviceModel);
    }
    static FixturePayload fromJson(const Json& row) { return payload::read<FixturePayload>(row); }
    Json toJson() const { return payload::write(*this); }
    QString toString() const {
        return payload::textForm("FixturePayload", {{"id", payload::show(id)},
                                                    {"name", payload::show(name)},
                                                    {"brandId", payload::show(brandId)}});
    }
};

// The download direction: the snapshot that the bulk write of downloaded rows stores, every
// relation translated to the local id of a row already stored (MissingDependencyException
// when a required or set optional one has none). `localId`: the row's own, none for a new row.
struct FixturePayloadToSnapshot {
    static FixtureSnapshot
    toLocalSnapshot(const FixturePayload& p, std::optional<std::int64_t> localId,
                    const PreloadedIdMapper& brands, const PreloadedIdMapper& fixtures,
                    const PreloadedIdMapper& patches, const PreloadedIdMapper& profiles);
};

// The upload direction: the server form of a local row, every relation translated to the
// server id of its target through the mappers (which must outlive the future);
// MissingDependencyException (upload kind) when a required one has none.
struct FixtureSnapshotToPayload {
    static QFuture<FixturePayload> toServerPayload(FixtureSnapshot s, const IdMapper& fixtures,
                                                   const IdMapper& patches,
                                                   const IdMapper& profiles,
                                                   const IdMapper* brandMapper = nullptr);
};

} // namespace kl
