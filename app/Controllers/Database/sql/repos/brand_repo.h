#pragma once
// Brands of the shared fixture library. They come from the cloud only: no brand write ever
// queues an outbox record, whatever the source.

#include "Controllers/Database/sql/repos/entity_repo.h"
#include "Controllers/Database/sql/repos/repo_traits.h"

namespace kl {

class BrandRepository : public EntityRepository<BrandSnapshot>, public LocalIdLookup {
public:
    virtual QFuture<std::int64_t> upsert(const BrandSnapshot& snapshot,
                                         WriteSource source) const = 0;
};

class DriftBrandRepo final : public DriftRepoBase<BrandTraits, BrandRepository> {
public:
    using DriftRepoBase::DriftRepoBase;
    QFuture<std::optional<std::int64_t>> getLocalId(std::int64_t serverId) const override {
        return lookupLocalId(serverId);
    }
    QFuture<std::int64_t> upsert(const BrandSnapshot& snapshot, WriteSource source) const override;
};

} // namespace kl
