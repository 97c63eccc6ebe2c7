#include "Controllers/Database/sql/repos/fixture_repo.h"

#include "Controllers/Helpers/logs.h"

namespace kl {

QFuture<IdMap> DriftFixtureRepo::mapServerToLocalIds(std::vector<std::int64_t> serverIds) const {
    if (serverIds.empty())
        Logs::debug.print("mapServerToLocalIds called with empty serverIds",
                          {.name = QStringLiteral("FixtureRepo")});
    return DriftRepoBase::mapServerToLocalIds(std::move(serverIds));
}

} // namespace kl
