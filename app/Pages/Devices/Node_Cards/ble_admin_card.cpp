#include "Pages/Devices/Node_Cards/ble_admin_card.h"

#include "Models/Data/artnet/artnet_command_packet.h"
#include "Providers/network/ble_command.h"

namespace kl {

ZazezevuBleAdminCardState::ZazezevuBleAdminCardState(NodeCardServices s, Mac mac, QObject* parent)
    : NodeCardState(QStringLiteral("ZazezevuBleAdminCard"), std::move(s), mac, -1, parent) {
    rebuild();
}

QString ZazezevuBleAdminCardState::deviceLabel() const {
    return node() && node()->profile ? node()->profile->name() : QStringLiteral("device");
}

bool ZazezevuBleAdminCardState::isBle() const {
    return node() && node()->nodeId.transport == TransportType::zazezevuBle;
}

void ZazezevuBleAdminCardState::refresh() {
    _shown = true;
    _title = QStringLiteral("Admin Tools");
    _description = QStringLiteral("Administrative operations for your ") + deviceLabel() +
                   QStringLiteral(". Tap each button for details.");
    const auto label =
        node() && node()->profile ? node()->profile->bleModeToggleNetworkLabel() : std::nullopt;
    _ops = {Op::reboot};
    _options = {option(QStringLiteral("Reboot"), true,
                       QStringLiteral("Equivalent to turning it off and back on."))};
    if (label && isBle()) {
        _ops.push_back(Op::toNetwork);
        _options << option(QStringLiteral("Enable ") + *label, true,
                           QStringLiteral("Switch device to ") + *label);
    } else if (label) {
        _ops.push_back(Op::toBle);
        _options << option(QStringLiteral("Enable Bluetooth"), true,
                           QStringLiteral("Switch device to Bluetooth"));
    }
    _ops.push_back(Op::reset);
    _options << option(QStringLiteral("Reset"), false, QStringLiteral("Wipe it clean"));
}

void ZazezevuBleAdminCardState::onChoose(int index) {
    if (index < 0 || size_t(index) >= _ops.size()) return;
    const Op op = _ops[size_t(index)];
    const QString device = deviceLabel();
    const QString label = node() && node()->profile
                              ? node()->profile->bleModeToggleNetworkLabel().value_or(QString())
                              : QString();
    switch (op) {
    case Op::reboot:
        askFirst(QStringLiteral("Reboot?"),
                 QStringLiteral("This will reboot the ") + device + QLatin1Char('.'),
                 QStringLiteral("REBOOT"), [this] { run(Op::reboot); });
        break;
    case Op::reset:
        askFirst(QStringLiteral("Are you sure?"),
                 QStringLiteral("This will reset the ") + device +
                     QStringLiteral(" to its factory settings."),
                 QStringLiteral("FACTORY RESET"), [this] { run(Op::reset); });
        break;
    case Op::toBle:
        askFirst(QStringLiteral("Switch to Bluetooth"),
                 QStringLiteral("This device will switch from ") + label.toLower() +
                     QStringLiteral(" to Bluetooth mode."),
                 QStringLiteral("Go"), [this] { run(Op::toBle); });
        break;
    case Op::toNetwork:
        askFirst(QStringLiteral("Switch to ") + label,
                 QStringLiteral("This device will switch from Bluetooth to ") + label +
                     QStringLiteral(" mode. If it isn't reachable on the same network as this "
                                    "device, it will disappear from the app."),
                 label + QStringLiteral(" Ahoy!"), [this] { run(Op::toNetwork); });
        break;
    }
}

void ZazezevuBleAdminCardState::run(Op op) {
    if (!node()) return; // gone: nothing to send to
    const QString device = deviceLabel();
    const QString label = node()->profile
                              ? node()->profile->bleModeToggleNetworkLabel().value_or(QString())
                              : QString();
    switch (op) {
    case Op::reboot:
        if (isBle())
            overLink(op, QStringLiteral("Reboot command sent to ") + device + QLatin1Char('.'));
        else
            overNetwork(QStringLiteral("action=restart"), QStringLiteral("Reboot ") + device,
                        QStringLiteral("Reboot command sent to ") + device + QLatin1Char('.'));
        break;
    case Op::reset:
        if (isBle())
            overLink(op,
                     QStringLiteral("Factory reset command sent to ") + device + QLatin1Char('.'));
        else
            overNetwork(QStringLiteral("action=reset"), QStringLiteral("Reset ") + device,
                        QStringLiteral("Factory reset command sent to ") + device +
                            QLatin1Char('.'));
        break;
    case Op::toBle:
        overNetwork(QStringLiteral("mode=ble"), QStringLiteral("Enable BLE on ") + device,
                    QStringLiteral("Bluetooth mode command sent to ") + device + QLatin1Char('.'));
        break;
    case Op::toNetwork:
        overLink(op, label + QStringLiteral(" mode command sent to ") + device + QLatin1Char('.'));
        break;
    }
}

void ZazezevuBleAdminCardState::overNetwork(const QString& command, const QString& description,
                                            const QString& sentText) {
    const QString problem = routeProblem();
    if (!problem.isEmpty()) {
        setMessage(problem);
        return;
    }
    const QByteArray packet = ArtnetCommandPacket::withCommand(command).udpPacket();
    if (sendImmediate(packet, description) == NodeCommandResult::sent) setMessage(sentText);
}

void ZazezevuBleAdminCardState::overLink(Op op, const QString& sentText) {
    const QString problem = routeProblem();
    if (!problem.isEmpty() || !services().ble) {
        setMessage(
            problem.isEmpty()
                ? QStringLiteral("The Bluetooth link to the device is down — nothing was sent.")
                : problem);
        return;
    }
    BleCommand& ble = *services().ble;
    QFuture<bool> written = op == Op::reboot  ? ble.sendReboot(mac())
                            : op == Op::reset ? ble.sendReset(mac())
                                              : ble.sendWifiMode(mac());
    setMessage(QStringLiteral("Sending..."));
    _linkGuard.on(std::move(written)).then([this, sentText](bool ok) {
        setMessage(
            ok ? sentText
               : QStringLiteral("The Bluetooth link to the device is down — nothing was sent."));
    });
}

} // namespace kl
