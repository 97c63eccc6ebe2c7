#include "Pages/Devices/rdm_device_page.h"

#include "Pages/Devices/Rdm_Cards/rdm_card_registry.h"
#include "Providers/network/discovered_nodes_provider.h"
#include "Providers/network/rdm_config_controller_provider.h"
#include "Providers/network/rdm_pid_link.h"

#include <QTimer>

namespace kl {

RdmDevicePageState::RdmDevicePageState(NodeId node, RDMUid uid, QString label, Services services,
                                       QObject* parent)
    : QObject(parent), _node(std::move(node)), _uid(uid), _label(std::move(label)),
      _s(std::move(services)) {
    _registry = _s.container->read(discoveredNodesProvider);
    _config = _s.container->read(rdmConfigControllerProvider(RdmConfigKey{_node, _uid}));
    connect(_registry.get(), &DiscoveredNodesNotifier::changed, this,
            &RdmDevicePageState::onRegistry);
    connect(_config.get(), &RdmConfigController::changed, this, &RdmDevicePageState::rebuild);
    rebuild();
    _config->loadConfig();
}

RdmDevicePageState::~RdmDevicePageState() {
    *_alive = false;
    // Ends a load still running: nobody shows it any more.
    _s.container->dispose(rdmConfigControllerProvider(RdmConfigKey{_node, _uid}));
}

bool RdmDevicePageState::disconnected() const {
    const auto map = _registry->state();
    return !map->contains(NodeId{_node.mac, TransportType::udp}) &&
           !map->contains(NodeId{_node.mac, TransportType::zazezevuBle});
}

void RdmDevicePageState::onRegistry() {
    emit nodeChanged();
    if (!disconnected() || _popScheduled) return;
    _popScheduled = true;
    // After this frame, so the "Disconnected" page is what shows until the route goes.
    QTimer::singleShot(0, this, [this] {
        if (_s.pop) _s.pop();
    });
}

QString RdmDevicePageState::status() const {
    const auto& st = _config->state();
    if (!st.cardSlots.empty()) return {};
    if (st.phase == RdmConfigLoadingPhase::failed) return QStringLiteral("Failed to load RDM data");
    if (st.phase == RdmConfigLoadingPhase::fetchingParams ||
        st.phase == RdmConfigLoadingPhase::fetchingPids || st.phase == RdmConfigLoadingPhase::idle)
        return QStringLiteral("Loading RDM data from fixture");
    return {};
}

double RdmDevicePageState::loadProgress() const {
    const auto& st = _config->state();
    return st.totalExpected < 1 ? 0.0 : double(st.totalLoaded) / st.totalExpected;
}

bool RdmDevicePageState::loading() const {
    const auto& st = _config->state();
    return st.phase == RdmConfigLoadingPhase::fetchingParams ||
           st.phase == RdmConfigLoadingPhase::fetchingPids;
}

void RdmDevicePageState::rebuild() {
    const RdmConfigState& st = _config->state();
    RdmCardDevice device;
    device.uid = _uid;
    device.mac = _node.mac;
    device.supportedPids = st.supportedPids;
    auto controller = _s.container->read(rdmControllerProvider(_node));
    device.link =
        std::make_shared<ControllerPidLink>([controller](const Mac&) { return controller; });
    QVariantList out;
    if (st.minimalDevice)
        out << QVariantMap{{QStringLiteral("kind"), QStringLiteral("note")},
                           {QStringLiteral("text"),
                            QStringLiteral("This device reports only the basic RDM parameters.")}};
    if (_advanced) {
        out << QVariantMap{{QStringLiteral("kind"), QStringLiteral("uid")},
                           {QStringLiteral("title"), QStringLiteral("RDM UID")},
                           {QStringLiteral("description"),
                            QStringLiteral("The unique RDM identifier for this device. Format "
                                           "is MMMM:DDDDDDDD (ESTA manufacturer : device ID).")},
                           {QStringLiteral("text"), _uid.toFormattedString()}};
        if (st.deviceInfo) {
            auto& made = _made[-2];
            if (made.object != st.deviceInfo.get()) {
                made.object = st.deviceInfo.get();
                made.entry.clear();
                if (auto e = rdmCardFor(device, st.deviceInfo, this))
                    made.entry = rdmCardModel({*e}).value(0).toMap();
            }
            if (!made.entry.isEmpty()) {
                QVariantMap m = made.entry;
                m[QStringLiteral("kind")] = QStringLiteral("card");
                out << m;
            }
        }
    }
    for (const RdmCardSlot& slot : st.cardSlots) {
        if (slot.advanced && !_advanced) continue;
        QVariantMap m{{QStringLiteral("title"), slot.title}, {QStringLiteral("pid"), slot.pid}};
        if (!slot.pidClass) {
            m[QStringLiteral("kind")] =
                slot.failed ? QStringLiteral("failed") : QStringLiteral("skeleton");
            out << m;
            continue;
        }
        auto& made = _made[slot.pid];
        const std::size_t choices = slot.pidClass->options().size();
        if (made.object != slot.pidClass.get() || made.choices != choices) {
            made.object = slot.pidClass.get();
            made.choices = choices;
            made.entry.clear();
            if (auto e = rdmCardFor(device, slot.pidClass, this))
                made.entry = rdmCardModel({*e}).value(0).toMap();
        }
        if (made.entry.isEmpty()) continue; // a parameter without a card
        QVariantMap card = made.entry;
        card[QStringLiteral("kind")] = QStringLiteral("card");
        out << card;
    }
    _cards = out;
    emit changed();
}

void RdmDevicePageState::toggleAdvanced() {
    _advanced = !_advanced;
    rebuild();
}

void RdmDevicePageState::toggleRdmTools() {
    _showRdmTools = !_showRdmTools;
    emit changed();
}

void RdmDevicePageState::reload() {
    _config->loadConfig();
}

void RdmDevicePageState::retry(int pid) {
    _config->retrySlot(pid);
}

void RdmDevicePageState::openRdmTools() {
    if (_s.push)
        _s.push(QStringLiteral("rdm-tools"),
                {{QStringLiteral("mac"), _node.mac.toString()},
                 {QStringLiteral("transport"), int(_node.transport)},
                 {QStringLiteral("uid"), QString::number(_uid.value())},
                 {QStringLiteral("label"), _label}});
}

void RdmDevicePageState::back() {
    if (_s.pop) _s.pop();
}

} // namespace kl
