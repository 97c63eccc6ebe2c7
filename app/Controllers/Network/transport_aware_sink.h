#pragma once
// The merge buffer's sink: every merged change goes to the network worker (through the engine
// controller), and universes routed to Bluetooth nodes are marked for the Bluetooth flush.
//
// The changes of one batch of the buffer (a fixture's channels, a range, a scene, whole frames)
// are collected and handed to the worker as one message, so that its flush never sends half of
// them.

#include "Controllers/Network/dmx_merge_buffer.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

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
    // The flush of a batch made ahead of its time (a show's next frame): the network worker
    // holds the batch's writes until `due` and sends them then. Outside a batch, a flush.
    void flushAt(Monotonic due) override;
    // The batch's writes are for `due` (a preview's fade step): the worker holds them until
    // then and its flush timer carries them. Outside a batch, nothing.
    void holdUntil(Monotonic due) override;
    void blackout(int universe) override;
    void blackoutAll() override;
    void beginBatch() override;
    void endBatch() override;
    void updateBleUniverses(const std::set<int>& universes) { _bleUniverses = universes; }
    const std::set<int>& bleUniverses() const { return _bleUniverses; }
    // Told of every merged change as it reaches the sink: the universe, or -1 for all of them
    // (read-backs of the merged values follow it). A batch tells each universe it wrote once,
    // when it ends.
    std::function<void(int universe)> onMergedChange;
    // The values the network worker has been told, by universe (the merged values less those
    // written for the Bluetooth link alone): what a worker that starts again is sent.
    const std::map<int, std::array<std::uint8_t, DmxMergeBuffer::kSlots>>& toldValues() const {
        return _told;
    }

private:
    // What a batch has told so far for one universe: the last value of each channel.
    struct Pending {
        int universe = 0;
        bool blackoutFirst = false;
        std::array<std::int16_t, DmxMergeBuffer::kSlots> values; // -1: not written
        std::vector<int> channels;                               // written, first write first
    };
    Pending& pending(int universe);
    // A batch's writes to the network worker, as one message (or one channel's command).
    void toEngine(std::vector<Pending>& pendingUniverses, bool blackoutAllFirst, bool flush,
                  std::optional<Monotonic> due);
    void markBle(int universe);

    std::shared_ptr<EngineIsolateController> _engine;
    std::shared_ptr<BleFlushController> _bleFlush;
    std::set<int> _bleUniverses;

    bool _batching = false;
    bool _pendingBlackoutAll = false;
    bool _pendingFlush = false;
    bool _flushNow = false; // a plain flush was asked for in this batch: nothing is held
    std::optional<Monotonic> _pendingDue;
    std::vector<Pending> _pending;
    std::map<int, std::array<std::uint8_t, DmxMergeBuffer::kSlots>> _told;
    int _toldUniverse = 0;
    std::array<std::uint8_t, DmxMergeBuffer::kSlots>* _toldSlots = nullptr; // _told[_toldUniverse]
};

} // namespace kl
