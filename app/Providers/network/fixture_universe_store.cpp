/*
 * Serves the universe sync's reads and writes from the fixture repository, and turns an exception
 * thrown while starting a call into a failed future, so that callers have a single error path.
 */
#include "Providers/network/fixture_universe_store.h"

#include "Controllers/Database/sql/repos/fixture_repo.h"
#include "Providers/repos/database_provider.h"
#include "Providers/repos/repo_providers.h"

#include <QPromise>
#include <exception>

namespace kl {

namespace {
// The future is already finished when it is returned; asking it for results rethrows the stored
// exception.
template <class T> QFuture<T> failed(std::exception_ptr e) {
    QPromise<T> p;
    p.start();
    p.setException(e);
    p.finish();
    return p.future();
}
} // namespace

std::shared_ptr<RepositoryFixtureUniverseStore>
RepositoryFixtureUniverseStore::inContainer(ProviderContainer& c) {
    // The lookup keeps a plain pointer, so the container must outlive the store.
    ProviderContainer* container = &c;
    return std::make_shared<RepositoryFixtureUniverseStore>([container] {
        container->read(databaseProvider);
        return container->read(fixtureRepoProvider);
    });
}

QFuture<std::vector<FixtureSnapshot>> RepositoryFixtureUniverseStore::currentFixtures() {
    try {
        // The catch covers only what is thrown before a future exists; later errors travel in the
        // repository's own future.
        return _repository()->getAll();
    } catch (...) {
        return failed<std::vector<FixtureSnapshot>>(std::current_exception());
    }
}

QFuture<std::vector<int>> RepositoryFixtureUniverseStore::moveToUniverse(std::vector<int> localIds,
                                                                         QString mac, int port,
                                                                         int universe) {
    try {
        // A user write: each change also queues its outbox update for the cloud, under the
        // signed-in user the database recorded at sign-in.
        return _repository()->setUniverseOnNodePort(std::move(localIds), std::move(mac), port,
                                                    universe, WriteSource::user);
    } catch (...) {
        return failed<std::vector<int>>(std::current_exception());
    }
}

} // namespace kl
