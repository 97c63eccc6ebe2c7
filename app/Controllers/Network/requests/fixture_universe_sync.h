#pragma once
// Keeps patched fixtures in step with the nodes: when a node port's universe changes (the
// node answered an ArtAddress, or it appeared), every fixture patched to that node port gets
// the port's new universe, stored as a user write (so it also goes to the cloud outbox).

#include "Models/Data/flat/fixture_snapshot.h"
#include "Providers/network/discovered_nodes_provider.h"

#include <QFuture>
#include <QObject>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace kl {

// The fixture side the sync needs: the current fixture list and the user upsert. The fixture
// actions of the patch pages provide it; tests provide a fake.
class FixtureUniverseStore {
public:
    virtual ~FixtureUniverseStore() = default;
    virtual QFuture<std::vector<FixtureSnapshot>> currentFixtures() = 0;
    virtual QFuture<void> upsertFixtures(const std::vector<FixtureSnapshot>& fixtures) = 0;
};

class FixtureUniverseSyncNotifier : public QObject {
    Q_OBJECT
public:
    using PortKey = std::pair<QString, int>; // MAC text, node-wide port index
    FixtureUniverseSyncNotifier(std::shared_ptr<DiscoveredNodesNotifier> registry,
                                std::shared_ptr<FixtureUniverseStore> store);

    // The universe last seen per node port; only grows.
    const std::map<PortKey, int>& state() const { return _state; }

signals:
    void changed();

private:
    void rebuild();
    void syncFixtures(const QString& mac, int port, int universe);

    std::shared_ptr<DiscoveredNodesNotifier> _registry;
    std::shared_ptr<FixtureUniverseStore> _store;
    std::map<PortKey, int> _state;
};

// The store the sync uses; the patch pages' fixture actions override it. Without one the sync
// keeps its map but writes nothing.
extern Provider<FixtureUniverseStore> fixtureUniverseStoreProvider;
extern Provider<FixtureUniverseSyncNotifier> fixtureUniverseSyncProvider;

} // namespace kl
