#include "Providers/network/fixture_universe_sync.h"

#include "Controllers/Helpers/logs.h"
#include "Providers/network/fixture_universe_store.h"

#include <QFutureWatcher>
#include <exception>
#include <stdexcept>

namespace kl {

namespace {
const LogArgs kLog{.name = QStringLiteral("FixtureUniverseSync")};

void logFailure(const QString& what) {
    Logs::error.print(QStringLiteral("Failed to sync fixture universes: ") + what,
                      {.error = what, .name = kLog.name});
}

QString describe(std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& x) {
        return QString::fromUtf8(x.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// Runs fn(future) on the owner's thread once the future is done; nothing runs when the owner
// is gone by then (the watcher goes with it).
template <class T, class F> void whenDone(QObject* owner, QFuture<T> future, F fn) {
    auto* watcher = new QFutureWatcher<T>(owner);
    QObject::connect(watcher, &QFutureWatcherBase::finished, owner, [watcher, fn] {
        watcher->deleteLater();
        fn(watcher->future());
    });
    watcher->setFuture(future);
}
} // namespace

FixtureUniverseSyncNotifier::FixtureUniverseSyncNotifier(
    std::shared_ptr<DiscoveredNodesNotifier> registry, std::shared_ptr<FixtureUniverseStore> store)
    : _registry(std::move(registry)), _store(std::move(store)) {
    connect(_registry.get(), &DiscoveredNodesNotifier::changed, this,
            &FixtureUniverseSyncNotifier::rebuild);
    rebuild();
}

void FixtureUniverseSyncNotifier::rebuild() {
    bool any = false;
    for (const auto& [id, node] : *_registry->state()) {
        if (node.portReplies.empty()) continue;
        const QString mac = id.mac.toString();
        for (const auto& [port, universe] : node.portUniverses()) {
            const PortKey key{mac, port};
            auto it = _state.find(key);
            if (it != _state.end() && it->second == universe) continue;
            _state[key] = universe;
            any = true;
            syncFixtures(mac, port, universe);
        }
    }
    if (any) emit changed();
}

void FixtureUniverseSyncNotifier::syncFixtures(const QString& mac, int port, int universe) {
    if (!_store) return;
    try {
        whenDone(this, _store->currentFixtures(),
                 [this, mac, port, universe](QFuture<std::vector<FixtureSnapshot>> f) {
                     try {
                         // results() rethrows the read's error; a cancelled read has none.
                         const auto lists = f.results();
                         if (lists.isEmpty())
                             throw std::runtime_error("the fixture list was not read");
                         writeFixtures(lists.first(), mac, port, universe);
                     } catch (...) {
                         logFailure(describe(std::current_exception()));
                     }
                 });
    } catch (...) {
        logFailure(describe(std::current_exception()));
    }
}

void FixtureUniverseSyncNotifier::writeFixtures(const std::vector<FixtureSnapshot>& all,
                                                const QString& mac, int port, int universe) {
    std::vector<int> ids;
    for (const FixtureSnapshot& f : all)
        if (f.deviceMac == mac && f.devicePortIndex == port && f.universe != universe)
            ids.push_back(f.localId);
    if (ids.empty()) return;
    Logs::info.print(QStringLiteral("Syncing ") + QString::number(ids.size()) +
                         QStringLiteral(" fixture(s) to universe ") + QString::number(universe) +
                         QStringLiteral(" for ") + mac + QStringLiteral(" port ") +
                         QString::number(port),
                     kLog);
    whenDone(this, _store->moveToUniverse(std::move(ids), mac, port, universe),
             [](QFuture<std::vector<int>> f) {
                 try {
                     // results() rethrows the write's error; a cancelled write has none.
                     if (f.results().isEmpty())
                         throw std::runtime_error("the fixture write did not complete");
                 } catch (...) {
                     logFailure(describe(std::current_exception()));
                 }
             });
}

Provider<FixtureUniverseStore> fixtureUniverseStoreProvider{
    "fixtureUniverseStoreProvider", [](Ref& ref) -> std::shared_ptr<FixtureUniverseStore> {
        return RepositoryFixtureUniverseStore::inContainer(ref.container());
    }};

Provider<FixtureUniverseSyncNotifier> fixtureUniverseSyncProvider{
    "fixtureUniverseSyncProvider", [](Ref& ref) {
        return std::make_shared<FixtureUniverseSyncNotifier>(
            ref.read(discoveredNodesProvider), ref.read(fixtureUniverseStoreProvider));
    }};

} // namespace kl
