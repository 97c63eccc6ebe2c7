#pragma once
// BrandPayload: A brand of the fixture library.
// One row of the cloud table as it travels over the GraphQL API: snake_case keys, server ids
// in every relation. Reader defaults and writer key order follow the field list below.

#include "Models/Data/cloud/payload_support.h"
#include "Models/Data/flat/fixture_group_snapshot.h"

namespace kl {

struct BrandPayload {
    std::optional<std::int64_t> id;
    QString name;
    std::optional<DateTime> updatedOn;
    std::optional<std::int64_t> estaManufacturerCode;

    template <class V> static void fields(V& v) {
        v.optInt("id", &BrandPayload::id);
        v.text("name", &BrandPayload::name, "");
        v.optDate("updated_on", &BrandPayload::updatedOn);
        v.optInt("esta_manufacturer_code", &BrandPayload::estaManufacturerCode);
    }
    static BrandPayload fromJson(const Json& row) { return payload::read<BrandPayload>(row); }
    Json toJson() const { return payload::write(*this); }
    QString toString() const {
        return payload::textForm("BrandPayload",
                                 {{"id", payload::show(id)}, {"name", payload::show(name)}});
    }
};

// The download direction: the snapshot that the bulk write of downloaded rows stores, every
// relation translated to the local id of a row already stored (MissingDependencyException
// when a required or set optional one has none). `localId`: the row's own, none for a new row.
struct BrandPayloadToSnapshot {
    static BrandSnapshot toLocalSnapshot(const BrandPayload& p,
                                         std::optional<std::int64_t> localId);
};

// The upload direction: the server form of a local row (no relations to translate).
struct BrandSnapshotToPayload {
    static BrandPayload toServerPayload(const BrandSnapshot& s);
};

} // namespace kl
