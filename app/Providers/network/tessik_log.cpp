#include "Providers/network/tessik_log.h"

#include "Controllers/Helpers/future_helpers.h"
#include "Controllers/Helpers/logs.h"
#include "Controllers/Helpers/preferences.h"
#include "Providers/network/artnet_engine_provider.h"
#include "Providers/network/ble_discovery.h"
#include "Providers/network/discovered_nodes_provider.h"

#include <QPromise>
#include <QRegularExpression>
#include <algorithm>

namespace kl {

namespace {
const QString kStreamLogger = QStringLiteral("TessikLogStream");
const QString kControllerLogger = QStringLiteral("TessikLogController");
} // namespace

// ---- the stream ----

int TessikLogStream::computeDropped(const Mac& mac, int seq) const {
    auto it = _lastSeqByMac.find(mac);
    if (it == _lastSeqByMac.end()) return 0;
    const int gap = ((seq - it->second) % 65536 + 65536) % 65536;
    if (gap == 0 || gap > kMaxGap) return 0;
    return gap - 1;
}

void TessikLogStream::append(std::vector<TessikLogEvent> events) {
    for (auto& e : events)
        e.serial = _nextSerial++;
    auto& list = _state.events;
    list.insert(list.end(), std::make_move_iterator(events.begin()),
                std::make_move_iterator(events.end()));
    if (list.size() > kMaxEvents) list.erase(list.begin(), list.end() - kMaxEvents);
}

void TessikLogStream::ingest(const ArtnetOrvanLogPacket& packet) {
    const Mac mac = packet.mac();
    if (packet.isStateReply()) {
        auto reply = packet.parseStateReply();
        if (!reply) {
            Logs::warn.print(QStringLiteral("STATE_REPLY from %1 could not be parsed: \"%2\"")
                                 .arg(mac.toString(), packet.message()),
                             {.name = kStreamLogger});
            return;
        }
        if (Logs::debug.enabled())
            Logs::debug.print(
                QStringLiteral("STATE_REPLY from %1: %2").arg(mac.toString(), reply->raw),
                {.name = kStreamLogger});
        _state.lastStateByMac[mac] = *reply;
        emit changed();
        return;
    }
    const int seq = packet.seq();
    const int dropped = computeDropped(mac, seq);
    _lastSeqByMac[mac] = seq;
    TessikLogEvent event{mac, packet.level(), seq, packet.message(), packet.truncated(), dropped};
    if (Logs::debug.enabled())
        Logs::debug.print(QStringLiteral("Ingest LOG_LINE mac=%1 seq=%2 level=%3 dropped=%4 "
                                         "ringBefore=%5")
                              .arg(mac.toString())
                              .arg(seq)
                              .arg(event.level)
                              .arg(dropped)
                              .arg(_state.events.size()),
                          {.name = kStreamLogger});
    append({std::move(event)});
    if (dropped > 0) {
        _state.droppedByMac[mac] += dropped;
        _state.totalDropped += dropped;
    }
    emit changed();
}

void TessikLogStream::ingestBleSnapshot(const Mac& mac, const QStringList& lines) {
    if (lines.isEmpty()) return;
    if (_seenKeys.size() > kMaxSeenKeys) _seenKeys.clear();
    static const QRegularExpression keyRe(
        QStringLiteral(R"(^(?:\x1b\[[0-9;]*[A-Za-z])?\[[^\]]*\]\[[^\]]*\]\[[^\]]*\])"));
    static const QRegularExpression levelRe(QStringLiteral(R"(\]\[([EWIDV])\]\[)"));
    std::vector<TessikLogEvent> taken;
    int skipped = 0;
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        const QString& line = *it;
        const auto key = keyRe.match(line);
        if (key.hasMatch()) {
            if (_seenKeys.count(key.captured(0))) {
                ++skipped;
                continue;
            }
            _seenKeys.insert(key.captured(0));
        }
        _snapshotSeq = (_snapshotSeq + 1) % 65536;
        int level = 3;
        if (const auto m = levelRe.match(line); m.hasMatch())
            level = QStringLiteral("EWIDV").indexOf(m.captured(1)) + 1;
        taken.push_back({mac, level, _snapshotSeq, line, false, 0});
    }
    if (Logs::debug.enabled())
        Logs::debug.print(QStringLiteral("ingestBleSnapshot mac=%1 accepted=%2 skipped=%3")
                              .arg(mac.toString())
                              .arg(taken.size())
                              .arg(skipped),
                          {.name = kStreamLogger});
    if (taken.empty()) return;
    append(std::move(taken));
    emit changed();
}

void TessikLogStream::clear() {
    _lastSeqByMac.clear();
    _seenKeys.clear();
    _state.events.clear();
    _state.droppedByMac.clear();
    _state.totalDropped = 0;
    emit changed();
}

std::vector<TessikLogEvent> TessikLogStream::eventsFor(const std::optional<Mac>& mac) const {
    if (!mac) return _state.events;
    std::vector<TessikLogEvent> out;
    for (const auto& e : _state.events)
        if (e.mac == *mac) out.push_back(e);
    return out;
}

// ---- the controller ----

void TessikLogController::enable(const std::optional<Mac>& mac, int seconds) {
    send(1, QStringLiteral("LOG_ENABLE"), mac, quint32(std::max(0, seconds)));
}
void TessikLogController::disable(const std::optional<Mac>& mac) {
    send(2, QStringLiteral("LOG_DISABLE"), mac);
}
void TessikLogController::setLevel(const std::optional<Mac>& mac, int level) {
    const int l = std::clamp(level, 1, 5);
    send(3, QStringLiteral("SET_LEVEL=") + QString::number(l), mac, quint32(l));
}
void TessikLogController::setNetwork(const std::optional<Mac>& mac, bool on) {
    send(4, QStringLiteral("SET_NETWORK=") + (on ? "1" : "0"), mac, on ? 1 : 0);
}
void TessikLogController::logTest(const std::optional<Mac>& mac) {
    send(5, QStringLiteral("LOG_TEST"), mac);
}
void TessikLogController::setBootWindow(const std::optional<Mac>& mac, int seconds) {
    const int s = std::clamp(seconds, 0, 65535);
    send(17, QStringLiteral("SET_BOOT_WINDOW=") + QString::number(s), mac, quint32(s));
}
void TessikLogController::queryState(const std::optional<Mac>& mac) {
    send(32, QStringLiteral("QUERY_STATE"), mac);
}

void TessikLogController::send(int command, const QString& label, const std::optional<Mac>& mac,
                               quint32 parameter) {
    if (mac) return sendOne(command, label, parameter, *mac);
    std::vector<Mac> targets;
    for (const auto& [id, node] : *_deps.registry->state())
        if (node.profile && node.profile->supportsOrvanLog()) targets.push_back(id.mac);
    if (targets.empty()) {
        Logs::warn.print(QStringLiteral("No discovered OrvanLog-capable devices to receive ") +
                             label,
                         {.name = kControllerLogger});
        return;
    }
    Logs::info.print(QStringLiteral("Fan-out %1 to %2 device(s)").arg(label).arg(targets.size()),
                     {.name = kControllerLogger});
    for (const auto& m : targets)
        sendOne(command, label, parameter, m);
}

void TessikLogController::sendOne(int command, const QString& label, quint32 parameter,
                                  const Mac& mac) {
    const ArtnetNodeState* node = _deps.registry->node({mac, TransportType::udp});
    if (!node) node = _deps.registry->node({mac, TransportType::zazezevuBle});
    if (!node) {
        Logs::warn.print(
            QStringLiteral("No discovered node for %1 — skipping %2").arg(mac.toString(), label),
            {.name = kControllerLogger});
        return;
    }
    Logs::info.print(
        QStringLiteral("Sending %1 to %2 (%3, %4)")
            .arg(label, mac.toString(), toString(node->nodeId.transport),
                 node->ipAddress ? node->ipAddress->toString() : QStringLiteral("null")),
        {.name = kControllerLogger});
    if (_deps.send)
        _deps.send(ArtnetOrvanLogCmdPacket(command, parameter, mac).bytes(), node->nodeId,
                   node->ipAddress);
}

QFuture<QStringList> TessikLogController::readBleSnapshot(const Mac& mac) {
    auto warnEmpty = [](const QString& m) {
        Logs::warn.print(m, {.name = kControllerLogger});
        return readyFuture(QStringList());
    };
    const ArtnetNodeState* node = _deps.registry->node({mac, TransportType::udp});
    if (!node) node = _deps.registry->node({mac, TransportType::zazezevuBle});
    if (!node || !node->profile || !node->profile->supportsOrvanLog())
        return warnEmpty(QStringLiteral("BLE snapshot: device does not support OrvanLog (") +
                         mac.toString() + QStringLiteral(")"));
    const auto gatt = node->profile->bleGattProfile();
    if (!gatt) return warnEmpty(QStringLiteral("BLE snapshot: log snapshot UUIDs missing"));
    const auto deviceId = _deps.ble ? _deps.ble->deviceIdForMac(mac) : std::nullopt;
    if (!deviceId)
        return warnEmpty(QStringLiteral("BLE snapshot: no deviceId for ") + mac.toString());
    auto promise = std::make_shared<QPromise<QStringList>>();
    promise->start();
    _deps.ble->adapter().readCharacteristic(
        *deviceId, gatt->serviceUuid, gatt->logSnapshotUuid,
        [promise](std::optional<QByteArray> bytes, QString error) {
            QStringList lines;
            if (bytes) {
                for (const QString& l : QString::fromUtf8(*bytes).split(QLatin1Char('\n')))
                    if (!l.isEmpty()) lines << l;
            } else if (!error.isEmpty()) {
                Logs::error.print(QStringLiteral("BLE snapshot read failed"),
                                  {.error = error, .name = kControllerLogger});
            }
            promise->addResult(lines);
            promise->finish();
        });
    return promise->future();
}

// ---- the model ----

TessikLogEventsModel::TessikLogEventsModel(std::shared_ptr<TessikLogStream> stream, QObject* parent)
    : QAbstractListModel(parent), _stream(std::move(stream)) {
    connect(_stream.get(), &TessikLogStream::changed, this, &TessikLogEventsModel::reload);
    reset();
}

QString TessikLogEventsModel::levelLabel(int level) {
    switch (level) {
    case 1:
        return QStringLiteral("ERROR");
    case 2:
        return QStringLiteral("WARN");
    case 3:
        return QStringLiteral("INFO");
    case 4:
        return QStringLiteral("DEBUG");
    case 5:
        return QStringLiteral("VERBOSE");
    default:
        return QStringLiteral("LVL") + QString::number(level);
    }
}

QString TessikLogEventsModel::levelColor(int level) {
    switch (level) {
    case 1:
        return QStringLiteral("#ff5252"); // red accent
    case 2:
        return QStringLiteral("#ffc107"); // amber
    case 3:
        return QStringLiteral("#69f0ae"); // green accent
    case 4:
        return QStringLiteral("#40c4ff"); // light blue accent
    case 5:
        return QStringLiteral("#9e9e9e"); // grey
    default:
        return QStringLiteral("#cbd3da"); // light grey
    }
}

QString TessikLogEventsModel::displayText(const QString& message) {
    static const QRegularExpression ansi(QStringLiteral("\x1b\\[[0-9;]*[A-Za-z]"));
    QString text = message;
    text.remove(ansi);
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    text.truncate(end);
    return text;
}

QString TessikLogEventsModel::dropSeparator(int dropped) {
    if (dropped <= 0) return {};
    const QString what = dropped == 1
                             ? QStringLiteral("1 packet dropped")
                             : QString::number(dropped) + QStringLiteral(" packets dropped");
    return QStringLiteral("── ") + what + QStringLiteral(" ──");
}

void TessikLogEventsModel::setMacText(const QString& text) {
    const auto mac = text.isEmpty() ? std::nullopt : Mac::tryParse(text);
    if (mac == _mac) return;
    _mac = mac;
    emit macChanged();
    reset();
}

void TessikLogEventsModel::reset() {
    beginResetModel();
    _events = _stream->eventsFor(_mac);
    endResetModel();
    emit countChanged();
}

// The stream only appends at its end and drops lines from its front (or all of them), so the
// rows change the same way: removing and inserting rather than resetting keeps the list's
// place while it does not follow the newest line.
void TessikLogEventsModel::reload() {
    std::vector<TessikLogEvent> fresh = _stream->eventsFor(_mac);
    std::size_t gone = 0;
    while (gone < _events.size() && (fresh.empty() || _events[gone].serial < fresh.front().serial))
        ++gone;
    const std::size_t kept = _events.size() - gone;
    if (kept > fresh.size() || (kept > 0 && (_events[gone].serial != fresh.front().serial ||
                                             _events.back().serial != fresh[kept - 1].serial))) {
        reset(); // not what the stream does; start over rather than show a wrong list
        return;
    }
    if (gone > 0) {
        beginRemoveRows({}, 0, int(gone) - 1);
        _events.erase(_events.begin(), _events.begin() + std::ptrdiff_t(gone));
        endRemoveRows();
    }
    if (fresh.size() > kept) {
        beginInsertRows({}, int(kept), int(fresh.size()) - 1);
        _events.insert(_events.end(), fresh.begin() + std::ptrdiff_t(kept), fresh.end());
        endInsertRows();
    }
    emit countChanged();
}

int TessikLogEventsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(_events.size());
}

QVariant TessikLogEventsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(_events.size())) return {};
    const auto& e = _events[std::size_t(index.row())];
    switch (role) {
    case LevelRole:
        return e.level;
    case LevelLabelRole:
        return levelLabel(e.level);
    case SeqRole:
        return e.seq;
    case MessageRole:
        return e.message;
    case TruncatedRole:
        return e.truncated;
    case DroppedRole:
        return e.dropped;
    case MacRole:
        return e.mac.toString();
    case SeqTextRole:
        return QStringLiteral("#") + QString::number(e.seq) + QLatin1Char(' ');
    case LevelTextRole:
        return levelLabel(e.level).leftJustified(7) + QLatin1Char(' ');
    case LevelColorRole:
        return levelColor(e.level);
    case Qt::DisplayRole:
    case TextRole:
        return displayText(e.message);
    case SeparatorRole:
        return dropSeparator(e.dropped);
    default:
        return {};
    }
}

QHash<int, QByteArray> TessikLogEventsModel::roleNames() const {
    return {{LevelRole, "level"},
            {LevelLabelRole, "levelLabel"},
            {SeqRole, "seq"},
            {MessageRole, "message"},
            {TruncatedRole, "truncated"},
            {DroppedRole, "dropped"},
            {MacRole, "mac"},
            {SeqTextRole, "seqText"},
            {LevelTextRole, "levelText"},
            {LevelColorRole, "levelColor"},
            {TextRole, "text"},
            {SeparatorRole, "separator"}};
}

int TessikLogEventsModel::dropped() const {
    if (!_mac) return _stream->state().totalDropped;
    auto it = _stream->state().droppedByMac.find(*_mac);
    return it == _stream->state().droppedByMac.end() ? 0 : it->second;
}

QString TessikLogEventsModel::droppedText() const {
    const int n = dropped();
    return n > 0 ? QStringLiteral("Dropped packets: ") + QString::number(n) : QString();
}

QString TessikLogEventsModel::lastState() const {
    if (!_mac) return {};
    auto it = _stream->state().lastStateByMac.find(*_mac);
    return it == _stream->state().lastStateByMac.end() ? QString() : it->second.raw;
}

// ---- the switch ----

ShowTessikLogControls::ShowTessikLogControls() {
    const QVariant v = preferences().value(QLatin1String(kPreferenceKey));
    if (v.isValid()) _value = v.toBool();
}

void ShowTessikLogControls::setValue(bool value) {
    if (value != _value) {
        _value = value;
        emit changed();
    }
    preferences().setValue(QLatin1String(kPreferenceKey), value);
}

Provider<TessikLogStream> tessikLogStreamProvider{
    "tessikLogStreamProvider", [](Ref&) { return std::make_shared<TessikLogStream>(); }};
Provider<ShowTessikLogControls> showTessikLogControlsProvider{
    "showTessikLogControlsProvider",
    [](Ref&) { return std::make_shared<ShowTessikLogControls>(); }};

Provider<TessikLogController> tessikLogControllerProvider{
    "tessikLogControllerProvider", [](Ref& ref) {
        TessikLogController::Deps deps;
        deps.registry = ref.read(discoveredNodesProvider);
        std::weak_ptr<ArtnetEngine> engine = ref.read(artnetEngineProvider);
        deps.send = [engine](const QByteArray& packet, const NodeId& node,
                             const std::optional<QHostAddress>& address) {
            if (auto e = engine.lock()) e->sendOrvanLogCmd(packet, node, address);
        };
        deps.ble = ref.read(bleDiscoveryProvider)->connectionManager();
        return std::make_shared<TessikLogController>(std::move(deps));
    }};

bool TessikLogStream::attributable(const NodeMap& nodes, const Mac& lineMac,
                                   const std::optional<QHostAddress>& udpSender,
                                   const std::optional<Mac>& linkMac) {
    if (linkMac) return *linkMac == lineMac;
    if (!udpSender) return false;
    const ArtnetNodeState* node = nodes.find(NodeId{lineMac, TransportType::udp});
    return node && node->ipAddress &&
           node->ipAddress->isEqual(*udpSender, QHostAddress::TolerantConversion);
}

void installNodeLogHooks(ProviderContainer& container) {
    auto engine = container.read(artnetEngineProvider);
    std::weak_ptr<TessikLogStream> weak = container.read(tessikLogStreamProvider);
    std::weak_ptr<DiscoveredNodesNotifier> registry = container.read(discoveredNodesProvider);
    engine->hooks().nodeLog = [weak, registry](const QByteArray& bytes,
                                               const std::optional<QHostAddress>& udpSender,
                                               const std::optional<Mac>& linkMac) {
        auto stream = weak.lock();
        auto nodes = registry.lock();
        if (!stream || !nodes || !ArtnetOrvanLogPacket::validate(bytes)) return;
        const ArtnetOrvanLogPacket packet(bytes);
        if (!TessikLogStream::attributable(*nodes->state(), packet.mac(), udpSender, linkMac)) {
            if (Logs::debug.enabled())
                Logs::debug.print(QStringLiteral("Node log line for ") + packet.mac().toString() +
                                      QStringLiteral(" from ") +
                                      (udpSender ? udpSender->toString()
                                       : linkMac ? linkMac->toString()
                                                 : QStringLiteral("?")) +
                                      QStringLiteral(" is not that node's: dropped"),
                                  {.name = QStringLiteral("TessikLogStream")});
            return;
        }
        stream->ingest(packet);
    };
}

} // namespace kl
