#pragma once
// deviceDmxReadbackProvider: the merged DMX of a node's first universe (the universe of its
// primary ArtPollReply), for the miniconsole's DMX grid. It follows both the node (its reply
// may move it to another universe) and the merge: every merged change of that universe, a
// released source or a blackout gives a fresh copy, coalesced to one read per turn of the
// clock. None while the node is unknown, has no reply, or its universe has no merged values.
// UI thread only.

#include "Controllers/Helpers/clock.h"
#include "Models/Data/mac.h"
#include "Providers/core/state_container.h"

#include <QByteArray>
#include <QObject>
#include <memory>
#include <optional>

namespace kl {

class DiscoveredNodesNotifier;
class DmxOutput;

class DeviceDmxReadbackNotifier : public QObject {
    Q_OBJECT
    Q_PROPERTY(QByteArray values READ values NOTIFY changed)
    Q_PROPERTY(int universe READ universe NOTIFY changed)
public:
    DeviceDmxReadbackNotifier(std::shared_ptr<DiscoveredNodesNotifier> registry,
                              std::shared_ptr<DmxOutput> output, Mac mac);
    const std::optional<QByteArray>& state() const { return _values; }
    QByteArray values() const { return _values.value_or(QByteArray()); }
    int universe() const { return _universe.value_or(-1); }

signals:
    void changed();

private:
    void recomputeUniverse();
    void reread();
    void scheduleReread();

    std::shared_ptr<DiscoveredNodesNotifier> _registry;
    std::shared_ptr<DmxOutput> _output;
    Mac _mac;
    std::optional<int> _universe;
    std::optional<QByteArray> _values;
    Timer _pending;
};

extern Family<DeviceDmxReadbackNotifier, Mac> deviceDmxReadbackProvider;

} // namespace kl
