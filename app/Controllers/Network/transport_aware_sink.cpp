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
    // Writes come in runs on one universe: its record is looked up once per run (a map's
    // entries stay where they are as others are added).
    if (!_toldSlots || universe != _toldUniverse) {
        auto [told, added] = _told.try_emplace(universe);
        if (added) told->second.fill(0);
        _toldUniverse = universe;
        _toldSlots = &told->second;
    }
    (*_toldSlots)[std::size_t(channel - 1)] = static_cast<std::uint8_t>(value);
    if (_batching) {
        auto& p = pending(universe);
        auto& slot = p.values[std::size_t(channel - 1)];
        if (slot < 0) p.channels.push_back(channel);
        slot = static_cast<std::int16_t>(value);
    } else if (_engine) {
        _engine->setValue(universe, channel, value);
    }
    markBle(universe);
    // Inside a batch each universe is told once, at its end: a show frame writes thousands of
    // channels, and every read-back would otherwise run for each of them.
    if (!_batching && onMergedChange) onMergedChange(universe);
}

void TransportAwareSink::flush() {
    if (_batching) {
        // A flush asked for now sends the batch now.
        _pendingFlush = true;
        _flushNow = true;
        _pendingDue.reset();
    } else if (_engine) {
        _engine->flush();
    }
}

void TransportAwareSink::flushAt(Monotonic due) {
    if (!_batching) {
        flush();
        return;
    }
    _pendingFlush = true;
    if (!_flushNow) _pendingDue = due;
}

void TransportAwareSink::holdUntil(Monotonic due) {
    if (_batching && !_flushNow) _pendingDue = due;
}

void TransportAwareSink::blackout(int universe) {
    if (auto told = _told.find(universe); told != _told.end()) told->second.fill(0);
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
    for (auto& [u, values] : _told)
        values.fill(0);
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
    const bool blackoutAllFirst = std::exchange(_pendingBlackoutAll, false);
    const bool flush = std::exchange(_pendingFlush, false);
    const auto due = std::exchange(_pendingDue, std::nullopt);
    _flushNow = false;
    // The worker is told first: the read-backs that follow the merged values (the pages'
    // rows) need not hold a fader's datagram back.
    toEngine(pendingUniverses, blackoutAllFirst, flush, due);
    if (onMergedChange) {
        if (blackoutAllFirst) onMergedChange(-1);
        for (const auto& p : pendingUniverses)
            onMergedChange(p.universe);
    }
}

void TransportAwareSink::toEngine(std::vector<Pending>& pendingUniverses, bool blackoutAllFirst,
                                  bool flush, std::optional<Monotonic> due) {
    if (!_engine) return;
    const auto written = [](const Pending& p) { return p.blackoutFirst || !p.channels.empty(); };
    int universes = 0;
    std::size_t changes = 0;
    const Pending* last = nullptr;
    for (const auto& p : pendingUniverses) {
        if (!written(p)) continue;
        ++universes;
        changes += p.channels.size();
        last = &p;
    }
    if (universes == 0 && !blackoutAllFirst) {
        // A frame ahead of its time that changes nothing has nothing to send then.
        if (flush && !due) _engine->flush();
        return;
    }
    // A lone channel keeps the plain single-channel command, with its flush when one was
    // asked for (a fader's write: one message, one wake of the worker).
    if (changes == 1 && universes == 1 && !last->blackoutFirst && !blackoutAllFirst && !due) {
        const int channel = last->channels[0];
        const int value = last->values[std::size_t(channel - 1)];
        if (flush)
            _engine->setValueAndFlush(last->universe, channel, value);
        else
            _engine->setValue(last->universe, channel, value);
        return;
    }
    // The records go straight into the message, in channel order within each universe.
    EngineWriteBatchWriter records;
    records.reserve(universes, int(changes));
    for (auto& p : pendingUniverses) {
        if (!written(p)) continue;
        std::sort(p.channels.begin(), p.channels.end());
        records.beginUniverse(p.universe, p.blackoutFirst);
        for (int c : p.channels)
            records.change(c, p.values[std::size_t(c - 1)]);
    }
    _engine->writeBatch(records, blackoutAllFirst, flush, due);
}

} // namespace kl
