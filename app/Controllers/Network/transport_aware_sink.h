#pragma once
// The merge buffer's sink and follower. As the sink it marks the universes routed to Bluetooth
// nodes for the Bluetooth flush and tells the read-backs of every merged change; as the
// follower it hands the network worker every call that changed the buffer (through the engine
// controller), so that the worker's own merge buffer holds the same layers and merges them when
// it sends.
//
// The calls of one batch of the buffer (a fixture's channels, a range, a scene, whole frames)
// are handed to the worker as one message, so that its flush never sends half of them; a lone
// channel's write (a fader's), with its flush or without, goes as a command of integers.

#include "Controllers/Network/dmx_merge_buffer.h"
#include "Controllers/Network/engine_messages.h"

#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace kl {

class EngineIsolateController;
class BleFlushController;

class TransportAwareSink final : public DmxSink, public DmxFollower {
public:
    TransportAwareSink(std::shared_ptr<EngineIsolateController> engine,
                       std::shared_ptr<BleFlushController> bleFlush)
        : _engine(std::move(engine)), _bleFlush(std::move(bleFlush)) {}

    // The merged values (the worker merges for itself).
    void setValue(int universe, int channel, int value) override;
    void flush() override {}
    void blackout(int universe) override;
    void blackoutAll() override;
    void beginBatch() override;
    void endBatch() override;

    // The calls, for the worker's buffer.
    void followMode(DmxMergeMode mode) override;
    void followSetValue(DmxSource source, int universe, int channel, int value) override;
    void followSetRange(DmxSource source, int universe, int firstChannel,
                        const std::vector<int>& values) override;
    void followTimelineSlots(int universe, const std::vector<DmxSlotWrite>& list) override;
    void followHeldSlots(int universe, const DmxHeldSlots& list) override;
    void followRelease(DmxSource source) override;
    void followExclusive(std::optional<DmxSource> source) override;
    void followBlackout(int universe) override;
    void followBlackoutAll() override;
    void followHoldUntil(Monotonic due, int tag) override;
    void followHoldEnd() override;
    void followCancel(int tag, Monotonic at) override;
    void followFlush() override;
    void followRestore(const DmxMergeBufferState& state) override;

    void updateBleUniverses(const std::set<int>& universes) { _bleUniverses = universes; }
    const std::set<int>& bleUniverses() const { return _bleUniverses; }
    // Told of every merged change as it reaches the sink: the universe, or -1 for all of them
    // (read-backs of the merged values follow it). A batch tells each universe it wrote once,
    // when it ends.
    std::function<void(int universe)> onMergedChange;

private:
    void markBle(int universe);
    void noteChanged(int universe);
    // What was written since the last send, as one message to the worker.
    void send();
    // After a call: sent at once outside a batch.
    void called() {
        if (!_batching) send();
    }

    std::shared_ptr<EngineIsolateController> _engine;
    std::shared_ptr<BleFlushController> _bleFlush;
    std::set<int> _bleUniverses;

    bool _batching = false;
    bool _changedAll = false;
    std::vector<int> _changed; // the universes the batch changed, first changed first
    EngineMergeWriter _calls;
};

} // namespace kl
