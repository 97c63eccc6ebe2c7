#pragma once
// The fixture universe sync's store in the application: the fixture repository of the local
// database. The repository is looked up at each call, not at build, so building the sync with
// the engine at the first frame opens nothing; a lookup that fails (no database) fails that
// call's future, which the sync logs.
// UI thread only.

#include "Providers/network/fixture_universe_sync.h"

#include <functional>
#include <memory>

namespace kl {

class FixtureRepository;
class ProviderContainer;

class RepositoryFixtureUniverseStore final : public FixtureUniverseStore {
public:
    using RepositoryLookup = std::function<std::shared_ptr<FixtureRepository>()>;
    explicit RepositoryFixtureUniverseStore(RepositoryLookup repository)
        : _repository(std::move(repository)) {}
    // The repository of the container's database (opening it on first use).
    static std::shared_ptr<RepositoryFixtureUniverseStore> inContainer(ProviderContainer& c);

    QFuture<std::vector<FixtureSnapshot>> currentFixtures() override;
    QFuture<std::vector<int>> moveToUniverse(std::vector<int> localIds, QString mac, int port,
                                             int universe) override;

private:
    RepositoryLookup _repository;
};

} // namespace kl
