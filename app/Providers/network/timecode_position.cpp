/*
 * Merges two timecode inputs into one running position. Art-Net datagrams arrive through the
 * engine hook, while raw MIDI packets are decoded by MidiTimecode and passed on by its timecode
 * signal. Both paths end in accept(), which checks ranges, stamps the arrival time and emits
 * changed; the selected transport decides which path gets that far. MidiTimecode also follows the
 * engine's state changes to reconnect the saved device through connect(). It needs build() before
 * it reacts to the transport or the engine, and emits nothing after dispose().
 */
#include "Providers/network/timecode_position.h"

#include "Controllers/Helpers/logs.h"
#include "Controllers/Helpers/preferences.h"
#include "Models/Data/artnet/artnet_command_packet.h"
#include "Providers/network/artnet_engine_provider.h"
#include "Providers/network/timecode_settings.h"

#include <cmath>

namespace kl {

namespace {
const QString kMtcLog = QStringLiteral("MidiTimecode");
const QString kPref = QStringLiteral("tc-midi-device");

double rateOf(int type) {
    return MtcTimecode::frameRate(type);
}
} // namespace

QString TimecodeState::formatted() const {
    return twoDigits(hours) + ':' + twoDigits(minutes) + ':' + twoDigits(seconds) + ':' +
           twoDigits(frames);
}

// ---- MidiTimecode ---------------------------------------------------------------------------

MidiTimecode::MidiTimecode(std::shared_ptr<MidiEngine> engine,
                           std::shared_ptr<TimecodeTransportSelection> transport)
    : _engine(std::move(engine)), _transport(std::move(transport)) {}

MidiTimecode::~MidiTimecode() {
    dispose();
}

void MidiTimecode::build() {
    if (_transport) {
        QObject::connect(_transport.get(), &TimecodeTransportSelection::changed, this, [this] {
            if (_transport->isMidi())
                activate();
            else
                deactivate();
        });
    }
    if (_engine)
        QObject::connect(_engine.get(), &MidiEngine::stateChanged, this, [this] {
            if (_active) syncDevices();
        });
    // With MIDI already selected no changed signal will come, so activation is scheduled here.
    // Waiting one turn lets the owner connect to the signals after build() returns.
    if (_transport && _transport->isMidi()) {
        std::weak_ptr<bool> alive = _alive;
        auto timer = std::make_shared<Timer>();
        *timer = clock().singleShot(Micros(0), [this, alive, timer]() mutable {
            if (alive.lock()) activate();
            timer.reset();
        });
    }
}

// release() ends the listening without publishing a state, which matters because the destructor
// comes through here too. _disposed then blocks activate() and setState() for good.
void MidiTimecode::dispose() {
    if (_disposed) return;
    release();
    _disposed = true;
    *_alive = false;
}

void MidiTimecode::setState(MidiTimecodeState s) {
    if (_disposed) return;
    _state = std::move(s);
    emit stateChanged();
}

void MidiTimecode::activate() {
    if (_active || _disposed) return;
    _active = true;
    Logs::info.print(QStringLiteral("Activating MIDI timecode listener"), {.name = kMtcLog});
    if (_engine)
        _packets = QObject::connect(_engine.get(), &MidiEngine::rawPacket, this,
                                    [this](const MidiPacket& p) { onPacket(p); });
    // A read error leaves _savedId as it was. This step must precede syncDevices(), whose last
    // action is to restore the device that _savedId names.
    if (auto e = preferenceReadError()) {
        Logs::warn.print(QStringLiteral("Failed to read saved MTC device: ") + *e,
                         {.name = kMtcLog});
    } else {
        const QString id = preferences().value(kPref).toString();
        _savedId = id.isEmpty() ? std::nullopt : std::optional(id);
    }
    if (_active) syncDevices();
}

// Emits nothing. Clearing _restoring lets the next activation start a restore even if an earlier
// connect has not answered yet, and dropping the decoders keeps half-received timecode from being
// continued later.
void MidiTimecode::release() {
    if (!_active) return;
    _active = false;
    Logs::info.print(QStringLiteral("Deactivating MIDI timecode listener"), {.name = kMtcLog});
    QObject::disconnect(_packets);
    _restoring = false;
    _restoreFailedAt.reset();
    _decoders.clear();
}

void MidiTimecode::deactivate() {
    if (!_active) return;
    release();
    setState(MidiTimecodeState{});
}

void MidiTimecode::onPacket(const MidiPacket& p) {
    // While no device is chosen, packets from any device pass; a decoder per device id keeps
    // interleaved streams from mixing.
    if (_state.connectedId && p.deviceId != *_state.connectedId) return;
    auto it = _decoders.find(p.deviceId);
    if (it == _decoders.end()) {
        // The decoder's 500 ms gap is measured on the application clock.
        it = _decoders
                 .emplace(p.deviceId, MtcDecoder([] {
                              return std::chrono::duration_cast<Millis>(
                                         clock().now().time_since_epoch())
                                  .count();
                          }))
                 .first;
    }
    for (const auto& tc : it->second.feed(p.bytes)) {
        emit timecode(MtcRecord{p.deviceName, tc});
        // A listener of timecode may have switched the transport. release() has then cleared the
        // decoders and the iterator is invalid, so the rest is dropped.
        if (!_active) return;
    }
}

void MidiTimecode::syncDevices() {
    if (!_engine) return;
    const auto& es = _engine->state();
    const MidiDeviceRecord* entry = nullptr;
    if (_state.connectedId) {
        for (const auto& d : es.devices)
            if (d.id == *_state.connectedId) entry = &d;
    }
    // Forgets the device only if it is still listed, is not connected and is no longer wanted by
    // the engine. A device missing from the list leaves entry null, so connectedId and the saved
    // preference survive its absence.
    if (_state.connectedId && entry && !entry->connected && !_restoring &&
        !_engine->isWanted(*_state.connectedId)) {
        Logs::info.print(QStringLiteral("MTC device \"%1\" was disconnected").arg(entry->name),
                         {.name = kMtcLog});
        _decoders.erase(*_state.connectedId);
        _savedId.reset();
        if (auto e = removePreference(kPref))
            Logs::warn.print(QStringLiteral("Failed to clear MTC device: ") + *e,
                             {.name = kMtcLog});
        setState(MidiTimecodeState{es.devices, std::nullopt, std::nullopt, es.error});
        return;
    }
    if (es.devices != _state.devices) _restoreFailedAt.reset();
    auto s = _state;
    s.devices = es.devices;
    if (entry) s.connectedName = entry->name;
    s.error = es.error;
    setState(std::move(s));
    restoreSaved();
}

void MidiTimecode::restoreSaved() {
    if (!_savedId || _restoring || _state.connectedId) return;
    const QString id = *_savedId;
    const bool listed = std::any_of(_state.devices.begin(), _state.devices.end(),
                                    [&](const MidiDeviceRecord& d) { return d.id == id; });
    if (!listed) return;
    // After a failure at 10.0 s, a state change at 10.4 s is passed over and one at 11.0 s tries
    // again. No timer runs; a retry needs another syncDevices().
    if (_restoreFailedAt && clock().monotonic() - *_restoreFailedAt < kRestoreRetry) return;
    // Set before connect(), whose callback may run at once and clears it. Until then further state
    // changes start no second attempt.
    _restoring = true;
    std::weak_ptr<bool> alive = _alive;
    // The callback gets no result, so failure is read from connectedId. The failure time has to be
    // set here, after the attempt, because connect() clears it at its start.
    connect(id, [this, alive, id, devices = _state.devices] {
        if (!alive.lock()) return;
        _restoring = false;
        // A list that changed while the device was tried is worth another try at once.
        if (_active && _state.connectedId != id && _state.devices == devices)
            _restoreFailedAt = clock().monotonic();
    });
}

// The latest call wins, as _pendingId names the device whose answer may take effect. done runs
// after success and failure alike, so callers read state() for the outcome.
void MidiTimecode::connect(const QString& deviceId, std::function<void()> done) {
    auto finish = [done] {
        if (done) done();
    };
    if (!_active || !_engine) return finish();
    const auto previous = _state.connectedId;
    _pendingId = deviceId;
    _restoreFailedAt.reset();
    std::weak_ptr<bool> alive = _alive;
    _engine->connect(deviceId, [=, this](bool ok) {
        // The alive test comes first because the members may be gone; finish holds nothing but
        // done, so it can still run.
        if (!alive.lock() || !_active) return finish();
        const auto& es = _engine->state();
        // If connect("B") follows connect("A") before A answers, _pendingId is "B" and A's success
        // changes no state. After disconnect() it is empty, which differs too.
        if (_pendingId != deviceId) {
            // The user chose otherwise while this device connected. With MIDI control off
            // nothing else wants it, so it is let go as a disconnect would have.
            if (ok && !es.controlEnabled && _state.connectedId != deviceId)
                return _engine->disconnect(deviceId, finish);
            return finish();
        }
        if (!ok) {
            auto s = _state;
            s.error = es.error;
            setState(std::move(s));
            return finish();
        }
        QString name = deviceId;
        for (const auto& d : es.devices)
            if (d.id == deviceId) name = d.name;
        _pendingId.reset();
        auto s = _state;
        s.connectedId = deviceId;
        s.connectedName = name;
        s.error.reset();
        setState(std::move(s));
        _decoders.erase(deviceId);
        _savedId = deviceId;
        Logs::info.print(QStringLiteral("MTC listening to \"%1\"").arg(name), {.name = kMtcLog});
        if (auto e = storePreference(kPref, deviceId))
            Logs::warn.print(QStringLiteral("Failed to save MTC device: ") + *e, {.name = kMtcLog});
        // The old device is released only once the new one works, and is kept if MIDI control may
        // still use it. _active is tested again because listeners ran inside setState().
        if (_active && previous && *previous != deviceId && !es.controlEnabled)
            return _engine->disconnect(*previous, finish);
        finish();
    });
}

// Clearing _pendingId voids a connect still under way, and clearing _savedId keeps the next sync
// from restoring the device. Both precede the engine call, which may trigger that sync at once.
void MidiTimecode::disconnect(std::function<void()> done) {
    const auto previous = _state.connectedId;
    _pendingId.reset();
    _savedId.reset();
    _restoreFailedAt.reset();
    auto s = _state;
    s.connectedId.reset();
    s.connectedName.reset();
    setState(std::move(s));
    if (auto e = removePreference(kPref))
        Logs::warn.print(QStringLiteral("Failed to clear MTC device: ") + *e, {.name = kMtcLog});
    if (previous && _engine) return _engine->disconnect(*previous, std::move(done));
    if (done) done();
}

void MidiTimecode::refreshDevices(std::function<void()> done) {
    if (_engine) return _engine->refreshDevices(std::move(done));
    if (done) done();
}

// ---- TimecodePosition -----------------------------------------------------------------------

TimecodePosition::TimecodePosition(std::shared_ptr<TimecodeTransportSelection> transport,
                                   std::shared_ptr<TimecodeSource> source,
                                   std::shared_ptr<MidiTimecode> mtc)
    : _transport(std::move(transport)), _source(std::move(source)), _mtc(std::move(mtc)) {
    if (_mtc)
        QObject::connect(_mtc.get(), &MidiTimecode::timecode, this,
                         [this](const MtcRecord& r) { ingestMtc(r.timecode, r.source); });
}

// Judged at the time of the call: a frame exactly 500 ms old is still locked, an older one is
// stale.
QString TimecodePosition::status() const {
    if (!everReceived()) return QStringLiteral("no signal");
    return _state.isFresh(clock().now()) ? QStringLiteral("locked") : QStringLiteral("stale");
}

void TimecodePosition::ingest(const ArtTimeCodePacket& p, const QString& sender) {
    if (_transport && _transport->state() != TimecodeTransport::artnet) return;
    if (_source && !_source->state().isEmpty() && _source->state() != sender) return;
    accept(p.hours(), p.minutes(), p.seconds(), p.frames(), p.fps(), p.type(), p.positionMs(),
           p.streamId(), sender);
}

void TimecodePosition::ingestMtc(const MtcTimecode& tc, const QString& source) {
    if (!_transport || _transport->state() != TimecodeTransport::midi) return;
    accept(tc.hours, tc.minutes, tc.seconds, tc.frames, rateOf(tc.type), tc.type, tc.positionMs(),
           0, source);
}

void TimecodePosition::accept(int h, int m, int s, int f, double fps, int type, int positionMs,
                              int stream, const QString& source) {
    // Rounding up gives fractional rates their full count: 29.97 becomes 30, so frame 29 passes
    // and frame 30 is dropped. A dropped frame leaves the last good state in place and emits
    // nothing.
    if (f >= int(std::ceil(fps)) || s > 59 || m > 59 || h > 23) {
        Logs::warn.print(QStringLiteral("Dropping out-of-range TC %1:%2:%3:%4 type=%5")
                             .arg(h)
                             .arg(m)
                             .arg(s)
                             .arg(f)
                             .arg(type),
                         {.name = QStringLiteral("TimecodePosition")});
        return;
    }
    _state = TimecodeState{h, m, s, f, fps, positionMs, stream, source, clock().now()};
    emit changed();
}

Provider<MidiTimecode> midiTimecodeProvider{"midiTimecodeProvider", [](Ref& ref) {
                                                auto m = std::make_shared<MidiTimecode>(
                                                    ref.read(midiEngineProvider),
                                                    ref.read(timecodeTransportSelectionProvider));
                                                m->build();
                                                // The hook holds a weak pointer so as not to prolong
                                                // the object's life. TimecodePosition shares
                                                // ownership, so dispose() is called explicitly.
                                                std::weak_ptr<MidiTimecode> weak = m;
                                                ref.onDispose([weak] {
                                                    if (auto p = weak.lock()) p->dispose();
                                                });
                                                return m;
                                            }};

Provider<TimecodePosition> timecodePositionProvider{
    "timecodePositionProvider", [](Ref& ref) {
        return std::make_shared<TimecodePosition>(ref.read(timecodeTransportSelectionProvider),
                                                  ref.read(timecodeSourceProvider),
                                                  ref.read(midiTimecodeProvider));
    }};

void installTimecodeArtnetHook(ProviderContainer& container) {
    auto engine = container.read(artnetEngineProvider);
    QPointer<ProviderContainer> c(&container);
    // The hook is stored in the engine and may outlive the container; the QPointer is then null
    // and packets are ignored.
    engine->hooks().timeCode = [c](const QByteArray& bytes, const QString& sender) {
        if (!c) return;
        c->read(timecodePositionProvider)->ingest(ArtTimeCodePacket(QByteArrayView(bytes)), sender);
    };
}

} // namespace kl
