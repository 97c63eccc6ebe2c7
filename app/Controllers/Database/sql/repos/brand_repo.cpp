/*
 * Passes WriteSource::server to upsertImpl whatever source the caller gives, with no user id.
 */
#include "Controllers/Database/sql/repos/brand_repo.h"

namespace kl {

QFuture<std::int64_t> DriftBrandRepo::upsert(const BrandSnapshot& snapshot, WriteSource) const {
    return upsertImpl(snapshot, WriteSource::server, std::nullopt, false);
}

} // namespace kl
