#include "Controllers/Network/engine_messages.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <utility>

namespace kl {

namespace {
int code(EngineCommand c) {
    return static_cast<int>(c);
}
int code(EngineEvent e) {
    return static_cast<int>(e);
}

bool isInt(const QVariant& v) {
    const int t = v.typeId();
    return t == QMetaType::Int || t == QMetaType::LongLong || t == QMetaType::UInt ||
           t == QMetaType::ULongLong;
}
bool isText(const QVariant& v) {
    return v.typeId() == QMetaType::QString;
}
bool isBytes(const QVariant& v) {
    return v.typeId() == QMetaType::QByteArray;
}
} // namespace

int EngineMessages::typeOf(const EngineMessage& m) {
    if (m.isEmpty() || !isInt(m[0])) return -1;
    return m[0].toInt();
}

quint64 EngineSentBuffers::nextEpoch() {
    static std::atomic<quint64> last{0};
    return ++last;
}

void EngineSentBuffers::store(const std::vector<Entry>& universes) {
    std::lock_guard lock(_mutex);
    for (const auto& e : universes) {
        if (e.place->epoch != _epoch) {
            *e.place = Place{&_values[e.universe], _epoch};
            *e.place->values = *e.values;
        } else if (e.from < e.to) {
            std::memcpy(e.place->values->data() + e.from, e.values->data() + e.from,
                        std::size_t(e.to - e.from));
        }
    }
}

std::optional<QByteArray> EngineSentBuffers::read(int universe) const {
    std::lock_guard lock(_mutex);
    auto it = _values.find(universe);
    if (it == _values.end()) return std::nullopt;
    return QByteArray(reinterpret_cast<const char*>(it->second.data()),
                      qsizetype(it->second.size()));
}

void EngineSentBuffers::clear() {
    std::lock_guard lock(_mutex);
    _values.clear();
    _epoch = nextEpoch(); // every place kept so far points into the cleared map
}

EngineMessage EngineMessages::setChannel(int u, int ch, int v, bool flush) {
    if (flush) return {code(EngineCommand::setChannel), u, ch, v, true};
    return {code(EngineCommand::setChannel), u, ch, v};
}
EngineMessage EngineMessages::setUniverse(int u, const QByteArray& data) {
    return {code(EngineCommand::setUniverse), u, data};
}

void EngineWriteBatchWriter::grow(qsizetype more) {
    const qsizetype used = written();
    const qsizetype countAt = _countAt ? _countAt - _records.constData() : -1;
    const qsizetype size = std::max({used + more, 2 * _records.size(), qsizetype(64)});
    _records.resize(size);
    _at = _records.data() + used;
    _end = _records.data() + size;
    if (countAt >= 0) _countAt = _records.data() + countAt;
}

void EngineWriteBatchWriter::reserve(int universes, int changes) {
    const qsizetype need =
        qsizetype(universes) * EngineWriteBatchView::kRecordHead + qsizetype(changes) * 3;
    if (_end - _at < need) grow(need);
}

EngineMessage EngineWriteBatchWriter::take(bool blackoutAllFirst, bool flush,
                                           std::optional<Monotonic> due) {
    endUniverse();
    _records.resize(written());
    _at = _end = nullptr;
    EngineMessage m;
    m.reserve(due ? 5 : 4);
    m.emplaceBack(static_cast<int>(EngineCommand::writeBatch));
    m.emplaceBack(blackoutAllFirst);
    // The records move into the message, with no count of references taken and dropped.
    m.emplaceBack(QMetaType::fromType<QByteArray>());
    static_cast<QByteArray*>(m.back().data())->swap(_records);
    m.emplaceBack(flush);
    if (due) m.emplaceBack(qint64(due->time_since_epoch().count()));
    _records = QByteArray();
    _universes = 0;
    return m;
}

// One byte array for the whole batch: a record per universe (see EngineWriteBatchView), so a
// frame of many universes costs two allocations, not two per universe.
EngineMessage EngineMessages::writeBatch(const EngineWriteBatch& b) {
    std::size_t changes = 0;
    for (const auto& w : b.universes)
        changes += w.changes.size();
    EngineWriteBatchWriter writer;
    writer.reserve(int(b.universes.size()), int(changes));
    for (const auto& w : b.universes) {
        writer.beginUniverse(w.universe, w.blackoutFirst);
        for (const auto& [channel, value] : w.changes)
            writer.change(channel, value);
    }
    return writer.take(b.blackoutAllFirst, b.flush, b.due);
}

std::optional<EngineWriteBatchView> EngineMessages::viewWriteBatch(const EngineMessage& m) {
    if (m.size() < 4 || typeOf(m) != code(EngineCommand::writeBatch) ||
        m[1].typeId() != QMetaType::Bool || !isBytes(m[2]) || m[3].typeId() != QMetaType::Bool ||
        (m.size() > 4 && m[4].typeId() != QMetaType::LongLong))
        return std::nullopt;
    // The array inside the message itself: the view points into it.
    const auto* records = static_cast<const QByteArray*>(m[2].constData());
    const auto* begin = reinterpret_cast<const unsigned char*>(records->constData());
    const auto* end = begin + records->size();
    for (const unsigned char* p = begin; p < end;) {
        if (end - p < EngineWriteBatchView::kRecordHead) return std::nullopt;
        const int count = EngineWriteBatchView::readInt(p + 5);
        if (p[4] > 1 || count < 0) return std::nullopt;
        p += EngineWriteBatchView::kRecordHead;
        if ((end - p) / 3 < count) return std::nullopt;
        for (const unsigned char* c = p + std::ptrdiff_t(count) * 3; p < c; p += 3) {
            const int channel = (p[0] << 8) | p[1];
            if (channel < 1 || channel > 512) return std::nullopt;
        }
    }
    EngineWriteBatchView view;
    view.blackoutAllFirst = m[1].toBool();
    view.flush = m[3].toBool();
    if (m.size() > 4) view.due = Monotonic(Micros(m[4].toLongLong()));
    view._begin = begin;
    view._end = end;
    return view;
}

std::optional<EngineWriteBatch> EngineMessages::decodeWriteBatch(const EngineMessage& m) {
    const auto view = viewWriteBatch(m);
    if (!view) return std::nullopt;
    EngineWriteBatch b;
    b.blackoutAllFirst = view->blackoutAllFirst;
    b.flush = view->flush;
    b.due = view->due;
    view->forEachUniverse(
        [&b](int universe, bool blackoutFirst, const unsigned char* changes, int count) {
            EngineUniverseWrite w{universe, blackoutFirst, {}};
            w.changes.reserve(std::size_t(count));
            for (int i = 0; i < count; ++i, changes += 3)
                w.changes.emplace_back((changes[0] << 8) | changes[1], changes[2]);
            b.universes.push_back(std::move(w));
        });
    return b;
}

EngineMessage EngineMessages::blackout(int u) {
    return {code(EngineCommand::blackout), u};
}
EngineMessage EngineMessages::blackoutAll() {
    return {code(EngineCommand::blackoutAll)};
}

EngineMessage EngineMessages::updateRoutes(const QList<EngineRouteEntry>& entries) {
    QVariantList list;
    list.reserve(entries.size());
    for (const auto& e : entries)
        list.push_back(QVariantList{e.universe, e.nodeKey, e.physicalPort, e.address});
    return {code(EngineCommand::updateRoutes), list};
}

EngineMessage EngineMessages::sendRaw(const QByteArray& bytes,
                                      const std::optional<QString>& address) {
    return {code(EngineCommand::sendRaw), bytes, address ? QVariant(*address) : QVariant()};
}

EngineMessage EngineMessages::sendBurst(int count, const QByteArray& bytes,
                                        const std::optional<QString>& address) {
    return {code(EngineCommand::sendBurst), count, bytes,
            address ? QVariant(*address) : QVariant()};
}

EngineMessage EngineMessages::holdUniverse(int universe, const QString& address, bool hold) {
    return {code(EngineCommand::holdUniverse), universe, address, hold};
}

EngineMessage EngineMessages::start(const EngineStartParams& p) {
    EngineMessage m{code(EngineCommand::start),
                    p.flushIntervalMs,
                    p.fullRefreshTicks,
                    p.broadcastAddress,
                    p.pollDatagram,
                    p.bindAddress,
                    p.port};
    if (p.sentBuffers) m.push_back(QVariant::fromValue(p.sentBuffers));
    return m;
}

EngineMessage EngineMessages::stop() {
    return {code(EngineCommand::stop)};
}
EngineMessage EngineMessages::disposeEngine() {
    return {code(EngineCommand::disposeEngine)};
}
EngineMessage EngineMessages::setBroadcastAddress(const QString& a) {
    return {code(EngineCommand::setBroadcastAddress), a};
}
EngineMessage EngineMessages::flush() {
    return {code(EngineCommand::flush)};
}
EngineMessage EngineMessages::setBroadcastFallback(bool v) {
    return {code(EngineCommand::setBroadcastFallback), v};
}

namespace {
std::optional<QList<EngineRouteEntry>> decodeRouteList(const QVariant& v) {
    if (v.typeId() != QMetaType::QVariantList) return std::nullopt;
    QList<EngineRouteEntry> out;
    for (const auto& item : v.toList()) {
        if (item.typeId() != QMetaType::QVariantList) return std::nullopt;
        const auto e = item.toList();
        if (e.size() < 4 || !isInt(e[0]) || !isText(e[1]) || !isInt(e[2]) || !isText(e[3]))
            return std::nullopt;
        out.push_back({e[0].toInt(), e[1].toString(), e[2].toInt(), e[3].toString()});
    }
    return out;
}
} // namespace

std::optional<QList<EngineRouteEntry>> EngineMessages::decodeRoutes(const EngineMessage& m) {
    if (m.size() < 2 || typeOf(m) != code(EngineCommand::updateRoutes)) return std::nullopt;
    return decodeRouteList(m[1]);
}

EngineMessage EngineMessages::updateNodeRoutes(const QString& nodeKey,
                                               const QList<EngineRouteEntry>& entries) {
    QVariantList list;
    list.reserve(entries.size());
    for (const auto& e : entries)
        list.push_back(QVariantList{e.universe, nodeKey, e.physicalPort, e.address});
    return {code(EngineCommand::updateNodeRoutes), nodeKey, list};
}

std::optional<std::pair<QString, QList<EngineRouteEntry>>>
EngineMessages::decodeNodeRoutes(const EngineMessage& m) {
    if (m.size() < 3 || typeOf(m) != code(EngineCommand::updateNodeRoutes) || !isText(m[1]))
        return std::nullopt;
    auto entries = decodeRouteList(m[2]);
    if (!entries) return std::nullopt;
    const QString key = m[1].toString();
    for (const auto& e : *entries)
        if (e.nodeKey != key) return std::nullopt;
    return std::pair{key, std::move(*entries)};
}

std::optional<EngineStartParams> EngineMessages::decodeStart(const EngineMessage& m) {
    if (m.size() < 5 || typeOf(m) != code(EngineCommand::start) || !isInt(m[1]) || !isInt(m[2]) ||
        !isText(m[3]) || !isBytes(m[4]))
        return std::nullopt;
    EngineStartParams p;
    p.flushIntervalMs = m[1].toInt();
    p.fullRefreshTicks = m[2].toInt();
    p.broadcastAddress = m[3].toString();
    p.pollDatagram = m[4].toByteArray();
    if (m.size() >= 7 && isText(m[5]) && isInt(m[6])) {
        p.bindAddress = m[5].toString();
        p.port = m[6].toInt();
    }
    if (m.size() >= 8 &&
        m[7].metaType() == QMetaType::fromType<std::shared_ptr<EngineSentBuffers>>())
        p.sentBuffers = m[7].value<std::shared_ptr<EngineSentBuffers>>();
    return p;
}

EngineMessage EngineMessages::commandPort(const SendPort& port) {
    return {QVariant::fromValue(port)};
}

std::optional<SendPort> EngineMessages::decodeCommandPort(const EngineMessage& m) {
    if (m.size() != 1 || m[0].metaType() != QMetaType::fromType<SendPort>()) return std::nullopt;
    return m[0].value<SendPort>();
}

EngineMessage EngineMessages::incomingDatagram(const QByteArray& bytes, const QString& address,
                                               int port) {
    return {code(EngineEvent::datagram), bytes, address, port};
}

std::optional<EngineDatagram> EngineMessages::decodeDatagram(const EngineMessage& m) {
    if (m.size() < 4 || typeOf(m) != code(EngineEvent::datagram) || !isBytes(m[1]) ||
        !isText(m[2]) || !isInt(m[3]))
        return std::nullopt;
    return EngineDatagram{m[1].toByteArray(), m[2].toString(), m[3].toInt()};
}

EngineMessage EngineMessages::pollTick() {
    return {code(EngineEvent::pollTick)};
}
EngineMessage EngineMessages::started() {
    return {code(EngineEvent::started)};
}
EngineMessage EngineMessages::error(const QString& t) {
    return {code(EngineEvent::error), t};
}

std::optional<QString> EngineMessages::decodeError(const EngineMessage& m) {
    if (m.size() < 2 || typeOf(m) != code(EngineEvent::error) || !isText(m[1])) return std::nullopt;
    return m[1].toString();
}

EngineMessage EngineMessages::socketDone() {
    return {code(EngineEvent::socketDone)};
}
EngineMessage EngineMessages::diagnostic(const QString& t) {
    return {code(EngineEvent::diagnostic), t};
}

std::optional<QString> EngineMessages::decodeDiagnostic(const EngineMessage& m) {
    if (m.size() < 2 || typeOf(m) != code(EngineEvent::diagnostic) || !isText(m[1]))
        return std::nullopt;
    return m[1].toString();
}

EngineMessage EngineMessages::stats(const EngineStats& s) {
    return {code(EngineEvent::stats),
            s.attempted,
            s.succeeded,
            s.failed,
            s.skipped,
            s.errnoValue,
            s.lastError};
}

std::optional<EngineStats> EngineMessages::decodeStats(const EngineMessage& m) {
    if (m.size() < 7 || typeOf(m) != code(EngineEvent::stats)) return std::nullopt;
    for (int i = 1; i <= 5; ++i)
        if (!isInt(m[i])) return std::nullopt;
    if (!isText(m[6])) return std::nullopt;
    return EngineStats{m[1].toLongLong(), m[2].toLongLong(), m[3].toLongLong(),
                       m[4].toLongLong(), m[5].toInt(),      m[6].toString()};
}

} // namespace kl
