#include "Pages/Devices/Node_Cards/halvex_setup_cards.h"

#include "Controllers/Validators/validators.h"
#include "Models/Data/artnet/artnet_command_packet.h"
#include "Providers/network/discovered_nodes_provider.h"

namespace kl {

namespace {
const HalvexNodeInfo* halvexInfo(const std::optional<ArtnetNodeState>& n) {
    if (!n || !n->proprietaryInfo) return nullptr;
    return std::get_if<HalvexNodeInfo>(&*n->proprietaryInfo);
}
QByteArray command(const QByteArray& data) {
    ArtnetCommandPacket p(int(data.size()));
    p.setData(QByteArrayView(data));
    return p.udpPacket();
}
// The text one byte per character into `area` bytes, or an error when it does not fit.
bool putText(QByteArray& data, int at, int area, const QString& text, const QString& what,
             QString* error) {
    for (QChar c : text)
        if (c.unicode() > 0xFF) {
            *error = QStringLiteral("The device cannot take the character \"") + QString(c) +
                     QStringLiteral("\" in the ") + what + QStringLiteral(". Nothing was sent.");
            return false;
        }
    if (text.size() > area) {
        *error = QStringLiteral("The ") + what + QStringLiteral(" can have at most ") +
                 QString::number(area) + QStringLiteral(" characters. Nothing was sent.");
        return false;
    }
    for (int i = 0; i < text.size(); ++i)
        data[at + i] = char(text[i].unicode() & 0xFF);
    return true;
}
} // namespace

QByteArray halvexAddressCommand(int address) {
    QByteArray d(4, 0);
    d[0] = 17;
    d[1] = 3;
    d[2] = char(address & 0xFF);
    d[3] = char((address >> 8) & 0xFF);
    return command(d);
}

QByteArray halvexWifiCommand(const QString& ssid, const QString& password, QString* error) {
    QByteArray d(97, 0);
    d[0] = 16;
    if (!putText(d, 1, 32, ssid, QStringLiteral("network name"), error)) return {};
    if (!putText(d, 33, 64, password, QStringLiteral("password"), error)) return {};
    return command(d);
}

QByteArray halvexFactoryResetCommand() {
    return command(QByteArray(1, char(22)));
}

// ---- DMX address ----

HalvexDmxAddressCardState::HalvexDmxAddressCardState(NodeCardServices s, Mac mac, QObject* parent)
    : NodeCardState(QStringLiteral("HalvexDMXAddressCard"), std::move(s), mac, -1, parent) {
    _hasSave = true;
    _fields = {Field{.label = {}, .text = {}, .error = {}, .enabled = true, .readOnly = true}};
    rebuild();
}

void HalvexDmxAddressCardState::refresh() {
    _shown = true;
    _title = QStringLiteral("DMX Address");
    _description = QStringLiteral("Here is where you set the DMX starting address!");
}

void HalvexDmxAddressCardState::onShown() {
    if (const auto* info = halvexInfo(node())) _fields[0].text = QString::number(info->dmxAddress);
}

void HalvexDmxAddressCardState::onFieldTapped(int) {
    bool ok = false;
    const int start = _fields[0].text.trimmed().toInt(&ok);
    openNumberPad(QStringLiteral("Set Starting DMX"), ok ? start : 1, 1, 512);
}

void HalvexDmxAddressCardState::onSave() {
    const auto error = validateNumber(_fields[0].text, QStringLiteral("address"), 1, 512);
    _fields[0].error = error.value_or(QString());
    if (error || !node()) return;
    ConfirmedRequest request =
        artCommandRequest(halvexAddressCommand(_fields[0].text.trimmed().toInt()),
                          QStringLiteral("Changing Address"));
    request.successTitle = QStringLiteral("DMX Address set to ") + _fields[0].text.trimmed();
    request.successMessage = QStringLiteral("Awesome!");
    request.failTitle = QStringLiteral("Failed to update DMX address.");
    request.failMessage = QStringLiteral("Please try again.");
    confirmedSend(std::move(request));
}

// ---- Wi-Fi ----

HalvexSsidCardState::HalvexSsidCardState(NodeCardServices s, Mac mac, QObject* parent)
    : NodeCardState(QStringLiteral("HalvexSSIDCard"), std::move(s), mac, -1, parent) {
    _hasSave = true;
    _fields = {Field{.label = QStringLiteral("SSID")}, Field{.label = QStringLiteral("Password"),
                                                             .text = {},
                                                             .error = {},
                                                             .enabled = true,
                                                             .readOnly = false,
                                                             .secret = true,
                                                             .reveal = true}};
    rebuild();
}

void HalvexSsidCardState::setValueToCurrent() {
    if (const auto* info = halvexInfo(node())) _fields[0].text = info->ssid;
    _fields[1].text.clear();
    _fields[0].error.clear();
    _fields[1].error.clear();
}

void HalvexSsidCardState::refresh() {
    _shown = true;
    _title = QStringLiteral("Connect Halvex to SSID");
    _description = QStringLiteral("Here is where you input your network's SSID and password. If "
                                  "you type it in wrong, you'll have to do a factory reset.");
}

void HalvexSsidCardState::onSave() {
    const auto error = validateSSID(_fields[0].text);
    _fields[0].error = error.value_or(QString());
    _fields[1].error.clear();
    if (error) return;
    QString why;
    const QByteArray packet = halvexWifiCommand(_fields[0].text, _fields[1].text, &why);
    if (packet.isEmpty()) {
        (why.contains(QStringLiteral("password")) ? _fields[1] : _fields[0]).error = why;
        return;
    }
    if (!node()) return;
    ConfirmedRequest request =
        artCommandRequest(packet, QStringLiteral("Connecting to ") + _fields[0].text, 3);
    request.successTitle = QStringLiteral("It worked!");
    request.successMessage = QString();
    request.failTitle = QStringLiteral("Wah?");
    request.failMessage = QStringLiteral("Try connecting your device to your network now.");
    confirmedSend(std::move(request));
}

// ---- factory reset ----

HalvexFactoryResetCardState::HalvexFactoryResetCardState(NodeCardServices s, Mac mac,
                                                         QObject* parent)
    : NodeCardState(QStringLiteral("HalvexFactoryResetCard"), std::move(s), mac, -1, parent) {
    rebuild();
}

void HalvexFactoryResetCardState::refresh() {
    _shown = true;
    _title = QStringLiteral("Factory Reset");
    _description = QStringLiteral("Clearing the Halvex");
    _actions = {actionButton(QStringLiteral("Factory Reset"), false, QStringLiteral("Bye Bye"))};
}

// A tap resets at once; the node's answer takes it out of the registry until it is found
// again.
void HalvexFactoryResetCardState::onTrigger(int) {
    const auto& n = node();
    if (!n) return;
    const NodeId id = n->nodeId;
    ConfirmedRequest request =
        artCommandRequest(halvexFactoryResetCommand(), QStringLiteral("Resetting"));
    request.successTitle = QStringLiteral("Success!");
    request.successMessage = QStringLiteral("Please exit the Halvex™ configuration page.");
    request.failTitle = QStringLiteral("Failed to reset Halvex.");
    request.failMessage = QStringLiteral("Please try again.");
    auto registry = services().registry;
    request.onSuccess = [registry, id](const ArtnetDatagram&) {
        if (registry) registry->removeNode(id);
    };
    confirmedSend(std::move(request));
}

} // namespace kl
