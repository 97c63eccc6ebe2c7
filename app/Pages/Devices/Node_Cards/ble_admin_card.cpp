#include "Pages/Devices/Node_Cards/ble_admin_card.h"

#include "Controllers/Network/ota/zazezevu_ota_controller.h"
#include "Controllers/Network/requests/artnet_config_request_helper.h"
#include "Models/Data/artnet/artnet_command_packet.h"
#include "Providers/network/ble_command.h"
#include "Providers/network/ota_progress.h"

#include <QColor>

namespace kl {

ZazezevuBleAdminCardState::ZazezevuBleAdminCardState(NodeCardServices s, Mac mac, QObject* parent)
    : NodeCardState(QStringLiteral("ZazezevuBleAdminCard"), std::move(s), mac, -1, parent) {
    rebuild();
}

ZazezevuBleAdminCardState::~ZazezevuBleAdminCardState() {
    // A transfer the card started does not outlive it: the loop stops at its next block.
    if (_controller && _controller->isRunning) _controller->cancel();
}

bool ZazezevuBleAdminCardState::updateOffered() const {
    const auto& n = node();
    if (!n || !n->profile || !services().otaController || !services().runFirmwareUpdate)
        return false;
    if (!isBle()) return true;
    const auto min = n->profile->minBleOtaVersion();
    if (!min) return true;
    const auto reply = n->primaryReply();
    return reply && FirmwareVersion{reply->versionInfoH(), reply->versionInfoL()} >= *min;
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
    if (updateOffered()) {
        _ops.push_back(Op::update);
        _options << option(QStringLiteral("Update"), true,
                           QStringLiteral("Update your device to the latest firmware."));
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
    case Op::update:
        checkUpdate();
        break;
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
    case Op::update:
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

void ZazezevuBleAdminCardState::checkUpdate() {
    if (_controller && _controller->isRunning) return;
    const QString device = deviceLabel();
    const auto& n = node();
    const auto reply = n ? n->primaryReply() : nullptr;
    if (!reply) {
        if (services().dialogs)
            services().dialogs->showInfo(QStringLiteral("Could not read device info. Make sure "
                                                        "the ") +
                                             device +
                                             QStringLiteral(" is connected and try again."),
                                         QStringLiteral("Oops!"), QColor());
        return;
    }
    const int major = reply->versionInfoH();
    const int minor = reply->versionInfoL();
    auto controller =
        n->profile && services().otaController ? services().otaController(*n->profile) : nullptr;
    if (!controller) {
        if (services().dialogs)
            services().dialogs->showInfo(
                QStringLiteral("Firmware updates are not available for the ") + device +
                    QStringLiteral(" in this version of the app."),
                QStringLiteral("Oops!"), QColor());
        return;
    }
    if (services().dialogs)
        services().dialogs->showLoading(QStringLiteral("Checking for update..."),
                                        QStringLiteral("Make sure you have a valid internet "
                                                       "connection."),
                                        QColor());
    _controller = std::move(controller);
    _otaGuard.on(_controller->checkForNewFirmwareVersion(major, minor))
        .then([this, device, major, minor](bool newer) {
            if (services().dialogs) services().dialogs->closeLoading();
            const QString current = QStringLiteral("%1.%2").arg(major).arg(minor);
            if (newer)
                askFirst(QStringLiteral("Update Available!"),
                         QStringLiteral("Your ") + device + QStringLiteral(" is currently v") +
                             current + QStringLiteral(". A new firmware version is available: v") +
                             _controller->latestKnownVersion().toString() + QLatin1Char('.'),
                         QStringLiteral("UPDATE"), [this] { startUpdate(); });
            else
                askFirst(QStringLiteral("Up to date!"),
                         QStringLiteral("Your ") + device + QStringLiteral(" is up to date at v") +
                             current + QStringLiteral(".\n\nNo update required."),
                         QStringLiteral("FORCE UPDATE"), [this] { startUpdate(); });
        });
}

void ZazezevuBleAdminCardState::startUpdate() {
    const auto& n = node();
    if (!_controller || !n) return;
    // Nothing goes out without a route: the dialog would otherwise count up a transfer that
    // never reaches the node.
    const QString problem = routeProblem();
    if (!problem.isEmpty() || !services().ota) {
        const QString why = problem.isEmpty()
                                ? QStringLiteral("The network engine is not running — nothing "
                                                 "was sent.")
                                : problem;
        setMessage(why);
        if (services().dialogs)
            services().dialogs->showInfo(why, QStringLiteral("Update Not Started"), QColor());
        return;
    }
    services().ota->startUpdate();
    connect(services().ota.get(), &OtaProgress::changed, this,
            &ZazezevuBleAdminCardState::progressChanged, Qt::UniqueConnection);
    _progressShown = true;
    emit progressChanged();
    const std::shared_ptr<OtaProgress> ota = services().ota;
    _otaGuard.on(services().runFirmwareUpdate(*_controller, n->nodeId)).then([ota](bool ok) {
        // The run reports its own outcome; a "no" it did not report still fails the dialog.
        if (!ok && ota->status() == OtaStatus::updating) ota->fail();
    });
}

QString ZazezevuBleAdminCardState::progressTitle() const {
    if (!services().ota) return {};
    switch (services().ota->status()) {
    case OtaStatus::success:
        return QStringLiteral("Complete!");
    case OtaStatus::failed:
        return QStringLiteral("Update Failed");
    default:
        return QStringLiteral("Updating...");
    }
}

QString ZazezevuBleAdminCardState::progressText() const {
    if (!services().ota) return {};
    const OtaProgress& p = *services().ota;
    switch (p.status()) {
    case OtaStatus::success:
        return QStringLiteral("Flashing complete!");
    case OtaStatus::failed:
        return QStringLiteral("Something went wrong. Please try again.\n\nMake sure the ") +
               deviceLabel() + QStringLiteral(" has a strong ") +
               (isBle() ? QStringLiteral("Bluetooth") : QStringLiteral("WiFi")) +
               QStringLiteral(" connection and try again.");
    default:
        return QString::number(p.progress() * 100.0, 'f', 1) + QStringLiteral("%");
    }
}

QString ZazezevuBleAdminCardState::progressCancel() const {
    if (!services().ota) return {};
    switch (services().ota->status()) {
    case OtaStatus::updating:
        return QStringLiteral("Cancel");
    case OtaStatus::idle:
        return {};
    default:
        return QStringLiteral("Close");
    }
}

void ZazezevuBleAdminCardState::cancelProgress() {
    if (!_progressShown) return;
    if (services().ota && services().ota->status() == OtaStatus::updating) {
        if (_controller) _controller->cancel();
        services().ota->fail();
    } else if (services().ota) {
        services().ota->reset();
    }
    _progressShown = false;
    emit progressChanged();
}

} // namespace kl
