#include "Models/Data/cloud/brand_payload.h"

namespace kl {

BrandSnapshot BrandPayloadToSnapshot::toLocalSnapshot(const BrandPayload& p,
                                                      std::optional<std::int64_t> localId) {
    BrandSnapshot s;
    s.localId = localId.value_or(0);
    s.serverId = p.id;
    s.name = p.name;
    s.updatedOn = p.updatedOn;
    if (p.estaManufacturerCode) s.estaManufacturerCode = int(*p.estaManufacturerCode);
    return s;
}

BrandPayload BrandSnapshotToPayload::toServerPayload(const BrandSnapshot& s) {
    BrandPayload p;
    p.id = s.serverId;
    p.name = s.name;
    p.updatedOn = s.updatedOn;
    p.estaManufacturerCode = payload::widen(s.estaManufacturerCode);
    return p;
}

} // namespace kl
