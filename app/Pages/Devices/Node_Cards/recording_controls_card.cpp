#include "Pages/Devices/Node_Cards/recording_controls_card.h"

#include "Models/Data/artnet/artnet_poll_packet.h"
#include "Pages/Devices/Node_Cards/legacy_node_commands.h"
#include "Providers/network/discovered_nodes_provider.h"
#include "Providers/network/node_by_mac_provider.h"

namespace kl {

namespace {

// What each button does, on hover.
QString buttonTooltip(const QString& button) {
    if (button == QLatin1String("Record")) return QStringLiteral("Record DMX on device.");
    if (button == QLatin1String("Monitor DMX")) return QStringLiteral("Enable listening");
    if (button == QLatin1String("Stop")) return QStringLiteral("I've had enough.");
    if (button == QLatin1String("Observe")) return QStringLiteral("Let's see what's going on.");
    return {};
}
bool idle(int v) {
    return v != 0 && v != 17 && v != 18 && v != 21 && v != 257 && v != 258 && v != 259;
}
} // namespace

RecordingControlsCardState::RecordingControlsCardState(NodeCardServices s, Mac mac,
                                                       bool onMonitorPage, QObject* parent,
                                                       std::shared_ptr<RecorderButtonState> shared)
    : NodeCardState(QStringLiteral("RecordingControlsCard"), std::move(s), mac, -1, parent),
      _onMonitorPage(onMonitorPage),
      _shared(shared ? std::move(shared) : std::make_shared<RecorderButtonState>()),
      _s(_shared->value) {
    // The other card of the pair follows; this card's own publish needs no second build.
    connect(_shared.get(), &RecorderButtonState::changed, this, [this] {
        if (!_publishing) rebuild();
    });
    rebuild();
}

QString RecordingControlsCardState::statusText(int s) {
    switch (s) {
    case 13:
        return QStringLiteral("Ready to Record");
    case 17:
        return QStringLiteral("Initializing Recorder");
    case 18:
        return QStringLiteral("Recording");
    case 21:
        return QStringLiteral("Monitoring DMX Channels");
    case 257:
        return QStringLiteral("Saving Playback File");
    case 258:
        return QStringLiteral("Booting Up Monitor");
    case 259:
        return QStringLiteral("Shutting Down Monitor");
    default:
        return QStringLiteral("Recording Not Available\nTry Updating Firmware");
    }
}

std::optional<DravoNodeInfo> RecordingControlsCardState::recorderInfo() const {
    const std::optional<ArtnetNodeState> n =
        services().registry ? NodeByMacNotifier::lookup(*services().registry->state(), mac())
                            : node();
    if (!n || !n->proprietaryInfo || !std::holds_alternative<DravoNodeInfo>(*n->proprietaryInfo))
        return std::nullopt;
    return std::get<DravoNodeInfo>(*n->proprietaryInfo);
}

int RecordingControlsCardState::reported() const {
    const auto info = recorderInfo();
    return info ? info->uiState : 0; // byte 197
}

void RecordingControlsCardState::settle(int d) {
    _timeout.cancel();
    _s = (d == 0 || d == 18 || d == 21) ? d : 13;
}

void RecordingControlsCardState::evaluate() {
    _buttons.clear();
    // Settling changes S, which may settle again; a few rounds reach a fixed point.
    for (int round = 0; round < 4; ++round) {
        const std::optional<DravoNodeInfo> info = recorderInfo();
        const int d = info ? info->uiState : 0;
        const int before = _s;
        if (info && d == 0) {
            _s = 0;
            _waiting = false;
            return;
        }
        if (_s == d) _timeout.cancel();
        if (_s == 256)
            settle(d);
        else if (idle(d) && (_s == 18 || _s == 21 || _s == 257 || _s == 259))
            settle(d);
        else if ((d == 18 || d == 21) && idle(_s))
            // No command of ours is waiting, yet the node records or monitors (started on the
            // node, from another device, or seen late): show what it reports at once rather
            // than "Ready to Record" until the give-up timeout.
            settle(d);
        if (idle(_s) && idle(d)) {
            _waiting = false;
            _buttons = {QStringLiteral("Record"), QStringLiteral("Monitor DMX")};
            return;
        }
        if (d == 18 || d == 21) {
            if ((d == 21 && _s == 258) || (d == 18 && _s == 17)) settle(d);
            // A stop the node has not taken yet goes again with every build that still sees
            // the old state.
            if (_s == 259)
                sendSignal(209, false);
            else if (_s == 257)
                sendSignal(82, false);
            if (_s == d) {
                _timeout.cancel();
                _waiting = false;
                _buttons = {QStringLiteral("Stop")};
                if (!_onMonitorPage)
                    _buttons << QStringLiteral("Observe");
                else if (d != 18)
                    _buttons << QStringLiteral("Record");
                return;
            }
        }
        if (_s != before) continue;
        if (!_timeout.active())
            _timeout = clock().singleShot(kTimeout, [this, d] {
                settle(d);
                rebuild();
            });
        if (_s == 0) {
            _waiting = false;
            return;
        }
        // One ArtPoll a build while the card waits, and the progress indicator meanwhile.
        _waiting = true;
        if (node()) sendImmediate(ArtnetPollPacket().udpPacket(), QStringLiteral("ArtPoll"));
        return;
    }
}

void RecordingControlsCardState::refresh() {
    _shown = true;
    evaluate();
    _publishing = true;
    _shared->publish(_s); // the other card of the pair follows
    _publishing = false;
    _title = QStringLiteral("Record On Dravo");
    _description = QStringLiteral(
        "Is it listening? We get it, there is no replacement for a good physical console. With "
        "this live recorder, Dravo will record messages sent through it, and create a new "
        "Playback File out of them. This file will be stored on the Dravo for you to replay "
        "whenever you'd like. \n\nUse the download button if you'd like to save the Playback "
        "File to your account. That way you can make a new file, without worrying about losing "
        "your existing one.");
    _statusLine = statusText(_s);
    _statusAccent = _waiting ? QStringLiteral("#9aa0ac") : QStringLiteral("white");
    _options.clear();
    const bool online = node().has_value();
    if (_onMonitorPage || online)
        for (const QString& b : _buttons)
            _options << option(b, false, buttonTooltip(b));
}

void RecordingControlsCardState::onChoose(int index) {
    if (index < 0 || index >= int(_buttons.size())) return;
    const QString b = _buttons[index];
    if (b == QLatin1String("Record")) {
        const auto record = [this] {
            sendSignal(81);
            if (!_onMonitorPage) emit monitorRequested();
        };
        // Every recording overwrites the node's one playback file, so each is asked about.
        askFirst(QStringLiteral("Overwrite Recording?"),
                 QStringLiteral("This Dravo is only big enough for one of us.\n\nBy making a new "
                                "one, you'll overwrite the current playback file. If you'd like "
                                "to keep your existing recording, save it to your account "
                                "first."),
                 QStringLiteral("RECORD"), record);
    } else if (b == QLatin1String("Monitor DMX")) {
        sendSignal(208);
        if (!_onMonitorPage) emit monitorRequested();
    } else if (b == QLatin1String("Stop")) {
        sendSignal(reported() == 18 ? 82 : 209);
    } else if (b == QLatin1String("Observe")) {
        emit monitorRequested();
    }
}

void RecordingControlsCardState::sendSignal(int action, bool setState) {
    const LegacyCommand command = dravoActionCommand(action);
    if (setState) {
        _timeout.cancel();
        switch (action) {
        case 81:
            _s = 17;
            break;
        case 82:
            _s = 257;
            break;
        case 208:
            _s = 258;
            break;
        case 209:
            _s = 259;
            break;
        default:
            _s = action;
            break;
        }
    }
    sendImmediate(command.packet, QStringLiteral("Recorder command"), kBurst);
}

} // namespace kl
