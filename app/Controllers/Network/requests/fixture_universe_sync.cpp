/*
 * Compares the port universes of the discovered nodes with a remembered map and, for a port that
 * is new or differs, rewrites the universe of the fixtures patched to it. The registry's signal
 * drives rebuild(), which updates the map and hands one port at a time to syncFixtures(). That
 * step reads the fixture list asynchronously, so its writes can land after changed() has gone out.
 */
#include "Controllers/Network/requests/fixture_universe_sync.h"

#include "Controllers/Helpers/logs.h"

#include <exception>

namespace kl {

namespace {
const LogArgs kLog{.name = QStringLiteral("FixtureUniverseSync")};
}

FixtureUniverseSyncNotifier::FixtureUniverseSyncNotifier(
    std::shared_ptr<DiscoveredNodesNotifier> registry, std::shared_ptr<FixtureUniverseStore> store)
    : _registry(std::move(registry)), _store(std::move(store)) {
    // The signal reports later changes; the direct call below takes in nodes the registry already
    // holds.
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
            // Stored before the write starts, so another registry signal with the same universe
            // starts no second one.
            _state[key] = universe;
            any = true;
            syncFixtures(mac, port, universe);
        }
    }
    if (any) emit changed();
}

void FixtureUniverseSyncNotifier::syncFixtures(const QString& mac, int port, int universe) {
    if (!_store) return;
    // The continuation holds the store weakly: a pending read does not keep it alive, and the
    // write is dropped if it has gone.
    std::weak_ptr<FixtureUniverseStore> store = _store;
    auto fail = [](const QString& what) {
        Logs::error.print(QStringLiteral("Failed to sync fixture universes: ") + what,
                          {.error = what, .name = kLog.name});
    };
    try {
        _store->currentFixtures().then([store, mac, port, universe,
                                        fail](const std::vector<FixtureSnapshot>& all) {
            // The outer try has been left by the time this runs, so exceptions thrown here need
            // their own handler to be logged.
            try {
                std::vector<FixtureSnapshot> changed;
                for (const FixtureSnapshot& f : all) {
                    // When port 2 moves to universe 5, its fixture on 1 is rewritten and one
                    // already on 5 is left out.
                    if (f.deviceMac == mac && f.devicePortIndex == port && f.universe != universe) {
                        FixtureSnapshot c = f;
                        c.universe = universe;
                        changed.push_back(std::move(c));
                    }
                }
                if (changed.empty()) return;
                Logs::info.print(QStringLiteral("Syncing ") + QString::number(changed.size()) +
                                     QStringLiteral(" fixture(s) to universe ") +
                                     QString::number(universe) + QStringLiteral(" for ") + mac +
                                     QStringLiteral(" port ") + QString::number(port),
                                 kLog);
                if (auto s = store.lock()) s->upsertFixtures(changed);
            } catch (const std::exception& e) {
                fail(QString::fromUtf8(e.what()));
            }
        });
    } catch (const std::exception& e) {
        fail(QString::fromUtf8(e.what()));
    }
}

Provider<FixtureUniverseStore> fixtureUniverseStoreProvider{
    "fixtureUniverseStoreProvider",
    [](Ref&) -> std::shared_ptr<FixtureUniverseStore> { return nullptr; }};

Provider<FixtureUniverseSyncNotifier> fixtureUniverseSyncProvider{
    "fixtureUniverseSyncProvider", [](Ref& ref) {
        return std::make_shared<FixtureUniverseSyncNotifier>(
            ref.read(discoveredNodesProvider), ref.read(fixtureUniverseStoreProvider));
    }};

} // namespace kl
