/*
 * Drives a node's log card: the model presents the log stream to the view, while level and boot
 * window choices go out through the controller. A change in the model's line count runs follow(),
 * which tells the view to scroll unless the card is paused. A BLE snapshot is read through the
 * controller and fed into the same stream, so its lines take the same path as the others. Without
 * a registry the card still works, but offers no snapshot.
 */
#include "Pages/Devices/node_log_card.h"

#include "Controllers/Helpers/qml_registry.h"

#include <QtQml>
#include <algorithm>

namespace kl {

NodeLogCardState::NodeLogCardState(std::shared_ptr<TessikLogStream> stream,
                                   std::shared_ptr<TessikLogController> controller, Mac mac,
                                   QObject* parent,
                                   std::shared_ptr<DiscoveredNodesNotifier> registry)
    : QObject(parent), _stream(std::move(stream)), _controller(std::move(controller)), _mac(mac),
      _model(_stream) {
    _model.setMacText(mac.toString());
    if (registry) {
        _node = std::make_shared<NodeByMacNotifier>(std::move(registry), mac);
        connect(_node.get(), &NodeByMacNotifier::changed, this,
                &NodeLogCardState::snapshotAvailableChanged);
    }
    connect(&_model, &TessikLogEventsModel::countChanged, this, &NodeLogCardState::follow);
}

QVariantList NodeLogCardState::levels() const {
    QVariantList out;
    for (int l = 1; l <= 5; ++l)
        out << QVariantMap{{QStringLiteral("value"), l},
                           {QStringLiteral("label"), TessikLogEventsModel::levelLabel(l)},
                           {QStringLiteral("color"), TessikLogEventsModel::levelColor(l)}};
    return out;
}

// The count is noted even while paused, so lines that came meanwhile cause no jump later: paused
// at 10 lines with 4 more arriving, it stores 14, and after resuming only the next change scrolls.
void NodeLogCardState::follow() {
    const int lines = _model.count();
    const bool moved = !_paused && lines != _linesSeen;
    _linesSeen = lines;
    if (moved) emit followNewest();
}

// A view built after lines have arrived gets no countChanged for them, so it is sent to the newest
// line here.
void NodeLogCardState::viewBuilt() {
    _linesSeen = _model.count();
    if (!_paused && _linesSeen > 0) emit followNewest();
}

void NodeLogCardState::togglePause() {
    _paused = !_paused;
    emit pausedChanged();
}

bool NodeLogCardState::snapshotAvailable() const {
    return _node && _node->state() &&
           _node->state()->nodeId.transport == TransportType::zazezevuBle;
}

void NodeLogCardState::setFanOut(bool on) {
    if (_fanOut == on) return;
    _fanOut = on;
    emit fanOutChanged();
}

void NodeLogCardState::chooseLevel(int level) {
    _level = std::clamp(level, 1, 5);
    emit levelChanged();
    _controller->setLevel(target(), _level);
}

// Text that is not a whole number is ignored. Parsing as 64 bits before clamping lets a value too
// big for int, such as 5000000000, end at 65535 instead of being rejected.
void NodeLogCardState::sendBootWindow(const QString& text) {
    bool ok = false;
    const qlonglong seconds = text.trimmed().toLongLong(&ok);
    if (!ok) return;
    _controller->setBootWindow(target(), int(std::clamp<qlonglong>(seconds, 0, 65535)));
}

void NodeLogCardState::setMessage(const QString& text) {
    _message = text;
    emit messageChanged();
    _messageTimer = clock().singleShot(kMessageTime, [this] {
        _message.clear();
        emit messageChanged();
    });
}

// _reading drops further requests while one is running. An empty result only shows a message and
// leaves the stream as it was.
void NodeLogCardState::readSnapshot() {
    if (_reading) return;
    _reading = true;
    emit readingSnapshotChanged();
    _guard.on(_controller->readBleSnapshot(_mac)).then([this](QStringList lines) {
        if (lines.isEmpty())
            setMessage(QStringLiteral("BLE snapshot empty — ring buffer may be clear."));
        else
            _stream->ingestBleSnapshot(_mac, lines);
        _reading = false;
        emit readingSnapshotChanged();
    });
}

static void registerDeviceCardTypes() {
    qmlRegisterUncreatableType<NodeLogCardState>("Kelvora", 1, 0, "NodeLogCardState",
                                                 "made by the node page");
    qmlRegisterUncreatableType<TessikLogEventsModel>("Kelvora", 1, 0, "TessikLogEventsModel",
                                                     "made by the card state");
}
KL_REGISTER_QML(registerDeviceCardTypes)

} // namespace kl
