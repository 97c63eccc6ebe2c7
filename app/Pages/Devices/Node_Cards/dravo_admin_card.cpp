#include "Pages/Devices/Node_Cards/dravo_admin_card.h"

#include "Controllers/Network/requests/artnet_config_request_helper.h"
#include "Controllers/Network/requests/request_manager.h"
#include "Models/Data/artnet/artnet_poll_packet.h"
#include "Pages/Devices/Node_Cards/legacy_node_commands.h"

namespace kl {

DravoAdminCardState::DravoAdminCardState(NodeCardServices s, Mac mac, QObject* parent)
    : NodeCardState(QStringLiteral("DravoAdminCard"), std::move(s), mac, -1, parent) {
    rebuild();
}

DravoAdminCardState::~DravoAdminCardState() = default;

void DravoAdminCardState::refresh() {
    _shown = node().has_value();
    _title = QStringLiteral("Admin Tools");
    _description =
        QStringLiteral("Here you can do some admin things. Tap to know more about each!");
    _options = {option(QStringLiteral("Reboot"), !_running,
                       QStringLiteral("Equivalent to turning it off and back on.")),
                option(QStringLiteral("Reset"), false, QStringLiteral("Wipe it clean"))};
}

void DravoAdminCardState::onChoose(int index) {
    if (_running || !node()) return;
    if (index == 0) {
        askFirst(QStringLiteral("Reboot?"), QStringLiteral("This will reboot the device"),
                 QStringLiteral("REBOOT"), [this] {
                     start(Watch::reboot, 50, QStringLiteral("Rebooting"),
                           QStringLiteral("waiting for the device to restart..."));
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
    if (left <= 0) {
        finish(_watch == Watch::reboot ? QStringLiteral("No Reboot Seen")
                                       : QStringLiteral("No Reset Seen"),
               _watch == Watch::reboot
                   ? QStringLiteral("The reboot command was sent, but the device kept answering, "
                                    "so it may not have rebooted.")
                   : QStringLiteral("The reset command was sent, but the device kept answering, "
                                    "so it may not have reset. We recommend trying again."));
        return;
    }
    _probeGuard.on(probe(1, kProbeWait)).then([this, left](const RequestResult& r) {
        if (r) { // still answering: ask again a moment later
            _next = clock().singleShot(kProbeWait, [this, left] { probeSilence(left - 1); });
            return;
        }
        if (_watch == Watch::reset) {
            finish(QStringLiteral("Reset Sent"),
                   QStringLiteral("The device went quiet after the reset command, as a resetting "
                                  "device does. You'll want to exit this page, the device is "
                                  "slowly being forgotten."));
            return;
        }
        probeReturn();
    });
}

void DravoAdminCardState::probeReturn() {
    _probeGuard.on(probe(kReturnProbes, kProbeWait)).then([this](const RequestResult& r) {
        if (r)
            finish(QStringLiteral("Rebooted Successfully"),
                   QStringLiteral("The device went quiet and is answering again."));
        else
            finish(QStringLiteral("Reboot Sent"),
                   QStringLiteral("The device went quiet after the reboot command and has not "
                                  "answered since. It is probably just taking a minute."));
    });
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
