#pragma once
// Keeps patched fixtures in step with the nodes: when a node port's universe changes (the
// node answered an ArtAddress, or it appeared), every fixture patched to that node port gets
// the port's new universe, stored as a user write (so it also goes to the cloud outbox).
//
// The universe last seen per node port is kept when the node goes, so that a node that comes
// back with the same universes writes nothing: a fixture moved by hand since stays where the
// user put it, and no cloud write is queued. Only the ports of nodes no fixture is linked to
// are forgotten when their node goes, so that a flood of made-up nodes leaves nothing behind.
//
// The Art-Net engine's provider builds the sync with the engine and keeps it for the
// engine's life, so it runs whether or not a page is open. The writes go through a
// FixtureUniverseStore; the application's store writes the fixture repository
// (fixture_universe_store.h). Runs on the UI thread; the store's answers come back to it.

#include "Models/Data/flat/fixture_snapshot.h"
#include "Providers/network/discovered_nodes_provider.h"

#include <QFuture>
#include <QObject>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace kl {

// The fixture side the sync needs: the current fixture list and the universe write. The
// application's store is RepositoryFixtureUniverseStore; tests provide a fake.
class FixtureUniverseStore {
public:
    virtual ~FixtureUniverseStore() = default;
    virtual QFuture<std::vector<FixtureSnapshot>> currentFixtures() = 0;
    // Puts the fixtures on the universe, each as a user write. Only the universe of each
    // fixture's current row changes, so an edit made since the list was read is kept; a
    // fixture that is no longer patched to the node port (MAC text, node-wide port index), is
    // on the universe already or is gone is left alone. Yields the ids written.
    virtual QFuture<std::vector<int>> moveToUniverse(std::vector<int> localIds, QString mac,
                                                     int port, int universe) = 0;
};

class FixtureUniverseSyncNotifier : public QObject {
    Q_OBJECT
public:
    using PortKey = std::pair<QString, int>; // MAC text, node-wide port index
    // Whether a fixture is linked to the node; without it no node counts as linked.
    using LinkQuery = std::function<bool(const Mac&)>;
    FixtureUniverseSyncNotifier(std::shared_ptr<DiscoveredNodesNotifier> registry,
                                std::shared_ptr<FixtureUniverseStore> store, LinkQuery linked = {});

    // The universe last seen per port of the nodes in the registry, and of the nodes gone
    // that a fixture is linked to.
    const std::map<PortKey, int>& state() const { return _state; }

signals:
    void changed();

private:
    void rebuild();
    struct Move {
        QString mac;
        int port;
        int universe;
    };
    void syncFixtures(std::vector<Move> moves);
    void writeFixtures(const std::vector<FixtureSnapshot>& all, const QString& mac, int port,
                       int universe);

    std::shared_ptr<DiscoveredNodesNotifier> _registry;
    std::shared_ptr<FixtureUniverseStore> _store;
    LinkQuery _linked;
    std::map<PortKey, int> _state;
    std::size_t _nodesSeen = 0; // the registry's size at the last rebuild
};

// The store the sync uses: the fixture repository of the local database. Tests override it.
extern Provider<FixtureUniverseStore> fixtureUniverseStoreProvider;
extern Provider<FixtureUniverseSyncNotifier> fixtureUniverseSyncProvider;

} // namespace kl
