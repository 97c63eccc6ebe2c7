#include "Controllers/Network/transport_aware_sink.h"

#include "Controllers/Network/ble_dmx_transport.h"
#include "Controllers/Network/engine_isolate_controller.h"

#include <algorithm>
#include <utility>

namespace kl {

void TransportAwareSink::markBle(int universe) {
    if (_bleFlush && _bleUniverses.count(universe)) _bleFlush->markDirty(universe);
}

void TransportAwareSink::noteChanged(int universe) {
    if (!_batching) {
        if (onMergedChange) onMergedChange(universe);
        return;
    }
    // Inside a batch each universe is told once, at its end: a show frame writes thousands of
    // channels, and every read-back would otherwise run for each of them.
    if (_changedAll) return;
    if (_changed.empty() || _changed.back() != universe)
        if (std::find(_changed.begin(), _changed.end(), universe) == _changed.end())
            _changed.push_back(universe);
}

void TransportAwareSink::setValue(int universe, int, int) {
    markBle(universe);
    noteChanged(universe);
}

void TransportAwareSink::blackout(int universe) {
    markBle(universe);
    noteChanged(universe);
}

void TransportAwareSink::blackoutAll() {
    if (_bleFlush) _bleFlush->markAllDirty();
    if (_batching) {
        _changedAll = true;
        _changed.clear();
    } else if (onMergedChange) {
        onMergedChange(-1);
    }
}

void TransportAwareSink::beginBatch() {
    _batching = true;
}

void TransportAwareSink::endBatch() {
    if (!_batching) return;
    _batching = false;
    // The worker is told first: the read-backs that follow the merged values (the pages'
    // rows) need not hold a fader's datagram back.
    send();
    const auto changed = std::exchange(_changed, {});
    if (onMergedChange) {
        if (std::exchange(_changedAll, false)) onMergedChange(-1);
        for (int u : changed)
            onMergedChange(u);
    }
    _changedAll = false;
}

void TransportAwareSink::send() {
    if (_calls.empty()) return;
    if (!_engine) {
        _calls.take();
        return;
    }
    // A lone channel keeps the plain command of integers, with its flush when one was asked
    // for (a fader's write: one message, one wake of the worker); a flush alone, its own.
    if (const auto lone = _calls.lone()) {
        _calls.take();
        _engine->setLayerChannel(lone->source, lone->universe, lone->channel, lone->value,
                                 lone->flush);
        return;
    }
    if (_calls.onlyFlush()) {
        _calls.take();
        _engine->flush();
        return;
    }
    _engine->mergeCalls(_calls);
}

void TransportAwareSink::followMode(DmxMergeMode mode) {
    _calls.followMode(mode);
    called();
}
void TransportAwareSink::followSetValue(DmxSource source, int u, int channel, int value) {
    _calls.followSetValue(source, u, channel, value);
    called();
}
void TransportAwareSink::followSetRange(DmxSource source, int u, int first,
                                        const std::vector<int>& values) {
    _calls.followSetRange(source, u, first, values);
    called();
}
void TransportAwareSink::followTimelineSlots(int u, const std::vector<DmxSlotWrite>& list) {
    _calls.followTimelineSlots(u, list);
    called();
}
void TransportAwareSink::followHeldSlots(int u, const DmxHeldSlots& list) {
    _calls.followHeldSlots(u, list);
    called();
}
void TransportAwareSink::followRelease(DmxSource source) {
    _calls.followRelease(source);
    called();
}
void TransportAwareSink::followExclusive(std::optional<DmxSource> source) {
    _calls.followExclusive(source);
    called();
}
void TransportAwareSink::followBlackout(int u) {
    _calls.followBlackout(u);
    called();
}
void TransportAwareSink::followBlackoutAll() {
    _calls.followBlackoutAll();
    called();
}
void TransportAwareSink::followHoldUntil(Monotonic due, int tag) {
    _calls.followHoldUntil(due, tag);
    called();
}
void TransportAwareSink::followHoldEnd() {
    _calls.followHoldEnd();
    called();
}
void TransportAwareSink::followCancel(int tag, Monotonic at) {
    _calls.followCancel(tag, at);
    called();
}
void TransportAwareSink::followFlush() {
    _calls.followFlush();
    called();
}
void TransportAwareSink::followRestore(const DmxMergeBufferState& state) {
    _calls.followRestore(state);
    called();
}

} // namespace kl
