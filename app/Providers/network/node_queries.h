#pragma once
// The small questions pages ask of the node registry, one state holder per question and
// argument. Each is recomputed when the registry publishes and signals only when its answer
// changed, so a page rebuilds only for what it shows.

#include "Models/Data/universe_route.h"
#include "Providers/network/node_by_mac_provider.h"

#include <QObject>
#include <optional>
#include <utility>
#include <vector>

namespace kl {

// Base of the registry queries: owns the connection to the registry's changed signal.
class RegistryQueryNotifier : public QObject {
    Q_OBJECT
public:
    explicit RegistryQueryNotifier(std::shared_ptr<DiscoveredNodesNotifier> registry);

signals:
    void changed();

protected:
    virtual void recompute() = 0;
    const NodeMap& nodes() const { return *_registry->state(); }
    std::shared_ptr<DiscoveredNodesNotifier> _registry;
};

class IsNodeOnlineNotifier : public RegistryQueryNotifier {
    Q_OBJECT
    Q_PROPERTY(bool online READ online NOTIFY changed)
public:
    IsNodeOnlineNotifier(std::shared_ptr<DiscoveredNodesNotifier> registry, Mac mac);
    bool online() const { return _online; }

protected:
    void recompute() override;

private:
    Mac _mac;
    bool _online = false;
};

class NodeTransportsNotifier : public RegistryQueryNotifier {
    Q_OBJECT
public:
    NodeTransportsNotifier(std::shared_ptr<DiscoveredNodesNotifier> registry, Mac mac);
    // udp first, then zazezevuBle.
    const std::vector<TransportType>& transports() const { return _transports; }

protected:
    void recompute() override;

private:
    Mac _mac;
    std::vector<TransportType> _transports;
};

struct NodePortInfo {
    PollReplyPtr reply;
    int bindIndex = 0;
    int localIndex = 0;
    int port = 0;
    int uni = 0;

    // "NodePortInfo(port: 5, bindIndex: 2, localIndex: 1, uni: 17)"
    QString toString() const;
    // The port of a node-wide index of a node, or none.
    static std::optional<NodePortInfo> of(const ArtnetNodeState& node, int port);
};

class NodePortInfoNotifier : public QObject {
    Q_OBJECT
public:
    NodePortInfoNotifier(std::shared_ptr<NodeByMacNotifier> node, int port);
    const std::optional<NodePortInfo>& info() const { return _info; }

signals:
    void changed();

private:
    void recompute();
    std::shared_ptr<NodeByMacNotifier> _node;
    int _port;
    std::optional<NodePortInfo> _info;
};

// The port the miniconsole has chosen for a node; 0 when built.
class SelectedPortNotifier : public QObject {
    Q_OBJECT
    Q_PROPERTY(int port READ port WRITE setPort NOTIFY changed)
public:
    int port() const { return _port; }
    void setPort(int port);

signals:
    void changed();

private:
    int _port = 0;
};

// One row per discovered node port, sorted by universe, then node name.
class UniverseRoutesNotifier : public RegistryQueryNotifier {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY changed)
public:
    explicit UniverseRoutesNotifier(std::shared_ptr<DiscoveredNodesNotifier> registry);
    const std::vector<UniverseRouteInfo>& routes() const { return _routes; }
    int count() const { return int(_routes.size()); }

    static std::vector<UniverseRouteInfo> build(const NodeMap& nodes);

protected:
    void recompute() override;

private:
    std::vector<UniverseRouteInfo> _routes;
};

extern Family<IsNodeOnlineNotifier, Mac> isNodeOnlineProvider;
extern Family<NodeTransportsNotifier, Mac> nodeTransportsProvider;
extern Family<NodePortInfoNotifier, std::pair<Mac, int>> nodePortInfoProvider;
extern Family<SelectedPortNotifier, Mac> selectedPortProvider;
extern Provider<UniverseRoutesNotifier> universeRoutesProvider;

} // namespace kl
