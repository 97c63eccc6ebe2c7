#include "Controllers/Network/transport_aware_sink.h"

#include "Controllers/Network/ble_dmx_transport.h"
#include "Controllers/Network/engine_isolate_controller.h"

#include <algorithm>
#include <utility>

namespace kl {

void TransportAwareSink::markBle(int universe) {
    if (_bleFlush && _bleUniverses.count(universe)) _bleFlush->markDirty(universe);
}

TransportAwareSink::Pending& TransportAwareSink::pending(int universe) {
    for (auto& p : _pending)
        if (p.universe == universe) return p;
    auto& p = _pending.emplace_back();
    p.universe = universe;
    p.values.fill(-1);
    return p;
}

void TransportAwareSink::setValue(int universe, int channel, int value) {
    // Inside a batch each universe is told once, at its end: a show frame writes thousands of
    // channels, and every read-back would otherwise run for each of them.
    if (!_batching && onMergedChange) onMergedChange(universe);
    if (_batching) {
        auto& p = pending(universe);
        auto& slot = p.values[std::size_t(channel - 1)];
        if (slot < 0) p.channels.push_back(channel);
        slot = static_cast<std::int16_t>(value);
    } else if (_engine) {
        _engine->setValue(universe, channel, value);
    }
    markBle(universe);
}

void TransportAwareSink::flush() {
    if (_batching)
        _pendingFlush = true;
    else if (_engine)
        _engine->flush();
}

void TransportAwareSink::blackout(int universe) {
    if (!_batching && onMergedChange) onMergedChange(universe);
    if (_batching) {
        // Everything written to the universe so far in this batch is zeroed with it.
        auto& p = pending(universe);
        p.blackoutFirst = true;
        p.values.fill(-1);
        p.channels.clear();
    } else if (_engine) {
        _engine->blackout(universe);
    }
    markBle(universe);
}

void TransportAwareSink::blackoutAll() {
    if (!_batching && onMergedChange) onMergedChange(-1);
    if (_batching) {
        _pendingBlackoutAll = true;
        _pending.clear();
    } else if (_engine) {
        _engine->blackoutAll();
    }
    if (_bleFlush) _bleFlush->markAllDirty();
}

void TransportAwareSink::beginBatch() {
    _batching = true;
}

void TransportAwareSink::endBatch() {
    if (!_batching) return;
    _batching = false;
    auto pendingUniverses = std::move(_pending);
    _pending.clear();
    EngineWriteBatch batch;
    batch.blackoutAllFirst = std::exchange(_pendingBlackoutAll, false);
    batch.flush = std::exchange(_pendingFlush, false);
    std::size_t changes = 0;
    for (auto& p : pendingUniverses) {
        if (!p.blackoutFirst && p.channels.empty()) continue;
        std::sort(p.channels.begin(), p.channels.end());
        EngineUniverseWrite w{p.universe, p.blackoutFirst, {}};
        w.changes.reserve(p.channels.size());
        for (int c : p.channels)
            w.changes.emplace_back(c, p.values[std::size_t(c - 1)]);
        changes += w.changes.size();
        batch.universes.push_back(std::move(w));
    }
    if (onMergedChange) {
        if (batch.blackoutAllFirst) onMergedChange(-1);
        for (const auto& p : pendingUniverses)
            onMergedChange(p.universe);
    }
    if (!_engine) return;
    if (batch.universes.empty() && !batch.blackoutAllFirst) {
        if (batch.flush) _engine->flush();
        return;
    }
    // A lone channel keeps the plain single-channel command, with its flush when one was
    // asked for (a fader's write: one message, one wake of the worker).
    if (changes == 1 && batch.universes.size() == 1 && !batch.universes[0].blackoutFirst &&
        !batch.blackoutAllFirst) {
        const auto& [channel, value] = batch.universes[0].changes[0];
        if (batch.flush)
            _engine->setValueAndFlush(batch.universes[0].universe, channel, value);
        else
            _engine->setValue(batch.universes[0].universe, channel, value);
        return;
    }
    _engine->writeBatch(batch);
}

} // namespace kl
