#pragma once
// Turns stored fixture rows into domain fixtures: the brand name, the profiles the fixture
// owns, its active profile addressed from its start, its library fixture (hydrated the same
// way) and its node link. Runs inside a job on the database worker:
//
//   store.reading([=](kl::SqlSession&) { return kl::hydrateFixturesOfPatch(store, patchId); });
//
// Downloaded data may name a library fixture that leads back to itself (A's parent is B, B's
// is A); the chain stops at the first fixture met twice, which then has no library fixture.
// An unreadable device MAC becomes the broadcast address with a log line (patch_rules.h), so
// one bad row does not fail the patch. Missing rows are results: "Unknown Brand", no profile.

#include "Controllers/Helpers/show_store.h"
#include "Models/Data/fixture_group.h"

#include <set>

namespace kl {

inline const QString kUnknownBrand = QStringLiteral("Unknown Brand");

// Inside a job.
FixturePtr hydrateFixtureIn(const ShowStore& st, const FixtureSnapshot& snapshot,
                            std::set<std::int64_t> seen = {});
std::optional<FixturePtr> hydrateFixtureByIdIn(const ShowStore& st, std::int64_t localId);
std::vector<FixturePtr> hydrateFixturesOfPatchIn(const ShowStore& st, std::int64_t patchId);

} // namespace kl
