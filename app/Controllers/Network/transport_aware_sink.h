#pragma once
// The merge buffer's sink: every merged change goes to the network worker (through the engine
// controller), and universes routed to Bluetooth nodes are marked for the Bluetooth flush.

#include "Controllers/Network/dmx_merge_buffer.h"

#include <memory>
#include <set>

namespace kl {

class EngineIsolateController;
class BleFlushController;

class TransportAwareSink final : public DmxSink {
public:
    TransportAwareSink(std::shared_ptr<EngineIsolateController> engine,
                       std::shared_ptr<BleFlushController> bleFlush)
        : _engine(std::move(engine)), _bleFlush(std::move(bleFlush)) {}

    void setValue(int universe, int channel, int value) override;
    void flush() override;
    void blackout(int universe) override;
    void blackoutAll() override;
    void updateBleUniverses(const std::set<int>& universes) { _bleUniverses = universes; }
    const std::set<int>& bleUniverses() const { return _bleUniverses; }

private:
    std::shared_ptr<EngineIsolateController> _engine;
    std::shared_ptr<BleFlushController> _bleFlush;
    std::set<int> _bleUniverses;
};

} // namespace kl
