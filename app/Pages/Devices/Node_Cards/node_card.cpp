#include "Pages/Devices/Node_Cards/node_card.h"

#include "Controllers/Helpers/logs.h"
#include "Controllers/Network/requests/artnet_config_request_helper.h"
#include "Controllers/Network/requests/request_manager.h"
#include "Providers/network/node_by_mac_provider.h"

namespace kl {

namespace {
const LogArgs kLog{.name = QStringLiteral("NodeCard")};
}

QString sharedFailMessage() {
    return QStringLiteral("The device did not respond in time... But not all is lost, it may "
                          "just be taking its sweet time. If this is the case, this page will "
                          "update automatically.");
}

NodeCardState::NodeCardState(QString kind, NodeCardServices services, Mac mac, int port,
                             QObject* parent)
    : QObject(parent), _kind(std::move(kind)), _services(std::move(services)), _mac(mac),
      _port(port) {
    if (_services.registry) {
        _node = std::make_shared<NodeByMacNotifier>(_services.registry, _mac);
        connect(_node.get(), &NodeByMacNotifier::changed, this, &NodeCardState::rebuild);
    }
}

NodeCardState::~NodeCardState() = default;

const std::optional<ArtnetNodeState>& NodeCardState::node() const {
    static const std::optional<ArtnetNodeState> none;
    return _node ? _node->state() : none;
}

void NodeCardState::rebuild() {
    if (!_seen && node()) {
        _seen = true;
        onShown();
    }
    refresh();
    emit changed();
    const QVariantList now = fields();
    if (now != _shownFields) {
        _shownFields = now;
        emit fieldsChanged();
    }
    QVariantList shape;
    for (const QVariant& v : _sliders) {
        QVariantMap m = v.toMap();
        m.remove(QStringLiteral("value"));
        shape << m;
    }
    if (shape != _sliderShape || _slidersStale) { // a new set of sliders (not a move of one)
        _slidersStale = false;
        _sliderShape = shape;
        _shownSliders = _sliders;
        emit slidersChanged();
    }
}

void NodeCardState::sliderMoved(int index, double position) {
    if (index < 0 || index >= _sliders.size()) return;
    onSliderMoved(index, position);
    rebuild();
}
void NodeCardState::sliderReleased(int index) {
    if (index < 0 || index >= _sliders.size()) return;
    onSliderReleased(index);
    rebuild();
}
void NodeCardState::sliderReset(int index) {
    if (index < 0 || index >= _sliders.size()) return;
    onSliderReset(index);
    resetSliders(); // the slider jumps: hand QML its new value
    rebuild();
}

QString NodeCardState::portLabel() const {
    const int count = node() ? node()->portCount() : 1;
    if (count < 2 || _port < 0) return {};
    return QStringLiteral("Port ") + QString::number(_port + 1);
}

QVariantList NodeCardState::fields() const {
    QVariantList out;
    for (const Field& f : _fields)
        out << QVariantMap{{"label", f.label},     {"text", f.text},         {"error", f.error},
                           {"enabled", f.enabled}, {"readOnly", f.readOnly}, {"secret", f.secret},
                           {"reveal", f.reveal}};
    return out;
}

QString NodeCardState::fieldText(int index) const {
    return index >= 0 && size_t(index) < _fields.size() ? _fields[size_t(index)].text : QString();
}
QString NodeCardState::fieldError(int index) const {
    return index >= 0 && size_t(index) < _fields.size() ? _fields[size_t(index)].error : QString();
}

QVariantMap NodeCardState::option(const QString& label, bool active, const QString& tooltip) {
    return {{"label", label}, {"active", active}, {"tooltip", tooltip}};
}
QVariantMap NodeCardState::actionButton(const QString& label, bool accent, const QString& tooltip) {
    return {{"label", label}, {"accent", accent}, {"tooltip", tooltip}};
}
QVariantMap NodeCardState::row(const QString& label, const QString& value) {
    return {{"label", label}, {"value", value}};
}

// ---- what the QML calls ----

void NodeCardState::save() {
    if (!_hasSave) return;
    onSave();
    rebuild();
}
void NodeCardState::saveLongPress() {
    if (!_hasSave) return;
    onSaveLongPress();
    rebuild();
}
void NodeCardState::edit() {
    if (!_canEdit) return;
    onEdit();
    rebuild();
}
void NodeCardState::choose(int index) {
    if (index < 0 || index >= _options.size()) return;
    onChoose(index);
    rebuild();
}
void NodeCardState::trigger(int index) {
    if (index < 0 || index >= _actions.size()) return;
    onTrigger(index);
    rebuild();
}
void NodeCardState::setFieldText(int index, const QString& text) {
    if (index < 0 || size_t(index) >= _fields.size()) return;
    Field& f = _fields[size_t(index)];
    if (f.text == text) return; // read-only entries are written by the number pad
    f.text = text;
    _shownFields = fields(); // QML shows it already
}
void NodeCardState::fieldFocused(int index) {
    if (index < 0 || size_t(index) >= _fields.size()) return;
    onFieldFocused(index);
    rebuild();
}
void NodeCardState::toggleSecret(int index) {
    if (index < 0 || size_t(index) >= _fields.size() || !_fields[size_t(index)].reveal) return;
    _fields[size_t(index)].secret = !_fields[size_t(index)].secret;
    rebuild();
}
void NodeCardState::fieldTapped(int index) {
    if (index < 0 || size_t(index) >= _fields.size()) return;
    onFieldTapped(index);
    rebuild();
}
void NodeCardState::fieldSubmitted(int index) {
    if (index < 0 || size_t(index) >= _fields.size()) return;
    onFieldSubmitted(index);
    rebuild();
}
void NodeCardState::applyNumber(const QString& text) {
    if (_numberPad.value("open").toBool() == false) return;
    bool ok = false;
    long long v = text.trimmed().isEmpty() ? 0 : text.trimmed().toLongLong(&ok);
    if (!text.trimmed().isEmpty() && !ok) v = 0;
    v = std::clamp(v, _numberPad.value("min").toLongLong(), _numberPad.value("max").toLongLong());
    _numberPad.clear();
    onNumberApplied(v);
    rebuild();
}
void NodeCardState::closeNumberPad() {
    _numberPad.clear();
    emit changed();
}
void NodeCardState::openNumberPad(const QString& name, long long start, long long min,
                                  long long max) {
    _numberPad = {{"open", true}, {"name", name}, {"start", start}, {"min", min}, {"max", max}};
}

void NodeCardState::askFirst(const QString& title, const QString& text, const QString& actionLabel,
                             std::function<void()> action) {
    _confirmation = {{"open", true}, {"title", title}, {"text", text}, {"action", actionLabel}};
    _confirmAction = std::move(action);
    emit changed();
}
void NodeCardState::confirmAccept() {
    auto action = std::move(_confirmAction);
    _confirmAction = {};
    _confirmation.clear();
    if (action) action();
    rebuild();
}
void NodeCardState::confirmCancel() {
    _confirmAction = {};
    _confirmation.clear();
    emit changed();
}

void NodeCardState::setMessage(const QString& text) {
    _message = text;
    emit changed();
}

// ---- sending ----

QString NodeCardState::routeProblem() const {
    const auto& n = node();
    if (!n) return QStringLiteral("The device is not online — nothing was sent.");
    if (n->nodeId.transport == TransportType::zazezevuBle) {
        if (!_services.linkConnected || !_services.linkConnected(_mac))
            return QStringLiteral("The Bluetooth link to the device is down — nothing was sent.");
        return {};
    }
    UdpCommandTransport* udp = _services.commands ? _services.commands->udpTransport() : nullptr;
    if (!udp || !udp->running())
        return QStringLiteral("The network engine is not running — nothing was sent.");
    if (!n->ipAddress) return QStringLiteral("The device has no IP address — nothing was sent.");
    return {};
}

QString NodeCardState::describe(NodeCommandResult result) {
    switch (result) {
    case NodeCommandResult::sent:
        return QStringLiteral("Sent.");
    case NodeCommandResult::noTransport:
    case NodeCommandResult::notRunning:
        return QStringLiteral("The network engine is not running — nothing was sent.");
    case NodeCommandResult::noDestination:
        return QStringLiteral("The device has no IP address — nothing was sent.");
    case NodeCommandResult::notConnected:
        return QStringLiteral("The Bluetooth link to the device is down — nothing was sent.");
    }
    return {};
}

NodeCommandResult NodeCardState::sendImmediate(const QByteArray& bytes, const QString& description,
                                               int count, std::optional<QHostAddress> ip) {
    const auto& n = node();
    if (!n) {
        setMessage(routeProblem());
        return NodeCommandResult::noDestination;
    }
    if (!_services.commands) {
        setMessage(describe(NodeCommandResult::noTransport));
        return NodeCommandResult::noTransport;
    }
    NodeCommandOptions o;
    o.description = description;
    o.ip = ip ? ip : n->ipAddress;
    o.targetNode = n->nodeId;
    const NodeCommandResult r = count > 1 ? _services.commands->sendBurst(count, bytes, o)
                                          : _services.commands->sendPacket(bytes, o);
    if (r != NodeCommandResult::sent) setMessage(describe(r));
    return r;
}

bool NodeCardState::confirmedSend(ConfirmedRequest request) {
    const auto& n = node();
    if (!n) return false; // gone from the registry: nothing to send to
    QString problem = routeProblem();
    RequestManager* manager = _services.requests ? _services.requests() : nullptr;
    if (problem.isEmpty() && !manager)
        problem = QStringLiteral("The network engine is not running — nothing was sent.");
    if (!problem.isEmpty()) {
        setMessage(problem);
        if (_services.dialogs) _services.dialogs->showInfo(problem, request.failTitle, QColor());
        return false;
    }
    if (_services.dialogs)
        _services.dialogs->showLoading(request.loadingTitle, request.loadingMessage, QColor());
    ArtnetRequestConfig c;
    c.opCode = request.opcode;
    c.packet = request.packet;
    c.ip = n->ipAddress;
    c.targetNode = n->nodeId;
    c.device = request.expectMac ? _mac : Mac::broadcast;
    c.resendCount = request.resendCount;
    c.resendFrequency = request.resendFrequency;
    c.description = request.loadingTitle;
    c.verifyResponse = request.shows;
    setMessage(QString());
    _guard.on(manager->send(std::move(c))).then([this, request](const RequestResult& r) {
        if (_services.dialogs) _services.dialogs->closeLoading();
        if (!r) {
            setMessage(QStringLiteral("No answer from the device."));
            if (_services.dialogs)
                _services.dialogs->showInfo(request.failMessage, request.failTitle, QColor());
            return;
        }
        setMessage(request.successMessage);
        // A step of a chain has no success texts: the next step's loading follows at once, and
        // an empty dialog would stand over it.
        const bool silent = request.successTitle.isEmpty() && request.successMessage.isEmpty();
        if (_services.dialogs && !silent)
            _services.dialogs->showInfo(request.successMessage, request.successTitle, QColor());
        if (request.onSuccess) {
            try {
                request.onSuccess(*r);
            } catch (const std::exception& e) {
                Logs::error.print(QStringLiteral("Card success step failed"),
                                  {.error = QString::fromUtf8(e.what()), .name = kLog.name});
            }
        }
    });
    return true;
}

NodeCardState::ConfirmedRequest
NodeCardState::artCommandRequest(QByteArray packet, QString loadingTitle, int resendCount) {
    ConfirmedRequest request;
    request.packet = std::move(packet);
    request.opcode = 0x2400;
    request.loadingTitle = std::move(loadingTitle);
    request.loadingMessage = QStringLiteral("...");
    request.resendCount = resendCount;
    request.resendFrequency = std::chrono::seconds(13);
    return request;
}

} // namespace kl
