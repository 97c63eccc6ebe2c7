#include "Pages/Devices/Node_Cards/device_monitor_page.h"
#include "Controllers/Network/requests/artnet_config_request_helper.h"

#include "Providers/network/dmx_output_provider.h"
#include "Providers/network/node_by_mac_provider.h"
#include "Providers/network/node_command.h"

namespace kl {

QByteArray monitorDataRequest() {
    QByteArray b(1064, 0);
    b.replace(0, 8, QByteArray("Art-Net\0", 8));
    b[8] = 0x00;
    b[9] = char(0xF2);
    b[11] = 14;
    b[14] = char(0xC1);
    return b;
}

QObject* DeviceMonitorPageState::dialogs() const {
    return dynamic_cast<QObject*>(_services.dialogs);
}

DeviceMonitorPageState::DeviceMonitorPageState(NodeCardServices services,
                                               std::shared_ptr<DmxOutput> output, Mac mac,
                                               std::shared_ptr<RecorderButtonState> buttonState,
                                               QObject* parent)
    : QObject(parent), _services(std::move(services)), _output(std::move(output)), _mac(mac),
      _recorder(
          new RecordingControlsCardState(_services, mac, true, this, std::move(buttonState))) {
    if (_services.registry) {
        _node = std::make_shared<NodeByMacNotifier>(_services.registry, _mac);
        connect(_node.get(), &NodeByMacNotifier::changed, this, &DeviceMonitorPageState::rebuild);
    }
    if (_output)
        connect(_output.get(), &DmxOutput::mergedChanged, this, &DeviceMonitorPageState::rebuild);
    _tick = clock().periodic(kTick, [this] { update(); });
    rebuild();
}

DeviceMonitorPageState::~DeviceMonitorPageState() = default;

bool DeviceMonitorPageState::online() const {
    return _node && _node->present();
}

void DeviceMonitorPageState::update() {
    if (!_node || !_node->state() || !_node->state()->ipAddress || !_services.commands) return;
    NodeCommandOptions o;
    o.description = QStringLiteral("Read Data From Monitored Device");
    o.ip = _node->state()->ipAddress;
    o.targetNode = _node->state()->nodeId;
    _services.commands->sendBurst(1, monitorDataRequest(), o);
}

void DeviceMonitorPageState::rebuild() {
    if (!online() && !_closing) {
        _closing = true;
        _close = clock().singleShot(kCloseDelay, [this] { emit closeRequested(); });
    }
    const int universe = online() ? _node->state()->universeForPort(0) : -1;
    const auto merged =
        universe >= 0 && _output ? _output->buffer().readMergedBuffer(universe) : std::nullopt;
    _cells.clear();
    for (int i = 0; i < 512; ++i) {
        const int v = merged && i < merged->size() ? quint8((*merged)[i]) : 0;
        _cells << QVariantMap{{"channel", i + 1},
                              {"percent", int(std::lround(v * 100.0 / 255.0))},
                              {"active", v != 0}};
    }
    emit changed();
}

} // namespace kl
