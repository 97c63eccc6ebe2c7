#include "Pages/Devices/Node_Cards/dravo_admin_card.h"

#include "Controllers/Network/ota/zazezevu_ota_controller.h"
#include "Controllers/Network/requests/artnet_config_request_helper.h"
#include "Controllers/Network/requests/request_manager.h"
#include "Models/Data/artnet/artnet_identity.h"
#include "Models/Data/artnet/artnet_poll_packet.h"
#include "Pages/Devices/Node_Cards/legacy_node_commands.h"
#include "Providers/network/ota_progress.h"

#include <QPointer>

namespace kl {

DravoAdminCardState::DravoAdminCardState(NodeCardServices s, Mac mac, QObject* parent)
    : NodeCardState(QStringLiteral("DravoAdminCard"), std::move(s), mac, -1, parent) {
    rebuild();
}

DravoAdminCardState::~DravoAdminCardState() = default;

namespace {
// The shipped image of that name only (see the header).
LegacyOtaOptions shippedImage(const QString& name, bool isFirmware) {
    LegacyOtaOptions o;
    o.binPath = name;
    o.isFirmware = isFirmware;
    o.readDocument = [](const QString&) -> std::optional<FirmwareWords> { return std::nullopt; };
    return o;
}
} // namespace

void DravoAdminCardState::refresh() {
    _shown = node().has_value();
    _title = QStringLiteral("Admin Tools");
    _description =
        QStringLiteral("Here you can do some admin things. Tap to know more about each!");
    const bool idle = !_running && _flow == Flow::none;
    _options = {option(QStringLiteral("Reboot"), idle,
                       QStringLiteral("Equivalent to turning it off and back on.")),
                option(QStringLiteral("Update"), idle,
                       QStringLiteral("Update your device to the latest firmware.")),
                option(QStringLiteral("Fix Show"), idle, QStringLiteral("Reset show to default!")),
                option(QStringLiteral("Reset"), false, QStringLiteral("Wipe it clean"))};
}

void DravoAdminCardState::onChoose(int index) {
    if (_running || _flow != Flow::none || !node()) return;
    if (index == 1) return checkUpdate();
    if (index == 2) return askFixShow();
    if (index == 0) {
        askFirst(QStringLiteral("Reboot?"), QStringLiteral("This will reboot the device"),
                 QStringLiteral("REBOOT"), [this] {
                     start(Watch::reboot, 50, QStringLiteral("Rebooting"),
                           QStringLiteral("waiting for response..."));
                 });
    } else {
        askFirst(QStringLiteral("Are you sure?"),
                 QStringLiteral("This will reset the device to its factory settings. It will "
                                "probably disconnect and set itself into its AP mode. You'll "
                                "have to reconnect it to your SSID if you did this before."),
                 QStringLiteral("FACTORY RESET"), [this] {
                     start(Watch::reset, 51, QStringLiteral("Resetting"),
                           QStringLiteral("please stand by."));
                 });
    }
}

void DravoAdminCardState::start(Watch what, int action, const QString& loadingTitle,
                                const QString& loadingText) {
    if (!node()) return;
    const QString failTitle = what == Watch::reboot ? QStringLiteral("It stayed asleep")
                                                    : QStringLiteral("Reset Not Sent");
    const QString problem = routeProblem();
    RequestManager* manager = services().requests ? services().requests() : nullptr;
    if (!problem.isEmpty() || !manager) {
        const QString why =
            problem.isEmpty()
                ? QStringLiteral("The network engine is not running — nothing was sent.")
                : problem;
        setMessage(why);
        if (services().dialogs) services().dialogs->showInfo(why, failTitle, QColor());
        return;
    }
    const LegacyCommand command = dravoActionCommand(action);
    if (sendImmediate(command.packet, what == Watch::reboot ? QStringLiteral("Reboot")
                                                            : QStringLiteral("Factory reset")) !=
        NodeCommandResult::sent)
        return;
    _watch = what;
    _running = true;
    if (services().dialogs) services().dialogs->showLoading(loadingTitle, loadingText, QColor());
    // Give the node a moment to act on the command before the first probe.
    _next = clock().singleShot(kProbeWait, [this] { probeSilence(kProbesBeforeGivingUp); });
    rebuild();
}

QFuture<RequestResult> DravoAdminCardState::probe(int sends, Micros wait) {
    RequestManager* manager = services().requests ? services().requests() : nullptr;
    const auto& n = node();
    if (!manager || !n) return QtFuture::makeReadyFuture<RequestResult>(std::nullopt);
    ArtnetRequestConfig c;
    c.opCode = 0x2100;
    c.packet = ArtnetPollPacket().udpPacket();
    c.ip = n->ipAddress;
    c.targetNode = n->nodeId;
    c.device = mac();
    c.resendCount = sends;
    c.resendFrequency = wait;
    c.description = QStringLiteral("Is the device still there?");
    return manager->send(std::move(c));
}

void DravoAdminCardState::probeSilence(int left) {
    if (left <= 0) { // it kept answering all along
        if (_watch == Watch::reboot)
            rebootNotSeen();
        else
            finish(QStringLiteral("Factory Reset Complete"),
                   QStringLiteral("However we received a strange message from the Dravo. We "
                                  "recommend trying again just to be sure."));
        return;
    }
    _probeGuard.on(probe(1, kProbeWait)).then([this, left](const RequestResult& r) {
        if (r) { // still answering: ask again a moment later
            _next = clock().singleShot(kProbeWait, [this, left] { probeSilence(left - 1); });
            return;
        }
        if (_watch == Watch::reset) {
            finish(QStringLiteral("Success!"),
                   QStringLiteral("You'll want to exit this page, the device is slowly being "
                                  "forgotten."));
            return;
        }
        probeReturn();
    });
}

void DravoAdminCardState::probeReturn() {
    _probeGuard.on(probe(kReturnProbes, kProbeWait)).then([this](const RequestResult& r) {
        if (r)
            finish(QStringLiteral("Rebooted Successfully"), QStringLiteral("Ok"));
        else
            rebootNotSeen();
    });
}

// No silence followed by an answer: whether the node kept answering or has not come back,
// no restart was seen.
void DravoAdminCardState::rebootNotSeen() {
    finish(QStringLiteral("It stayed asleep"),
           QStringLiteral("The device is probably just taking a minute"));
}

void DravoAdminCardState::finish(const QString& title, const QString& message) {
    _running = false;
    setMessage(message);
    if (services().dialogs) {
        services().dialogs->closeLoading();
        services().dialogs->showInfo(message, title, QColor());
    }
    rebuild();
}

} // namespace kl

namespace kl {

bool DravoAdminCardState::refuseTransfer(const QString& what) {
    const auto& n = node();
    if (!n) return true;
    QString title, why;
    if (!n->ipAddress) {
        title = QStringLiteral("WiFi Required");
        why = what == QLatin1String("firmware")
                  ? QStringLiteral("Firmware updates require a WiFi connection. Connect this "
                                   "device to your network before updating.")
                  : QStringLiteral("Show uploads require a WiFi connection. Connect this device "
                                   "to your network before uploading.");
    } else if (UdpCommandTransport* udp =
                   services().commands ? services().commands->udpTransport() : nullptr;
               !udp || !udp->running() || !services().runLegacyTransfer) {
        title = QStringLiteral("Nothing Sent");
        why = QStringLiteral("The network engine is not running — nothing was sent.");
    }
    if (why.isEmpty()) return false;
    setMessage(why);
    if (services().dialogs) services().dialogs->showInfo(why, title, QColor());
    return true;
}

void DravoAdminCardState::checkUpdate() {
    if (refuseTransfer(QStringLiteral("firmware"))) return;
    const auto reply = node()->primaryReply();
    if (!reply) return;
    const int h = reply->versionInfoH();
    const int l = reply->versionInfoL();
    const QString current = QStringLiteral("%1.%2").arg(h).arg(l);
    if (checkForNewDravoFirmwareVerison(h, l)) {
        QString text = QStringLiteral("Your device is currently ") + current +
                       QStringLiteral(". A new version of your Dravo's firmware is available.");
        if (reply->isLegacyDravo())
            text += QStringLiteral("\n\nWARNING: We have detected that your Dravo is a first "
                                   "generation model. Updating this device the newest version of "
                                   "the firmware is not advised!");
        askFirst(QStringLiteral("Update Available!"), text, QStringLiteral("UPDATE"),
                 [this] { startTransfer(Flow::firmware); });
    } else {
        askFirst(QStringLiteral("Up to date!"),
                 QStringLiteral("Your device is up to date! The current version is ") + current +
                     QStringLiteral(" \n\nNo updating required."),
                 QStringLiteral("FORCE"), [this] { startTransfer(Flow::firmware); });
    }
}

void DravoAdminCardState::askFixShow() {
    askFirst(QStringLiteral("The show must go on!"),
             QStringLiteral("Did you mess up the show on your Dravo? This will restore it to the "
                            "factory default show!"),
             QStringLiteral("Fix"), [this] {
                 if (!refuseTransfer(QStringLiteral("show"))) startTransfer(Flow::show);
             });
}

void DravoAdminCardState::startTransfer(Flow flow) {
    // The node may have changed between the question and the answer.
    if (refuseTransfer(flow == Flow::firmware ? QStringLiteral("firmware")
                                              : QStringLiteral("show")))
        return;
    const ArtnetNodeState n = *node();
    const auto reply = n.primaryReply();
    LegacyOtaOptions options;
    if (flow == Flow::firmware) {
        const bool halvex = reply && reply->zazezevuType() == artnetIdentity().fourthFamilyEstaCode;
        options = shippedImage(
            halvex ? QStringLiteral("halvex.bin") : QStringLiteral("firmware.bin"), true);
        options.isLegacy = reply && reply->isLegacyDravo();
        std::weak_ptr<NodeCommandNotifier> weak = services().commands;
        const NodeId id = n.nodeId;
        const auto ip = n.ipAddress;
        const QString name = reply ? reply->shortName() : QString();
        QPointer<DravoAdminCardState> self(this);
        options.onSuccess = [weak, id, ip, name, self] {
            if (auto c = weak.lock())
                c->sendBurst(3, dravoActionCommand(50).packet,
                             {QStringLiteral("Reboot after OTA"), ip, id});
            // Said on the card, where it stays once the progress dialog is closed.
            if (self)
                self->setMessage(QStringLiteral("Firmware has successfully updated. Rebooting ") +
                                 name + QStringLiteral(" now."));
        };
    } else {
        options = shippedImage(QStringLiteral("show.opf"), false);
    }
    std::weak_ptr<NodeCommandNotifier> weak = services().commands;
    const NodeId id = n.nodeId;
    LegacySendPacket send = [weak, id](const QByteArray& bytes, const QHostAddress& ip) {
        if (auto c = weak.lock()) c->sendPacket(bytes, {QStringLiteral("OTA"), ip, id});
    };
    _flow = flow;
    if (services().ota) {
        // The shared progress still holds the last transfer's outcome; this one starts at 0.
        services().ota->startUpdate();
        connect(services().ota.get(), &OtaProgress::changed, this,
                &DravoAdminCardState::progressChanged, Qt::UniqueConnection);
    }
    emit progressChanged();
    rebuild();
    services().runLegacyTransfer(n.ipAddress, std::move(send), std::move(options));
}

QString DravoAdminCardState::progressTitle() const {
    switch (_flow) {
    case Flow::firmware:
        return QStringLiteral("Flashing...");
    case Flow::show:
        return QStringLiteral("Uploading...");
    case Flow::none:
        break;
    }
    return {};
}

QString DravoAdminCardState::progressText() const {
    if (_flow == Flow::none || !services().ota) return {};
    const OtaProgress& p = *services().ota;
    switch (p.status()) {
    case OtaStatus::success:
        return _flow == Flow::firmware ? QStringLiteral("Flashing complete!")
                                       : QStringLiteral("Upload Complete");
    case OtaStatus::failed:
        return _flow == Flow::firmware ? QStringLiteral("Failed - Reboot Dravo, and try again")
                                       : QStringLiteral("Failed - Please try again");
    default:
        return QString::number(p.progress() * 100.0, 'f', 1) + QStringLiteral("%");
    }
}

QString DravoAdminCardState::progressAction() const {
    if (_flow == Flow::none || !services().ota || services().ota->status() != OtaStatus::success)
        return {};
    return _flow == Flow::firmware ? QStringLiteral("Finish Update!")
                                   : QStringLiteral("Finish Upload!");
}

void DravoAdminCardState::cancelProgress() {
    if (_flow == Flow::none) return;
    // A finished transfer has nothing left to stop.
    if (services().ota && services().ota->status() == OtaStatus::updating &&
        services().cancelLegacyTransfer)
        services().cancelLegacyTransfer();
    _flow = Flow::none;
    emit progressChanged();
    rebuild();
}

void DravoAdminCardState::finishProgress() {
    if (progressAction().isEmpty()) return;
    const Flow flow = _flow;
    _flow = Flow::none;
    emit progressChanged();
    rebuild();
    if (flow == Flow::firmware) {
        sendImmediate(dravoActionCommand(50).packet, QStringLiteral("Reboot"), 3);
        return;
    }
    if (sendImmediate(dravoActionCommand(204).packet, QStringLiteral("Show upload complete"), 3) !=
        NodeCommandResult::sent)
        return;
    // The node's answer shows the new show; the polls go to it alone, not to the network.
    _pollAfterUpload = clock().singleShot(kPollDelay, [this] {
        sendImmediate(ArtnetPollPacket().udpPacket(), QStringLiteral("Poll after upload"), 3);
    });
}

} // namespace kl
