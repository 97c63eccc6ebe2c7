#include "Controllers/Network/engine_isolate_entrypoint.h"

#include "Controllers/Helpers/guarded_zone.h"
#include "Models/Data/artnet/artnet_constants.h"
#include "Models/Data/artnet/artnet_data_packet.h"

#include <QNetworkDatagram>
#include <QNetworkProxy>
#include <QUdpSocket>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>
#include <tuple>
#include <unordered_map>

#if defined(Q_OS_UNIX)
#include <netinet/in.h>
#include <sys/socket.h>
#endif

namespace kl {

namespace {

constexpr int kSlots = 512;
constexpr auto kPollPeriod = std::chrono::seconds(5);
constexpr qint64 kErrorReportSpacingMs = 4999;
constexpr int kSendBufferBytes = 4 * 1024 * 1024;
// Universes below this (Art-Net's 15-bit range) are found by index, without hashing.
constexpr int kDirectUniverses = 32768;

bool hasArtnetId(const QByteArray& d) {
    return d.size() >= kArtnetIdLength && std::memcmp(d.constData(), kArtnetId, 8) == 0;
}

bool isIntValue(const QVariant& v) {
    const int t = v.typeId();
    return t == QMetaType::Int || t == QMetaType::LongLong || t == QMetaType::UInt ||
           t == QMetaType::ULongLong;
}

QString describeSocketError(QAbstractSocket::SocketError e, const QString& text) {
    const int os = osErrnoOf(e);
    QString out = QStringLiteral("SocketException: ") + text;
    if (os > 0)
        out += QStringLiteral(" [errno=%1 osMessage=\"%2\"]")
                   .arg(os)
                   .arg(QString::fromLocal8Bit(std::strerror(os)));
    return out;
}

#if defined(Q_OS_UNIX)
// What the kernel gives the socket (it doubles what was asked for, for its bookkeeping).
int receiveBufferBytesOf(int fd) {
    int value = 0;
    socklen_t len = sizeof value;
    if (::getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &value, &len) != 0) return 0;
    return value / 2;
}
#endif

// Input the UI side never uses: DMX of other controllers and their polls (ours come back too).
bool unusedInput(int opcode) {
    return opcode == toInt(ArtnetOpCode::dmx) || opcode == 0x5100 /* ArtNzs */ ||
           opcode == 0x5200 /* ArtSync */ || opcode == toInt(ArtnetOpCode::poll);
}

bool parseIpv4(const QString& text, quint32* out) {
    QHostAddress a;
    if (text.isEmpty() || !a.setAddress(text)) return false;
    bool ok = false;
    const quint32 v = a.toIPv4Address(&ok);
    if (!ok) return false;
    *out = v;
    return true;
}

} // namespace

QByteArray buildArtDmxPacket(int universe, const QByteArray& data, int sequence) {
    ArtnetDataPacket packet;
    packet.setUniverse(universe);
    packet.copyDmxToPacket(QByteArrayView(data).first(std::min<qsizetype>(data.size(), kSlots)));
    packet.setByteAt(12, sequence);
    return packet.udpPacket();
}

// ---------------------------------------------------------------------------------------------

IsolateEngine::IsolateEngine(Post post, std::shared_ptr<Clock> clock, QObject* parent)
    : QObject(parent), _post(std::move(post)), _clock(std::move(clock)) {
    if (!_clock) _clock = clockPtr();
    _mergeOut = std::make_unique<MergeOut>(*this);
    _merge = std::make_unique<DmxMergeBuffer>(*_mergeOut);
    _merge->onHeldChanged = [this] { armHeld(); };
    _batchHooks.sent = [this](int count) { _succeeded += count; };
    _batchHooks.retry = [this](int universe) { markDirty(universe); };
    _batchHooks.failed = [this](int osErrno, const QString& text) {
        reportSendError(osErrno, text);
    };
}

IsolateEngine::~IsolateEngine() {
    _flushTimer.cancel();
    _pollTimer.cancel();
    _heldTimer.cancel();
    if (_socket) {
        _closingSocket = true;
        _socket->close();
    }
}

EngineStats IsolateEngine::stats() const {
    return EngineStats{_attempted, _succeeded, _failed, _skipped, _lastErrno, _lastError};
}

std::optional<QByteArray> IsolateEngine::buffer(int universe) const {
    auto* u = findUniverse(universe);
    if (!u || !u->hasBuffer()) return std::nullopt;
    return QByteArray(reinterpret_cast<const char*>(u->frame->data.data()), kSlots);
}

std::vector<int> IsolateEngine::dirtyUniverses() const {
    std::vector<int> out;
    out.reserve(_dirtyOrder.size());
    for (const auto* u : _dirtyOrder)
        out.push_back(u->number);
    return out;
}

quint16 IsolateEngine::boundPort() const {
    return _socket ? _socket->localPort() : 0;
}

int IsolateEngine::sequence(int universe, const QString& nodeKey) const {
    auto u = _sequences.find(universe);
    if (u == _sequences.end()) return 0;
    auto k = u->second.find(nodeKey);
    return k == u->second.end() ? 0 : k->second;
}

IsolateEngine::Universe* IsolateEngine::findUniverse(int number) const {
    if (_lastUniverse && _lastUniverse->number == number) return _lastUniverse;
    if (static_cast<unsigned>(number) < _byNumber.size()) {
        if (auto* u = _byNumber[std::size_t(number)]) _lastUniverse = u;
        return _byNumber[std::size_t(number)];
    }
    auto it = _universes.find(number);
    if (it == _universes.end()) return nullptr;
    _lastUniverse = it->second.get();
    return _lastUniverse;
}

IsolateEngine::Universe& IsolateEngine::universe(int number) {
    if (auto* u = findUniverse(number)) return *u;
    auto u = std::make_unique<Universe>();
    u->number = number;
    _lastUniverse = u.get();
    if (number >= 0 && number < kDirectUniverses) {
        if (_byNumber.size() <= std::size_t(number)) _byNumber.resize(std::size_t(number) + 1);
        _byNumber[std::size_t(number)] = u.get();
    }
    _universes.emplace(number, std::move(u));
    return *_lastUniverse;
}

IsolateEngine::Frame* IsolateEngine::FramePool::take() {
    Frame* frame;
    if (!_free.empty()) {
        frame = _free.back();
        _free.pop_back();
    } else {
        if (_used == _slabSize) {
            // Small at first (a show of one universe keeps one small slab), then larger.
            _slabSize = std::min(kLargestSlab, std::max<std::size_t>(4, 2 * _slabSize));
            _slabs.push_back(std::make_unique<Frame[]>(_slabSize));
            _used = 0;
        }
        frame = &_slabs.back()[_used++];
    }
    *frame = Frame{}; // the slots at 0
    return frame;
}

IsolateEngine::Buffer* IsolateEngine::findBuffer(int number) {
    auto* u = findUniverse(number);
    return u && u->hasBuffer() ? &u->frame->data : nullptr;
}

IsolateEngine::Buffer& IsolateEngine::ensureBuffer(int number) {
    auto& u = universe(number);
    if (!u.hasBuffer()) {
        u.frame = std::unique_ptr<Frame, FrameBack>(_frames.take(), FrameBack{&_frames});
        u.frame->header = ArtDmxBatchSender::headerFor(number);
        noteChanged(u, 0, kSlots);
        _bufferOrder.push_back(&u);
    }
    return u.frame->data;
}

void IsolateEngine::markDirty(Universe& u) {
    if (u.dirty) return;
    u.dirty = true;
    _dirtyOrder.push_back(&u);
}

void IsolateEngine::noteChanged(Universe& u, int from, int to) {
    u.changedFrom = std::min(u.changedFrom, from);
    u.changedTo = std::max(u.changedTo, to);
}

void IsolateEngine::markDirty(int number) {
    markDirty(universe(number));
}

std::uint8_t* IsolateEngine::sequenceSlot(int universe, const QString& key) {
    return &_sequences[universe][key]; // created at 0: the first datagram carries 1
}

// ---- dispatch ----

namespace {

// Field readers of the command handlers: each answers false when the field is missing or of
// another type, and the handler then drops the message (senders never produce these).
bool intField(const EngineMessage& m, int i, int* out) {
    if (m.size() <= i || !isIntValue(m[i])) return false;
    *out = m[i].toInt();
    return true;
}

bool bytesField(const EngineMessage& m, int i, QByteArray* out) {
    if (m.size() <= i || m[i].typeId() != QMetaType::QByteArray) return false;
    *out = m[i].toByteArray();
    return true;
}

// An optional last field (the destination of a raw send): null when absent.
QVariant optionalField(const EngineMessage& m, int i) {
    return m.size() > i ? m[i] : QVariant();
}

} // namespace

// The command table: one named handler per command code. Each handler decodes and checks its
// own fields first and drops a message that does not decode.
const std::vector<IsolateEngine::CommandEntry>& IsolateEngine::commandTable() {
    static const std::vector<CommandEntry> table = {
        {EngineCommand::setChannel, &IsolateEngine::onSetChannel},
        {EngineCommand::setUniverse, &IsolateEngine::onSetUniverse},
        {EngineCommand::writeBatch, &IsolateEngine::onWriteBatch},
        {EngineCommand::blackout, &IsolateEngine::onBlackout},
        {EngineCommand::blackoutAll, &IsolateEngine::onBlackoutAll},
        {EngineCommand::updateRoutes, &IsolateEngine::onUpdateRoutes},
        {EngineCommand::sendRaw, &IsolateEngine::onSendRaw},
        {EngineCommand::sendBurst, &IsolateEngine::onSendBurst},
        {EngineCommand::start, &IsolateEngine::onStart},
        {EngineCommand::stop, &IsolateEngine::onStop},
        {EngineCommand::disposeEngine, &IsolateEngine::onDispose},
        {EngineCommand::setBroadcastAddress, &IsolateEngine::onSetBroadcastAddress},
        {EngineCommand::flush, &IsolateEngine::onFlush},
        {EngineCommand::setBroadcastFallback, &IsolateEngine::onSetBroadcastFallback},
        {EngineCommand::updateNodeRoutes, &IsolateEngine::onUpdateNodeRoutes},
        {EngineCommand::holdUniverse, &IsolateEngine::onHoldUniverse},
        {EngineCommand::mergeCalls, &IsolateEngine::onMergeCalls},
        {EngineCommand::setLayerChannel, &IsolateEngine::onSetLayerChannel},
    };
    return table;
}

void IsolateEngine::handle(const EngineMessage& m) {
    if (_ended) return;
    const int code = EngineMessages::typeOf(m);
    for (const auto& [command, handler] : commandTable()) {
        if (static_cast<int>(command) == code) {
            (this->*handler)(m);
            return;
        }
    }
    // Any other code is ignored.
}

int IsolateEngine::datagramsOf(const Universe* u) const {
    if (u && !u->routes.empty()) return int(u->routes.size());
    return _broadcastFallback ? 1 : 0;
}

bool IsolateEngine::handleDirect(const EngineMessage& m) {
#if defined(Q_OS_LINUX)
    if (_ended || !_running || !_socket) return false;
    // What the message writes: one universe, and whether its slots change (a flush of a
    // universe that did not change would run the refresh count, which may send every one).
    int number = -1;
    bool flush = false, changes = false;
    switch (static_cast<EngineCommand>(EngineMessages::typeOf(m))) {
    case EngineCommand::setChannel: {
        int ch, v;
        if (!intField(m, 1, &number) || !intField(m, 2, &ch) || !intField(m, 3, &v)) return false;
        if (ch < 1 || ch > kSlots) return false;
        flush = m.size() > 4 && m[4].typeId() == QMetaType::Bool && m[4].toBool();
        const Universe* u = findUniverse(number);
        const int current = u && u->hasBuffer() ? u->frame->data[std::size_t(ch - 1)] : 0;
        changes = current != std::clamp(v, 0, 255);
        break;
    }
    case EngineCommand::writeBatch: {
        const auto batch = EngineMessages::viewWriteBatch(m);
        if (!batch || batch->blackoutAllFirst) return false;
        int records = 0;
        bool plain = true;
        batch->forEachUniverse(
            [&](int universe, bool blackoutFirst, const unsigned char* c, int count) {
                ++records;
                number = universe;
                plain = plain && !blackoutFirst;
                const Universe* u = findUniverse(universe);
                for (const unsigned char* end = c + std::ptrdiff_t(count) * 3; c < end; c += 3) {
                    const int slot = ((c[0] << 8) | c[1]) - 1;
                    const int current = u && u->hasBuffer() ? u->frame->data[std::size_t(slot)] : 0;
                    changes = changes || current != c[2];
                }
            });
        if (records != 1 || !plain) return false;
        flush = batch->flush;
        break;
    }
    case EngineCommand::sendRaw:
    case EngineCommand::sendBurst: {
        // A command's few datagrams to a node's address touch no universe.
        const bool burst = EngineMessages::typeOf(m) == int(EngineCommand::sendBurst);
        int count = 1;
        if (burst && !intField(m, 1, &count)) return false;
        const QVariant to = optionalField(m, burst ? 3 : 2);
        if (count > kDirectDatagrams || to.typeId() != QMetaType::QString) return false;
        handle(m);
        return true;
    }
    case EngineCommand::setLayerChannel: {
        int src, ch, v;
        if (!intField(m, 1, &src) || !intField(m, 2, &number) || !intField(m, 3, &ch) ||
            !intField(m, 4, &v))
            return false;
        if (src < 0 || src >= kDmxSourceCount || ch < 1 || ch > kSlots ||
            src == static_cast<int>(DmxSource::timeline))
            return false;
        flush = m.size() > 5 && m[5].typeId() == QMetaType::Bool && m[5].toBool();
        const Universe* u = findUniverse(number);
        const int current = u && u->hasBuffer() ? u->frame->data[std::size_t(ch - 1)] : 0;
        changes = current != _merge->mergedIfWritten(static_cast<DmxSource>(src), number, ch, v);
        break;
    }
    case EngineCommand::mergeCalls: {
        // The calls of one universe's channels (a fixture's colour): the universe alone goes
        // out, as a lone channel's does. Anything else waits for the worker.
        if (m.size() < 2 || m[1].typeId() != QMetaType::QByteArray) return false;
        const auto* calls = static_cast<const QByteArray*>(m[1].constData());
        const auto each = [&](DmxSource source, int ch, int v) {
            const Universe* u = findUniverse(number);
            const int current = u && u->hasBuffer() ? u->frame->data[std::size_t(ch - 1)] : 0;
            changes = changes || current != _merge->mergedIfWritten(source, number, ch, v);
        };
        // The universe is known once the first call is read; the values are weighed after.
        std::vector<std::tuple<DmxSource, int, int>> written;
        if (!EngineMergeCalls::oneUniverse(
                *calls, &number, &flush,
                [&](DmxSource s, int ch, int v) { written.emplace_back(s, ch, v); }))
            return false;
        for (const auto& [s, ch, v] : written)
            each(s, ch, v);
        break;
    }
    case EngineCommand::flush:
        if (_dirtyOrder.size() != 1) return false;
        number = _dirtyOrder.front()->number;
        flush = changes = true;
        break;
    default:
        return false;
    }
    if (flush && !flushSendsAlone(number, changes)) return false;
    handle(m);
    return true;
#else
    Q_UNUSED(m);
    return false;
#endif
}

bool IsolateEngine::flushSendsAlone(int number, bool changes) const {
    // The flush sends this universe alone, to few destinations.
    for (const Universe* u : _dirtyOrder)
        if (u->number != number) return false;
    const Universe* u = findUniverse(number);
    return (changes || (u && u->dirty)) && datagramsOf(u) <= kDirectDatagrams;
}

// The fader's write without a message: the same checks and the same work as the message
// [1, universe, channel, value, flush] takes through handleDirect() and onSetChannel().
bool IsolateEngine::handleDirect(const PortCommand& c) {
#if defined(Q_OS_LINUX)
    if (_ended || !_running || !_socket) return false;
    if (c.code == static_cast<int>(EngineCommand::setLayerChannel)) {
        const int number = c.fields[0], channel = c.fields[1], src = c.fields[3] & 0xF;
        if (channel < 1 || channel > kSlots || src >= kDmxSourceCount) return false;
        const int value = std::clamp(c.fields[2], 0, 255);
        const bool flush = (c.fields[3] >> 4) != 0;
        const auto source = static_cast<DmxSource>(src);
        // The timeline layer's writes may change what the worker holds for later, whose timer
        // is the worker's own.
        if (source == DmxSource::timeline) return false;
        if (flush) {
            const Universe* u = findUniverse(number);
            const int current = u && u->hasBuffer() ? u->frame->data[std::size_t(channel - 1)] : 0;
            if (!flushSendsAlone(
                    number, current != _merge->mergedIfWritten(source, number, channel, value)))
                return false;
        }
        layerChannel(source, number, channel, value, flush);
        return true;
    }
    if (c.code != static_cast<int>(EngineCommand::setChannel)) return false;
    const int number = c.fields[0], channel = c.fields[1];
    if (channel < 1 || channel > kSlots) return false;
    const int value = std::clamp(c.fields[2], 0, 255);
    const bool flush = c.fields[3] != 0;
    if (flush) {
        const Universe* u = findUniverse(number);
        const int current = u && u->hasBuffer() ? u->frame->data[std::size_t(channel - 1)] : 0;
        if (!flushSendsAlone(number, current != value)) return false;
    }
    setChannel(number, channel, value);
    if (flush) tick();
    return true;
#else
    Q_UNUSED(c);
    return false;
#endif
}

// [1, universe, channel 1..512, value(, flush)]; the value is clamped to 0..255. With flush
// true the worker flushes right after, as for a flush command of its own.
void IsolateEngine::onSetChannel(const EngineMessage& m) {
    int u, ch, v;
    if (!intField(m, 1, &u) || !intField(m, 2, &ch) || !intField(m, 3, &v)) return;
    if (ch < 1 || ch > kSlots) return; // senders never produce these; drop quietly
    setChannel(u, ch, std::clamp(v, 0, 255));
    if (m.size() > 4 && m[4].typeId() == QMetaType::Bool && m[4].toBool()) tick();
}

// [2, universe, bytes]; the first 512 bytes at most, from channel 1.
void IsolateEngine::onSetUniverse(const EngineMessage& m) {
    int u;
    QByteArray data;
    if (!intField(m, 1, &u) || !bytesField(m, 2, &data)) return;
    setUniverse(u, data);
}

void IsolateEngine::onWriteBatch(const EngineMessage& m) {
    if (auto batch = EngineMessages::viewWriteBatch(m)) applyWriteBatch(*batch);
}

// [17, calls]: made on the worker's merge buffer, whose sink writes the universes; a flush
// among them flushes once the last is made.
void IsolateEngine::onMergeCalls(const EngineMessage& m) {
    std::vector<int> restored;
    if (!EngineMergeCalls::play(m, *_merge, &restored)) return;
    for (int u : restored)
        sendWhole(u);
    // A frame made too late to wait (the UI thread was held longer than the lead) goes now;
    // a write without its flush goes with the flush timer's next tick, as it would have.
    const Monotonic now = _clock->monotonic();
    if (const auto next = _merge->nextDue(true); next && *next <= now && _running)
        if (_merge->promote(now, true)) tick();
}

// [18, source, universe, channel 1..512, value, flush]
void IsolateEngine::onSetLayerChannel(const EngineMessage& m) {
    int src, u, ch, v;
    if (!intField(m, 1, &src) || !intField(m, 2, &u) || !intField(m, 3, &ch) || !intField(m, 4, &v))
        return;
    if (src < 0 || src >= kDmxSourceCount || ch < 1 || ch > kSlots) return;
    const bool flush = m.size() > 5 && m[5].typeId() == QMetaType::Bool && m[5].toBool();
    layerChannel(static_cast<DmxSource>(src), u, ch, std::clamp(v, 0, 255), flush);
}

void IsolateEngine::layerChannel(DmxSource source, int universe, int channel, int value,
                                 bool flush) {
    _merge->setValue(source, universe, channel, value);
    if (flush) _merge->flush();
}

void IsolateEngine::sendWhole(int number) {
    ensureBuffer(number);
    noteChanged(*_lastUniverse, 0, kSlots);
    markDirty(*_lastUniverse);
}

void IsolateEngine::MergeOut::setValue(int universe, int channel, int value) {
    _engine.setChannel(universe, channel, value);
}
void IsolateEngine::MergeOut::flush() {
    if (_batching)
        _flush = true;
    else
        _engine.tick();
}
void IsolateEngine::MergeOut::blackout(int universe) {
    _engine.blackout(universe);
}
void IsolateEngine::MergeOut::blackoutAll() {
    _engine.blackoutAll();
}
void IsolateEngine::MergeOut::endBatch() {
    _batching = false;
    if (std::exchange(_flush, false)) _engine.tick();
}

// [3, universe]
void IsolateEngine::onBlackout(const EngineMessage& m) {
    int u;
    if (!intField(m, 1, &u)) return;
    blackout(u);
}

void IsolateEngine::onBlackoutAll(const EngineMessage&) {
    blackoutAll();
}

void IsolateEngine::onUpdateRoutes(const EngineMessage& m) {
    if (auto entries = EngineMessages::decodeRoutes(m)) resetRoutes(*entries);
}

void IsolateEngine::onUpdateNodeRoutes(const EngineMessage& m) {
    if (auto node = EngineMessages::decodeNodeRoutes(m))
        replaceNodeRoutes(node->first, node->second);
}

// [16, universe 0..32767, IPv4 text, hold]: the sender of a raw stream holds the universe at
// the address until it releases it; a release gives the address back at the next flush.
void IsolateEngine::onHoldUniverse(const EngineMessage& m) {
    int universe;
    quint32 ip;
    if (!intField(m, 1, &universe) || universe < 0 || universe > 0x7FFF) return;
    if (m.size() < 4 || m[2].typeId() != QMetaType::QString || !parseIpv4(m[2].toString(), &ip) ||
        m[3].typeId() != QMetaType::Bool)
        return; // senders never produce these; drop quietly
    const quint32 at = holdAddressOf(ip);
    if (m[3].toBool()) {
        rawStream(universe, at).untilReleased = true;
        return;
    }
    // The stream's own datagrams of the universe there end with it: no timed window is left.
    const auto gone = std::erase_if(
        _rawStreams, [&](const RawStream& s) { return s.universe == universe && s.ipv4 == at; });
    // What the worker holds for the universe reaches the address again now, not at the next
    // change or keep-alive.
    if (Universe* u = findUniverse(universe); gone && u && u->hasBuffer()) markDirty(*u);
}

// [6, bytes, destination]
void IsolateEngine::onSendRaw(const EngineMessage& m) {
    QByteArray bytes;
    if (!bytesField(m, 1, &bytes)) return;
    sendRaw(1, bytes, optionalField(m, 2));
}

// [7, count, bytes, destination]
void IsolateEngine::onSendBurst(const EngineMessage& m) {
    int count;
    QByteArray bytes;
    if (!intField(m, 1, &count) || !bytesField(m, 2, &bytes)) return;
    sendRaw(count, bytes, optionalField(m, 3));
}

void IsolateEngine::onStart(const EngineMessage& m) {
    doStart(m);
}

void IsolateEngine::onStop(const EngineMessage&) {
    doStop();
}

void IsolateEngine::onDispose(const EngineMessage&) {
    doDispose();
}

// [11, IPv4 text]; anything else leaves the address as it is.
void IsolateEngine::onSetBroadcastAddress(const EngineMessage& m) {
    quint32 ip;
    if (m.size() < 2 || m[1].typeId() != QMetaType::QString || !parseIpv4(m[1].toString(), &ip))
        return;
    _broadcast = QHostAddress(ip);
    _broadcastIpv4 = ip;
}

void IsolateEngine::onFlush(const EngineMessage&) {
    tick();
}

// [13, bool]
void IsolateEngine::onSetBroadcastFallback(const EngineMessage& m) {
    if (m.size() >= 2 && m[1].typeId() == QMetaType::Bool) _broadcastFallback = m[1].toBool();
}

// ---- the buffers ----

void IsolateEngine::setChannel(int number, int channel, int value) {
    auto& b = ensureBuffer(number);
    if (b[channel - 1] != value) {
        b[channel - 1] = static_cast<std::uint8_t>(value);
        noteChanged(*_lastUniverse, channel - 1, channel);
        markDirty(*_lastUniverse);
    }
}

void IsolateEngine::setUniverse(int universe, const QByteArray& data) {
    auto& b = ensureBuffer(universe);
    bool changed = false;
    const int n = static_cast<int>(std::min<qsizetype>(data.size(), kSlots));
    for (int i = 0; i < n; ++i) {
        const auto v = static_cast<std::uint8_t>(data[i]);
        if (b[i] != v) {
            b[i] = v;
            changed = true;
        }
    }
    if (changed) {
        noteChanged(*_lastUniverse, 0, n);
        markDirty(*_lastUniverse);
    }
}

void IsolateEngine::blackout(int universe) {
    auto* b = findBuffer(universe);
    if (!b) return;
    bool any = false;
    for (auto& v : *b)
        if (v != 0) {
            v = 0;
            any = true;
        }
    if (any) {
        noteChanged(*_lastUniverse, 0, kSlots);
        markDirty(*_lastUniverse);
    }
}

// Every universe with a buffer or a route goes to zero and out at the next flush.
void IsolateEngine::blackoutAll() {
    std::vector<Universe*> all = _bufferOrder;
    for (auto* u : _routeOrder)
        if (!u->hasBuffer()) all.push_back(u);
    for (auto* u : all) {
        ensureBuffer(u->number).fill(0);
        noteChanged(*u, 0, kSlots);
        markDirty(*u);
    }
}

// Nothing is sent (and the send counts as skipped) while the worker is not running.
void IsolateEngine::sendRaw(int count, const QByteArray& bytes, const QVariant& destination) {
    if (!_running || !_socket) {
        ++_skipped;
        return;
    }
    for (int i = 0; i < count; ++i)
        sendRawTo(bytes, destination);
}

// The whole batch lands before the next flush: the worker handles one message to its end
// before a timer tick, so no datagram carries part of it.
void IsolateEngine::applyWriteBatch(const EngineWriteBatchView& batch) {
    if (batch.blackoutAllFirst) blackoutAll();
    batch.forEachUniverse(
        [this](int number, bool blackoutFirst, const unsigned char* changes, int count) {
            if (blackoutFirst) blackout(number);
            if (count == 0) return;
            // A universe already written to is found by index with no call (most of a
            // frame's); the others are made as a first write makes them.
            Universe* found = static_cast<unsigned>(number) < _byNumber.size()
                                  ? _byNumber[std::size_t(number)]
                                  : nullptr;
            if (!found || !found->hasBuffer()) {
                ensureBuffer(number);
                found = _lastUniverse;
            }
            Universe& u = *found;
            Buffer& b = u.frame->data;
            int from = kSlots, to = 0;
            for (const unsigned char* c = changes + std::ptrdiff_t(count) * 3; changes < c;
                 changes += 3) {
                const int slot = ((changes[0] << 8) | changes[1]) - 1;
                if (b[slot] != changes[2]) {
                    b[slot] = changes[2];
                    from = std::min(from, slot);
                    to = std::max(to, slot + 1);
                }
            }
            if (from < to) {
                noteChanged(u, from, to);
                markDirty(u);
            }
        });
    if (batch.flush) tick();
}

// ---- what the merge buffer holds for later ----

void IsolateEngine::armHeld() {
    _heldTimer.cancel();
    // Only writes with their flush have a timer; the others wait for the flush timer's tick.
    const auto next = _merge->nextDue(true);
    if (!next) return;
    // The real clock's timers count in whole ms and never fire early: the timer is armed to the
    // ms before the due time and the rest is waited out here, on the worker's own thread, so
    // a frame leaves on its µs rather than up to a ms late. Virtual time is exact.
    const bool real = dynamic_cast<const SystemClock*>(_clock.get()) != nullptr;
    const auto left = std::max(Micros(0), *next - _clock->monotonic());
    const Micros delay(real ? left.count() / 1000 * 1000 : left.count());
    const Monotonic due = *next;
    _heldTimer = _clock->singleShot(delay, [this, real, due] {
        std::lock_guard work(*_work);
        if (real) {
            const auto rest = due - _clock->monotonic();
            if (rest > Micros(0) && rest <= kHeldLanding) std::this_thread::sleep_for(rest);
        }
        // Whatever has come due by now goes with it, the writes without a flush of their own
        // too (they are late for no tick then).
        if (_merge->promote(_clock->monotonic())) tick();
        armHeld();
    });
}

void IsolateEngine::resetRoutes(const QList<EngineRouteEntry>& entries) {
    // What each universe went to before: a destination it gains (a node that appeared, was
    // moved to this universe or to another address) is sent the universe as it stands at the
    // next flush, else a still stage would reach it only with the next change.
    std::unordered_map<const Universe*, std::vector<Route>> before;
    before.reserve(_routeOrder.size());
    for (auto* u : _routeOrder) {
        before.emplace(u, std::move(u->routes));
        u->routes.clear();
    }
    _routeOrder.clear();
    _nodeUniverses.clear();
    for (const auto& e : entries) {
        quint32 ip;
        if (!parseIpv4(e.address, &ip)) continue;
        auto& u = universe(e.universe);
        if (u.routes.empty()) _routeOrder.push_back(&u);
        u.routes.push_back(Route{e.nodeKey, ip});
        auto& list = _nodeUniverses[e.nodeKey];
        if (std::find(list.begin(), list.end(), &u) == list.end()) list.push_back(&u);
    }
    for (auto* u : _routeOrder) {
        if (!u->hasBuffer() || u->dirty) continue;
        const auto it = before.find(u);
        const std::vector<Route>* old = it != before.end() ? &it->second : nullptr;
        const bool gained = std::any_of(u->routes.begin(), u->routes.end(), [&](const Route& r) {
            return !old || std::none_of(old->begin(), old->end(), [&](const Route& o) {
                return o.ipv4 == r.ipv4 && o.nodeKey == r.nodeKey;
            });
        });
        if (gained) markDirty(*u);
    }
}

// Only the node's own routes change: the others keep their place, and a universe is sent
// again at the next flush only to what it gained.
void IsolateEngine::replaceNodeRoutes(const QString& nodeKey,
                                      const QList<EngineRouteEntry>& entries) {
    std::vector<std::pair<const Universe*, quint32>> before;
    // Only the universes the node routes are looked at.
    std::vector<Universe*> mine;
    if (auto it = _nodeUniverses.find(nodeKey); it != _nodeUniverses.end()) {
        mine = std::move(it->second);
        _nodeUniverses.erase(it);
    }
    bool emptied = false;
    for (auto* u : mine) {
        std::erase_if(u->routes, [&](const Route& r) {
            if (r.nodeKey != nodeKey) return false;
            before.emplace_back(u, r.ipv4);
            return true;
        });
        emptied = emptied || u->routes.empty();
    }
    if (emptied) std::erase_if(_routeOrder, [](const Universe* u) { return u->routes.empty(); });
    if (entries.isEmpty()) {
        // A node that went keeps nothing here: a flood of made-up nodes leaves no trace.
        for (const auto& [u, ip] : before)
            if (auto s = _sequences.find(u->number); s != _sequences.end())
                s->second.erase(nodeKey);
        std::vector<int> numbers;
        for (const auto& [u, ip] : before)
            numbers.push_back(u->number);
        for (int number : numbers) // erasing one leaves the others' pointers dangling
            dropIfUnused(number);
        return;
    }
    for (const auto& e : entries) {
        quint32 ip;
        if (!parseIpv4(e.address, &ip)) continue;
        auto& u = universe(e.universe);
        if (u.routes.empty()) _routeOrder.push_back(&u);
        u.routes.push_back(Route{nodeKey, ip});
        auto& list = _nodeUniverses[nodeKey];
        if (std::find(list.begin(), list.end(), &u) == list.end()) list.push_back(&u);
        if (!u.hasBuffer() || u.dirty) continue;
        const bool had = std::any_of(before.begin(), before.end(), [&](const auto& b) {
            return b.first == &u && b.second == ip;
        });
        if (!had) markDirty(u);
    }
}

// A universe nothing was written to and nothing routes any more (one a made-up node named)
// goes with its counters.
void IsolateEngine::dropIfUnused(int number) {
    Universe* u = findUniverse(number);
    if (!u || u->hasBuffer() || u->dirty || !u->routes.empty()) return;
    if (auto s = _sequences.find(number); s != _sequences.end()) {
        if (!s->second.empty()) return; // the broadcast counter or another node's
        _sequences.erase(s);
    }
    if (_lastUniverse == u) _lastUniverse = nullptr;
    if (static_cast<unsigned>(number) < _byNumber.size()) _byNumber[std::size_t(number)] = nullptr;
    _universes.erase(number);
}

std::vector<std::pair<QString, quint32>> IsolateEngine::routesOf(int number) const {
    std::vector<std::pair<QString, quint32>> out;
    if (const auto* u = findUniverse(number))
        for (const auto& r : u->routes)
            out.emplace_back(r.nodeKey, r.ipv4);
    return out;
}

// ---- start, stop, dispose ----

void IsolateEngine::doStart(const EngineMessage& m) {
    if (_running || _starting) return;
    auto params = EngineMessages::decodeStart(m);
    if (!params) return;
    _starting = true;
    _fullRefreshTicks = params->fullRefreshTicks;
    _refreshCounter = 0;
    _keepAliveCounter = 0;
    _keepAliveTicks = std::max(1, (kKeepAliveMs + std::max(1, params->flushIntervalMs) - 1) /
                                      std::max(1, params->flushIntervalMs));
    quint32 ip;
    if (parseIpv4(params->broadcastAddress, &ip)) {
        _broadcast = QHostAddress(ip);
        _broadcastIpv4 = ip;
    }
    _pollDatagram = params->pollDatagram;
    _port = static_cast<quint16>(params->port);
    _sentBuffers = params->sentBuffers;

    QString error;
    if (!bind(*params, &error)) {
        _starting = false;
        _post(EngineMessages::error(error));
        bindDiagnostic(QStringLiteral("bind(%1) THREW %2").arg(params->port).arg(error),
                       params->bindAddress);
        return;
    }
    _starting = false;
    _running = true;
    const Micros period = Millis(std::max(1, params->flushIntervalMs));
    _tickDue = _clock->monotonic();
    _flushTimer = _clock->periodic(period, [this, period] {
        std::lock_guard work(*_work);
        // Writes without a flush held for a time go out with the first tick due at or after
        // it, counted on the ticks' own grid: steps 25 ms apart land in ticks 25 ms apart
        // whether this tick runs a little early or late.
        const Monotonic now = _clock->monotonic();
        _tickDue += period;
        while (_tickDue + period <= now)
            _tickDue += period;
        if (_merge->heldCount() > 0) _merge->promote(_tickDue, false);
        tick();
    });
    _pollTimer = _clock->periodic(kPollPeriod, [this] {
        std::lock_guard work(*_work);
        pollTick();
    });
    if (!_dirtyOrder.empty()) tick();
    _post(EngineMessages::started());
}

bool IsolateEngine::bind(const EngineStartParams& p, QString* error) {
    QHostAddress address;
    if (!address.setAddress(p.bindAddress)) {
        *error = QStringLiteral("SocketException: invalid bind address \"%1\"").arg(p.bindAddress);
        return false;
    }
    auto* socket = new QUdpSocket(this);
    // Art-Net lives on the lighting network itself: no proxy carries it, and asking the
    // system's proxy set-up (a resolver thread and its configuration) for every bind is wasted.
    socket->setProxy(QNetworkProxy::NoProxy);
    if (!socket->bind(address, static_cast<quint16>(p.port),
                      QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)) {
        *error = describeSocketError(socket->error(), socket->errorString());
        delete socket;
        return false;
    }
    socket->setSocketOption(QAbstractSocket::MulticastTtlOption, 1);
    socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, kSendBufferBytes);
    socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, kReceiveBufferBytes);
#if defined(Q_OS_UNIX)
    const int fd = static_cast<int>(socket->socketDescriptor());
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
#if defined(SO_RCVBUFFORCE)
    // The system's cap on receive buffers (rmem_max) is often far below a burst of replies;
    // a process allowed to may go past it, any other keeps what it got.
    if (receiveBufferBytesOf(fd) < kReceiveBufferBytes) {
        const int want = kReceiveBufferBytes;
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &want, sizeof want);
    }
#endif
#endif
    connect(socket, &QUdpSocket::readyRead, this, [this] {
        std::lock_guard work(*_work);
        onReadyRead();
    });
    connect(socket, &QUdpSocket::errorOccurred, this, [this, socket](auto e) {
        std::lock_guard work(*_work);
        // writeDatagram() also signals its own failures here; those are send errors.
        if (_closingSocket || _sending || socket != _socket) return;
        _post(EngineMessages::error(QStringLiteral("Socket error: ") +
                                    describeSocketError(e, socket->errorString())));
    });
    connect(socket, &QUdpSocket::stateChanged, this, [this, socket](auto state) {
        std::lock_guard work(*_work);
        if (_closingSocket || socket != _socket) return;
        if (state == QAbstractSocket::UnconnectedState) {
            _running = false;
            _post(EngineMessages::socketDone());
        }
    });
    _socket = socket;
#if defined(Q_OS_UNIX)
    _fd = fd;
#endif
    return true;
}

void IsolateEngine::bindDiagnostic(const QString& firstFinding, const QString& bindAddress) {
    QString second;
    bool probeOk = false;
    QUdpSocket probe;
    probe.setProxy(QNetworkProxy::NoProxy);
    QHostAddress address;
    if (!address.setAddress(bindAddress)) address = QHostAddress::AnyIPv4;
    if (probe.bind(address, 0, QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)) {
        probeOk = true;
        second = QStringLiteral("probe bind(0) SUCCEEDED on port %1").arg(probe.localPort());
        probe.close();
    } else {
        second = QStringLiteral("probe bind(0) THREW ") +
                 describeSocketError(probe.error(), probe.errorString());
    }
    const QString interpretation =
        probeOk ? QStringLiteral("port %1 held (likely our own teardown not releasing the socket)")
                      .arg(_port)
                : QStringLiteral("iOS suspended all UDP binds (process-level block — a rebind in "
                                 "this process cannot recover)");
    _post(EngineMessages::diagnostic(QStringLiteral("BIND DIAGNOSTIC | ") + firstFinding +
                                     QStringLiteral(" | ") + second +
                                     QStringLiteral(" | INTERPRETATION: ") + interpretation));
}

void IsolateEngine::doStop() {
    _flushTimer.cancel();
    _pollTimer.cancel();
    // What was held for later is merged: the buffers stand as the UI side's layers will, for
    // a start that follows.
    _merge->promote(Monotonic::max());
    _heldTimer.cancel();
    if (_socket) {
        _closingSocket = true;
        _socket->close();
        _socket->deleteLater();
        _socket = nullptr;
        _fd = -1;
        _closingSocket = false;
    }
    _running = false;
    _starting = false;
    _refreshCounter = 0;
    _keepAliveCounter = 0;
    _rawStreams.clear();
}

void IsolateEngine::doDispose() {
    doStop();
    _merge = std::make_unique<DmxMergeBuffer>(*_mergeOut);
    _merge->onHeldChanged = [this] { armHeld(); };
    _bufferOrder.clear();
    _dirtyOrder.clear();
    _routeOrder.clear();
    _nodeUniverses.clear();
    _taken.clear();
    _lastUniverse = nullptr;
    _byNumber.clear();
    _universes.clear();
    _sequences.clear();
    _ended = true;
    if (onEnded) onEnded();
}

// ---- receiving ----

int IsolateEngine::receiveBufferBytes() const {
#if defined(Q_OS_UNIX)
    return _socket ? receiveBufferBytesOf(static_cast<int>(_socket->socketDescriptor())) : 0;
#else
    return _socket ? _socket->socketOption(QAbstractSocket::ReceiveBufferSizeSocketOption).toInt()
                   : 0;
#endif
}

// A slice of what waits, then back to the loop: the flush timer runs between slices, and the
// socket's notifier fires again for the rest.
void IsolateEngine::onReadyRead() {
    for (int i = 0; i < kReadSlice && _socket && _socket->hasPendingDatagrams(); ++i) {
        const QNetworkDatagram d = _socket->receiveDatagram();
        if (!d.isValid()) break;
        const QByteArray data = d.data();
        if (!hasArtnetId(data)) continue;
        if (unusedInput(artnetGetOpCode(data))) {
            ++_inputIgnored;
            continue;
        }
        bool ok = false;
        const quint32 v4 = d.senderAddress().toIPv4Address(&ok);
        const QString sender = ok ? QHostAddress(v4).toString() : d.senderAddress().toString();
        forwardDatagram(data, ok ? v4 : 0, sender, static_cast<quint16>(d.senderPort()));
    }
}

void IsolateEngine::forwardDatagram(const QByteArray& data, quint32 senderIpv4,
                                    const QString& sender, quint16 port) {
    auto message = EngineMessages::incomingDatagram(data, sender, port);
    if (!_forward) {
        _post(std::move(message));
        return;
    }
    // The UI side keeps only a node's latest reply per bind index: the sender, the MAC
    // (bytes 201..206) and BindIndex (byte 211, right after BindIp; 212 is Status2) say whose
    // reply it is. A node of more than four ports answers with one reply per bind index, and
    // each of them must reach the UI side.
    constexpr int kMacAt = 201, kBindIndexAt = 211;
    bool forwarded;
    if (artnetGetOpCode(data) == toInt(ArtnetOpCode::pollReply) && data.size() > kMacAt + 6) {
        std::string key(4 + 6 + 1, '\0');
        std::memcpy(key.data(), &senderIpv4, 4);
        std::memcpy(key.data() + 4, data.constData() + kMacAt, 6);
        key[10] = data.size() > kBindIndexAt ? data[kBindIndexAt] : '\0';
        forwarded = _forward(&key, std::move(message));
    } else {
        forwarded = _forward(nullptr, std::move(message));
    }
    if (!forwarded) ++_inputDropped;
}

// ---- flush ----

void IsolateEngine::queueDatagram(Universe& u, quint32 ipv4, std::uint8_t* sequence, bool sole) {
    _batch.queue(u.number, u.frame->header, u.frame->data, ipv4, sequence, sole);
    ++_attempted;
}

void IsolateEngine::tick() {
    if (!_running) {
        ++_skipped;
        return;
    }
    if (!_rawStreams.empty()) releaseEndedStreams();
    if (_dirtyOrder.empty()) {
        if (_fullRefreshTicks > 0 && _refreshCounter > 0) {
            ++_refreshCounter;
            if (_refreshCounter >= _fullRefreshTicks) {
                for (auto* u : _bufferOrder)
                    markDirty(*u);
                _refreshCounter = 0;
                _keepAliveCounter = 1;
            }
        } else if (_fullRefreshTicks > 0 && _keepAliveCounter > 0) {
            // A still look goes out again every few seconds: a node that restarts meanwhile
            // would otherwise stay dark until the next change, and a merging node drops a
            // source it has not heard from for a while.
            if (++_keepAliveCounter > _keepAliveTicks) {
                for (auto* u : _bufferOrder)
                    markDirty(*u);
                _keepAliveCounter = 1;
            }
        }
        if (_dirtyOrder.empty()) return;
    } else if (_fullRefreshTicks > 0) {
        _refreshCounter = 1;
        _keepAliveCounter = 0;
    }

#if defined(Q_OS_LINUX)
    // A lone universe with one datagram (a fader's move) goes out by itself.
    if (_dirtyOrder.size() == 1 && _rawStreams.empty()) {
        Universe& u = *_dirtyOrder.front();
        if (u.hasBuffer() && (u.routes.size() == 1 || (u.routes.empty() && _broadcastFallback))) {
            _dirtyOrder.clear();
            u.dirty = false;
            sendSole(u);
            return;
        }
    }
#endif
    // The changed universes are walked by pointer: no lookup per universe.
    _taken.swap(_dirtyOrder);
    _dirtyOrder.clear();
    _batch.clear();
    _sentValues.clear();
    const bool keepSent = _sentBuffers != nullptr;
    for (auto* u : _taken) {
        u->dirty = false;
        if (!u->hasBuffer()) continue;
        if (!u->routes.empty()) {
            const bool sole = u->routes.size() == 1;
            for (auto& route : u->routes) {
                // A raw stream drives the universe there: its counter stays where it is.
                if (!_rawStreams.empty() && heldByRawStream(u->number, route.ipv4)) continue;
                if (!route.sequence) route.sequence = sequenceSlot(u->number, route.nodeKey);
                queueDatagram(*u, route.ipv4, route.sequence, sole);
            }
        } else if (_broadcastFallback && (_rawStreams.empty() || !heldByRawStream(u->number, 0))) {
            // A broadcast would reach the address a raw stream drives as well.
            if (!u->broadcastSequence) u->broadcastSequence = sequenceSlot(u->number, QString());
            queueDatagram(*u, _broadcastIpv4, u->broadcastSequence, true);
        }
        if (keepSent) {
            _sentValues.push_back(
                {u->number, &u->frame->data, &u->sentPlace, u->changedFrom, u->changedTo});
            u->changedFrom = kSlots;
            u->changedTo = 0;
        }
    }
    // What is sent goes to the shared store with the values it is sent with (a universe that
    // fails goes again at the next flush and is stored again then), taken in the same walk
    // while each universe is at hand rather than in a second one after the send.
    if (_sentBuffers) _sentBuffers->store(_sentValues);
    sendBatch();
    _taken.clear();
}

#if defined(Q_OS_LINUX)
// The one datagram of the universe, as a flush of it alone sends it through the batch: its
// frame (header and slots, one piece) straight from where it lies, with the same counters,
// the same outcomes and the same record of what was sent, without a batch to lay out.
void IsolateEngine::sendSole(Universe& u) {
    std::uint8_t*& sequence = u.routes.empty() ? u.broadcastSequence : u.routes.front().sequence;
    if (!sequence)
        sequence = sequenceSlot(u.number, u.routes.empty() ? QString() : u.routes.front().nodeKey);
    const quint32 ipv4 = u.routes.empty() ? _broadcastIpv4 : u.routes.front().ipv4;
    const int next = *sequence == 255 ? 1 : *sequence + 1;
    *sequence = static_cast<std::uint8_t>(next);
    u.frame->header[12] = static_cast<char>(next);
    ++_attempted;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(_port);
    to.sin_addr.s_addr = htonl(ipv4);
    static_assert(sizeof(Frame) == kArtDmxSize);
    ssize_t r;
    do {
        r = ::sendto(_fd, u.frame.get(), sizeof(Frame), 0, reinterpret_cast<const sockaddr*>(&to),
                     sizeof to);
    } while (r < 0 && errno == EINTR);
    if (r >= 0) {
        ++_succeeded;
    } else if (const int e = errno; e == EAGAIN || e == EWOULDBLOCK || e == ENOBUFS) {
        markDirty(u); // the socket took nothing: it goes again at the next flush
    } else {
        reportSendError(e, sendErrorText(e, ipv4, _port));
    }
    if (_sentBuffers) {
        _sentValues.clear();
        _sentValues.push_back({u.number, &u.frame->data, &u.sentPlace, u.changedFrom, u.changedTo});
        u.changedFrom = kSlots;
        u.changedTo = 0;
        _sentBuffers->store(_sentValues);
    }
}
#endif

void IsolateEngine::sendBatch() {
    if (_batch.size() == 0 || !_socket) return;
    // Qt reports a failed writeDatagram() on errorOccurred too; the hooks report it instead.
    _sending = true;
    _batch.send(*_socket, _fd, _port, _batchHooks);
    _sending = false;
}

void IsolateEngine::sendRawTo(const QByteArray& bytes, const QVariant& destination) {
    const QString dest =
        destination.typeId() == QMetaType::QString ? destination.toString() : QString();
    if (dest.isEmpty()) {
        // Nothing says where it should go; a broadcast would reach every node.
        ++_skipped;
        return;
    }
    ++_attempted;
    quint32 ip;
    // A console sends to the same node at every move: its address is read once.
    if (dest == _lastRawText) {
        ip = _lastRawIpv4;
    } else if (parseIpv4(dest, &ip)) {
        _lastRawText = dest;
        _lastRawIpv4 = ip;
    } else {
        reportSendError(-1, QStringLiteral("Invalid destination address: ") + dest);
        return;
    }
    noteRawStream(bytes, ip);
#if defined(Q_OS_UNIX)
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(_port);
    sa.sin_addr.s_addr = htonl(ip);
    const ssize_t r = ::sendto(_fd, bytes.constData(), static_cast<size_t>(bytes.size()), 0,
                               reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
    if (r < 0) {
        const int e = errno;
        reportSendError(e, sendErrorText(e, ip, _port));
        return;
    }
#else
    _sending = true;
    const qint64 sent = _socket->writeDatagram(bytes, QHostAddress(ip), _port);
    _sending = false;
    if (sent < 0) {
        reportSendError(osErrnoOf(_socket->error()),
                        QStringLiteral("SocketException: ") + _socket->errorString());
        return;
    }
#endif
    ++_succeeded;
}

void IsolateEngine::noteRawStream(const QByteArray& bytes, quint32 ipv4) {
    // ArtDmx: ID, OpDmx 0x5000 (low byte first) and the 15-bit port-address at 14..15.
    if (bytes.size() < 18 || !hasArtnetId(bytes) ||
        artnetGetOpCode(bytes) != toInt(ArtnetOpCode::dmx))
        return;
    const int universe = (uchar(bytes[14]) | (uchar(bytes[15]) << 8)) & 0x7FFF;
    rawStream(universe, holdAddressOf(ipv4)).until = _clock->monotonic() + kRawStreamHold;
}

quint32 IsolateEngine::holdAddressOf(quint32 ipv4) const {
    return ipv4 == _broadcastIpv4 || ipv4 == 0xFFFFFFFFu ? 0 : ipv4;
}

IsolateEngine::RawStream& IsolateEngine::rawStream(int universe, quint32 at) {
    for (auto& s : _rawStreams)
        if (s.universe == universe && s.ipv4 == at) return s;
    return _rawStreams.emplace_back(RawStream{universe, at, _clock->monotonic(), false});
}

bool IsolateEngine::heldByRawStream(int universe, quint32 ipv4) const {
    const Monotonic now = _clock->monotonic();
    return std::any_of(_rawStreams.begin(), _rawStreams.end(), [&](const RawStream& s) {
        return s.universe == universe && (s.ipv4 == 0 || ipv4 == 0 || s.ipv4 == ipv4) &&
               (s.untilReleased || now < s.until);
    });
}

void IsolateEngine::releaseEndedStreams() {
    const Monotonic now = _clock->monotonic();
    std::erase_if(_rawStreams, [&](const RawStream& s) {
        if (s.untilReleased || now < s.until) return false;
        // What the worker holds for the universe reaches the address again: the stream's last
        // frame would otherwise stay there until the next change or keep-alive.
        if (Universe* u = findUniverse(s.universe); u && u->hasBuffer()) markDirty(*u);
        return true;
    });
}

void IsolateEngine::reportSendError(int osErrno, const QString& text) {
    ++_failed;
    _lastErrno = osErrno > 0 ? osErrno : -1;
    _lastError = text;
    const qint64 nowMs =
        std::chrono::duration_cast<Millis>(_clock->now().time_since_epoch()).count();
    if (nowMs - _lastErrorReportMs > kErrorReportSpacingMs) {
        _lastErrorReportMs = nowMs;
        _post(EngineMessages::error(QStringLiteral("SendFailed: ") + text));
    }
}

void IsolateEngine::pollTick() {
    if (!_socket || _pollDatagram.isEmpty()) {
        ++_skipped;
        return;
    }
    sendRawTo(_pollDatagram, _broadcast.toString());
    _post(EngineMessages::pollTick());
    _post(EngineMessages::stats(stats()));
}

// ---- the worker's entry ----

std::unique_ptr<MessagePort> engineIsolateEntrypoint(IsolateEngine& engine, SendPort mainPort,
                                                     SendPort errorPort,
                                                     std::function<void()> endWorker,
                                                     std::shared_ptr<PortWaker> waker,
                                                     bool senderMayHandle) {
    auto port = std::make_unique<MessagePort>(
        &engine, [&engine, errorPort, endWorker](const EngineMessage& m) {
            std::lock_guard work(*engine.workLock());
            try {
                engine.handle(m);
            } catch (...) {
                const auto text = QString::fromStdString(errorText(std::current_exception()));
                errorPort.send(EngineMessage{text, QString()});
                if (endWorker) endWorker();
            }
        });
    if (waker) port->wakeThrough(std::move(waker));
    if (senderMayHandle) {
        const auto failed = [errorPort, endWorker] {
            const auto text = QString::fromStdString(errorText(std::current_exception()));
            errorPort.send(EngineMessage{text, QString()});
            if (endWorker) endWorker();
        };
        port->handleOnSender(engine.workLock(), [&engine, failed](const EngineMessage& m) {
            try {
                return engine.handleDirect(m);
            } catch (...) {
                failed();
                return true;
            }
        });
        port->handleCommandsOnSender([&engine, failed](const PortCommand& c) {
            try {
                return engine.handleDirect(c);
            } catch (...) {
                failed();
                return true;
            }
        });
    }
    mainPort.send(EngineMessages::commandPort(port->sendPort()));
    return port;
}

} // namespace kl
