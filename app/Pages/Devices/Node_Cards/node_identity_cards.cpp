/*
 * Turns a node's primary poll reply into the text, options and rows of four node-wide cards, and
 * turns user input back into ArtAddress packets. The name travels as a confirmed request, while
 * failsafe and indicator choices go out at once as single command bytes through
 * nodeAddressCommand(). None of the handlers marks its own choice as done: the options are rebuilt
 * in refresh() from what the node reports. Option order therefore matters, because the chosen
 * index is converted straight into a command.
 */
#include "Pages/Devices/Node_Cards/node_identity_cards.h"

#include "Controllers/Validators/validators.h"
#include "Models/Data/artnet/artnet_address_packet.h"
#include "Models/Data/artnet/profiles/halvex_profile.h"

namespace kl {

// Serves the node-wide cards only; commands for one port go through PortCardState::address(),
// which also fills in the bind index.
QByteArray nodeAddressCommand(int command) {
    ArtnetAddressPacket p;
    p.setCommand(command);
    return p.udpPacket();
}

// ---- name ----

DeviceNameCardState::DeviceNameCardState(NodeCardServices s, Mac mac, QObject* parent)
    : NodeCardState(QStringLiteral("DeviceNameCard"), std::move(s), mac, -1, parent) {
    // Flags and the single field must exist before rebuild(). That call belongs in this
    // constructor's body, since virtual calls made while the base constructor runs cannot reach
    // this class's overrides.
    _hasSave = true;
    _fields = {Field{}};
    rebuild();
}

void DeviceNameCardState::refresh() {
    _shown = true; // the form shows whether or not the node answered yet
    _title = QStringLiteral("Device Name");
    _description = QStringLiteral("Here you can name your own device! Name it anything you want! "
                                  "Keep in mind, the name of the device will also become its AP "
                                  "name.");
}

// Fills the field only while it is blank, so text already typed survives the card being shown
// again.
void DeviceNameCardState::onShown() {
    if (_fields[0].text.isEmpty()) setValueToCurrent();
}

// Leaves the field untouched while no reply is known, so a later onShown() or a long press on save
// can still fill it.
void DeviceNameCardState::setValueToCurrent() {
    const auto& n = node();
    if (!n) return;
    const PollReplyPtr reply = n->primaryReply();
    if (!reply) return;
    // Profiles are compared by address, which works because instance() hands out one shared
    // object.
    const bool halvex = n->profile == &HalvexProfile::instance();
    _fields[0].text = halvex ? reply->longName() : reply->shortName();
    _fields[0].error.clear();
}

// The argument may be a reference to _fields[0].text itself, as in onSave(), so the trimmed copy
// is taken before the field is overwritten. " Stage " becomes "Stage" in both field and packet. A
// rejected name stays in the field beside its error and nothing is sent.
void DeviceNameCardState::submitName(const QString& text) {
    const QString name = text.trimmed();
    _fields[0].text = name;
    const auto error = validateName(name);
    _fields[0].error = error.value_or(QString());
    if (error) return;
    ArtnetAddressPacket p;
    // Both names get the same text, so setValueToCurrent() finds it whichever of the two it reads.
    p.setShortName(name);
    p.setLongName(name);
    ConfirmedRequest request;
    request.packet = p.udpPacket();
    request.loadingTitle = QStringLiteral("Changing birth cert to ") + name;
    request.loadingMessage = QStringLiteral("That's a good name! ");
    request.successTitle = QStringLiteral("It is done");
    request.successMessage = QStringLiteral("Your device now has a new name!");
    request.failTitle = QStringLiteral("It didn't like that name");
    request.failMessage = QStringLiteral(
        "The device did not respond in time... But not all is lost, it may just be taking its "
        "sweet time. If this is the case, this page will update automatically");
    confirmedSend(std::move(request));
}

// ---- failsafe ----

FailsafeModeCardState::FailsafeModeCardState(NodeCardServices s, Mac mac, QObject* parent)
    : NodeCardState(QStringLiteral("FailsafeModeCard"), std::move(s), mac, -1, parent) {
    rebuild();
}

namespace {
// Indexed by the failsafe state, 0 to 3, in the same order as the options in refresh().
const char* const kFailsafeLines[] = {"Maintains the last received data frame.",
                                      "Sets all channels to zero.", "Sets all channels to full.",
                                      "Sends a preset scene."};
}

void FailsafeModeCardState::refresh() {
    const PollReplyPtr reply = node() ? node()->primaryReply() : nullptr;
    _shown = reply != nullptr;
    _title = QStringLiteral("Failsafe Mode");
    _description = QStringLiteral(
        "This determines what the device does when Art-Net data is lost.\n\nHold: maintains the "
        "last received data frame.\nBlackout: sets all channels to zero.\nWhiteout: sets all "
        "channels to full.\nScene: sends a preset scene. Use the Record Scene button to save the "
        "current DMX data.");
    const int state = reply ? reply->status3FailsafeState() : 0;
    const bool scene = reply && reply->status3SupportsProgrammableFailsafe();
    _options = {
        option(QStringLiteral("Hold"), state == 0, QString::fromLatin1(kFailsafeLines[0])),
        option(QStringLiteral("Blackout"), state == 1, QString::fromLatin1(kFailsafeLines[1])),
        option(QStringLiteral("Whiteout"), state == 2, QString::fromLatin1(kFailsafeLines[2]))};
    if (scene)
        _options << option(QStringLiteral("Scene"), state == 3,
                           QString::fromLatin1(kFailsafeLines[3]));
    // The mask keeps the index within the four lines of the table.
    _statusLine = QString::fromLatin1(kFailsafeLines[state & 3]);
    // Actions are appended below, so without this clear every further refresh would add another
    // Record Scene button.
    _actions.clear();
    if (scene)
        _actions << actionButton(
            QStringLiteral("Record Scene"), true,
            QStringLiteral("Saves the current DMX data as the failsafe playback scene."));
}

// Option order equals command order from 0x08 up: Hold sends 0x08, Blackout 0x09, Whiteout 0x0A,
// and Scene, offered only when supported, 0x0B.
void FailsafeModeCardState::onChoose(int index) {
    if (!node()) return;
    sendImmediate(nodeAddressCommand(0x08 + index), QStringLiteral("Failsafe mode"));
}

void FailsafeModeCardState::onTrigger(int) {
    if (!node()) return;
    sendImmediate(nodeAddressCommand(0x0C), QStringLiteral("Record failsafe scene"));
}

// ---- indicator ----

IndicationCardState::IndicationCardState(NodeCardServices s, Mac mac, QObject* parent)
    : NodeCardState(QStringLiteral("IndicationCard"), std::move(s), mac, -1, parent) {
    rebuild();
}

void IndicationCardState::refresh() {
    const PollReplyPtr reply = node() ? node()->primaryReply() : nullptr;
    _shown = reply != nullptr;
    _title = QStringLiteral("Indicator Mode");
    _description = QStringLiteral(
        "Here you can set how the indicator on your device behaves. Normal works as if it was "
        "just taken out of the box. Locate helps you locate your device by blinking or "
        "something. Muting the device will disable the indicator light. ");
    // The top two bits of Status1 hold the indicator state: 0x40 gives 1 (locate) and 0x80 gives 2
    // (mute). Both 0 and 3 count as normal, as does a missing reply.
    const int s = reply ? (reply->status1() & 0xC0) >> 6 : 0;
    const bool locate = s == 1, mute = s == 2, normal = !locate && !mute;
    _options = {
        option(QStringLiteral("Normal"), normal,
               QStringLiteral("Indicator will be as useful as ever")),
        option(QStringLiteral("Locate"), locate, QStringLiteral("Turn your device into a beacon!")),
        option(QStringLiteral("Mute"), mute, QStringLiteral("SSSHHhhhh!"))};
    // locate can only be true when a reply exists, so reply may be dereferenced here without
    // another check.
    if (locate)
        _statusLine =
            QStringLiteral("LED blinks so you can find ") + reply->shortName() + QLatin1Char('.');
    else if (mute)
        _statusLine = QStringLiteral("Turn that infernal LED off, already!");
    else
        _statusLine = QStringLiteral("LED displays current status & functions.");
}

void IndicationCardState::onChoose(int index) {
    if (!node()) return;
    // Locate and Mute swap places between option order and command order, hence a table instead of
    // an offset: index 1 sends 0x04. The index is not checked, so the table must keep one entry
    // per option.
    static const int commands[] = {0x02, 0x04, 0x03}; // Normal, Locate, Mute
    sendImmediate(nodeAddressCommand(commands[index]), QStringLiteral("Indicator mode"));
}

// ---- node report ----

NodeReportCardState::NodeReportCardState(NodeCardServices s, Mac mac, QObject* parent)
    : NodeCardState(QStringLiteral("NodeReportCard"), std::move(s), mac, -1, parent) {
    rebuild();
}

void NodeReportCardState::refresh() {
    const PollReplyPtr reply = node() ? node()->primaryReply() : nullptr;
    _shown = reply != nullptr;
    _title = QStringLiteral("Node Report");
    _description = QStringLiteral(
        "The Art-Net Node Report is a diagnostic string sent by the device in its ArtPollReply. "
        "It contains a status code, a counter, and a human-readable description of the "
        "device's current state.");
    // Cleared before the early return, so rows of an earlier reply do not linger once there is
    // none.
    _rows.clear();
    if (!reply) return;
    const NodeReportData d = NodeReportData::parse(reply->nodeReport());
    // A report that does not parse is shown raw instead of being dropped. In a parsed one, an
    // absent or empty message gets no row, while a missing counter is shown as 0.
    if (d.parsed) {
        _rows << row(QStringLiteral("Status"), d.status.value_or(QString()));
        if (d.message && !d.message->isEmpty()) _rows << row(QStringLiteral("Message"), *d.message);
        _rows << row(QStringLiteral("Counter"), QString::number(d.counter.value_or(0)));
    } else {
        _rows << row(QStringLiteral("Report"), d.raw.isEmpty() ? QStringLiteral("(empty)") : d.raw);
    }
}

} // namespace kl
