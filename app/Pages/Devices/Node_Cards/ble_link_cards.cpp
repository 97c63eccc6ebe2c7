#include "Pages/Devices/Node_Cards/ble_link_cards.h"

#include "Controllers/Helpers/logs.h"
#include "Controllers/Network/requests/artnet_config_request_helper.h"
#include "Controllers/Validators/validators.h"
#include "Providers/network/ble_command.h"
#include "Providers/network/ble_discovery.h"

namespace kl {

BleAutoConnectCardState::BleAutoConnectCardState(NodeCardServices s, Mac mac, QObject* parent)
    : NodeCardState(QStringLiteral("BleAutoConnectCard"), std::move(s), mac, -1, parent) {
    if (services().autoConnect)
        connect(services().autoConnect.get(), &BleAutoConnect::changed, this,
                &NodeCardState::rebuild);
    _radio = true;
    rebuild();
}

void BleAutoConnectCardState::refresh() {
    const bool on = services().autoConnect && services().autoConnect->isOn(mac());
    _shown = true;
    _title = QStringLiteral("BLE Auto-Connect");
    _description = QStringLiteral(
        "When enabled, the app will automatically connect to this device via Bluetooth when it "
        "is discovered nearby. When disabled, you must tap the Pair button on the device list to "
        "connect.");
    _lead = QStringLiteral("Auto-Connect");
    _options = {option(QStringLiteral("On"), on), option(QStringLiteral("Off"), !on)};
    _statusLine = on ? QStringLiteral("Will connect automatically")
                     : QStringLiteral("Manual pairing required");
}

void BleAutoConnectCardState::onChoose(int index) {
    if (services().autoConnect) services().autoConnect->setAutoConnect(mac(), index == 0);
}

BleNetworkCredentialsCardState::BleNetworkCredentialsCardState(NodeCardServices s, Mac mac,
                                                               QObject* parent)
    : NodeCardState(QStringLiteral("BleNetworkCredentialsCard"), std::move(s), mac, -1, parent) {
    _hasSave = true;
    _isEditing = false;
    _canEdit = true;
    _fields = {Field{.label = QStringLiteral("SSID")}, Field{.label = QStringLiteral("Password"),
                                                             .text = {},
                                                             .error = {},
                                                             .enabled = true,
                                                             .readOnly = false,
                                                             .secret = true}};
    rebuild();
}

void BleNetworkCredentialsCardState::refresh() {
    _shown = node() && node()->nodeId.transport == TransportType::zazezevuBle;
    _title = QStringLiteral("Network Credentials");
    _description = QStringLiteral(
        "Connect the current device to a WiFi network. Enter the correct SSID and corresponding "
        "password.\n\nFor security purposes, your device will confirm that you want to pair with "
        "the device. The credentials travel over the Bluetooth link as they are typed.");
    _actions = {actionButton(_fields[1].secret ? QStringLiteral("Show password")
                                               : QStringLiteral("Hide password"))};
}

void BleNetworkCredentialsCardState::onSave() {
    const auto error = validateSSID(_fields[0].text);
    _fields[0].error = error.value_or(QString());
    if (error) return;
    if (!services().ble) {
        setMessage(QStringLiteral("The Bluetooth link to the device is down — nothing was sent."));
        return;
    }
    Logs::info.print(QStringLiteral("Writing network credentials..."),
                     {.name = QStringLiteral("BleNetworkCredentialsCard")});
    _writeGuard
        .on(services().ble->programNetworkCredentials(mac(), _fields[0].text, _fields[1].text))
        .then([this](bool ok) {
            if (!services().dialogs) return;
            if (ok)
                services().dialogs->showInfo(
                    QStringLiteral("The new network credentials have been written to your "
                                   "device. It will use them the next time it's in WiFi mode."),
                    QStringLiteral("Success!"), QColor());
            else
                services().dialogs->showInfo(
                    QStringLiteral("Looks like something went wrong trying to configure the "
                                   "network. Please restart your device and try again."),
                    QStringLiteral("Uh oh!"), QColor());
        });
}

} // namespace kl
