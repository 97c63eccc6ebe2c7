#include "Providers/network/fixture_universe_sync.h"

#include "Controllers/Helpers/logs.h"
#include "Providers/network/fixture_universe_store.h"
#include "Providers/network/patched_fixture_links.h"

#include <QFutureWatcher>
#include <exception>
#include <set>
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
    std::shared_ptr<DiscoveredNodesNotifier> registry, std::shared_ptr<FixtureUniverseStore> store,
    LinkQuery linked)
    : _registry(std::move(registry)), _store(std::move(store)), _linked(std::move(linked)) {
    connect(_registry.get(), &DiscoveredNodesNotifier::changed, this,
            &FixtureUniverseSyncNotifier::rebuild);
    rebuild();
}

void FixtureUniverseSyncNotifier::rebuild() {
    const auto nodes = _registry->state();
    std::vector<Move> moves;
    for (const auto& [id, node] : *nodes) {
        if (node.portReplies.empty()) continue;
        const QString mac = id.mac.toString();
        for (const auto& [port, universe] : node.portUniverses()) {
            const PortKey key{mac, port};
            auto it = _state.find(key);
            if (it != _state.end() && it->second == universe) continue;
            _state[key] = universe;
            moves.push_back({mac, port, universe});
        }
    }
    // A node that went keeps its ports while a fixture is linked to it: back with the same
    // universes, it writes nothing. The ports of the others are forgotten (a storm of made-up
    // nodes leaves none); such a node that comes back is synced as one that appeared.
    if (nodes->size() < _nodesSeen) {
        std::set<QString> present;
        for (const auto& [id, node] : *nodes)
            present.insert(id.mac.toString());
        std::map<QString, bool> kept; // per MAC gone: a fixture is linked to it
        std::erase_if(_state, [&](const auto& e) {
            const QString& mac = e.first.first;
            if (present.count(mac)) return false;
            auto it = kept.find(mac);
            if (it == kept.end()) {
                const auto parsed = Mac::tryParse(mac);
                it = kept.emplace(mac, _linked && parsed && _linked(*parsed)).first;
            }
            return !it->second;
        });
    }
    _nodesSeen = nodes->size();
    if (moves.empty()) return;
    syncFixtures(std::move(moves));
    emit changed();
}

void FixtureUniverseSyncNotifier::syncFixtures(std::vector<Move> moves) {
    if (!_store) return;
    // One read of the fixture list for every port that changed in this change of the
    // registry: a first round of a thousand new nodes is one read, not one per port.
    try {
        whenDone(this, _store->currentFixtures(),
                 [this, moves = std::move(moves)](QFuture<std::vector<FixtureSnapshot>> f) {
                     try {
                         // results() rethrows the read's error; a cancelled read has none.
                         const auto lists = f.results();
                         if (lists.isEmpty())
                             throw std::runtime_error("the fixture list was not read");
                         for (const Move& m : moves)
                             writeFixtures(lists.first(), m.mac, m.port, m.universe);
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
        // The links the engine's registry asks about (the engine starts their watch).
        std::weak_ptr<PatchedFixtureLinks> links = ref.read(patchedFixtureLinksProvider);
        return std::make_shared<FixtureUniverseSyncNotifier>(ref.read(discoveredNodesProvider),
                                                             ref.read(fixtureUniverseStoreProvider),
                                                             [links](const Mac& mac) {
                                                                 const auto l = links.lock();
                                                                 return l && l->linksNode(mac);
                                                             });
    }};

} // namespace kl
