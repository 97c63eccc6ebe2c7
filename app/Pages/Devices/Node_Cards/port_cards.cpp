/*
 * Implements the cards that configure one port of a node: universe, protocol, merge, direction,
 * output style and sACN priority. Each operation first resolves the node-wide port number through
 * location() into a bind index, a local index and a poll reply, then reads that reply or addresses
 * an ArtAddress packet to that bind index. Cards with a save button keep a draft apart from the
 * reported value and send it as a confirmed request; the others send a command as soon as an
 * option is picked. What a card shows as current comes from the reply, so a choice appears there
 * only after the node reports it.
 */
#include "Pages/Devices/Node_Cards/port_cards.h"

#include "Controllers/Validators/validators.h"
#include "Models/Data/artnet/artnet_address_packet.h"
#include "Models/Data/artnet/artnet_data_packet.h"
#include "Models/Data/artnet/artnet_poll_reply_packet.h"

namespace kl {

namespace {
// One reply describes at most four ports. A local index outside 0 to 3 yields 0, so every flag
// tested on the result reads as off and sacnBit() reports Art-Net.
int goodOutput(const ArtnetPollReplyPacket& r, int local) {
    return local >= 0 && local < 4 ? r.goodOutput()[size_t(local)] : 0;
}
// The protocol bit of a port in a reply: set = sACN.
bool sacnBit(const ArtnetPollReplyPacket& r, int local) {
    return goodOutput(r, local) & 0x01;
}
// Blank or non-numeric text gives the fallback, but a typed "0" is a valid number and is kept.
long long numberOr(const QString& text, long long fallback) {
    bool ok = false;
    const long long v = text.trimmed().toLongLong(&ok);
    return ok ? v : fallback;
}
} // namespace

// ---- shared ----

std::optional<ArtnetNodeState::PortLocation> PortCardState::location() const {
    // Looked up anew on each call, so the result follows the node's current entry. Callers must
    // handle an empty result, and a location can also come without a reply, which is why code
    // reading port flags tests loc->reply as well.
    if (!node()) return std::nullopt;
    return node()->locatePort(port());
}
// Gives -1 when the node has no entry; callers that build packets from it check location() first.
int PortCardState::universe() const {
    return node() ? node()->universeForPort(port()) : -1;
}
// An unknown port or a missing reply counts as Art-Net, which also decides the lower universe
// limit in PortUniverseCardState::onSave().
bool PortCardState::outputsSacn() const {
    const auto loc = location();
    return loc && loc->reply && sacnBit(*loc->reply, loc->localIndex);
}
// The joiner is added only after a label: label "A" with a space gives "A ", while an unlabelled
// port gives an empty string, so titles never start with a stray separator.
QString PortCardState::labelPrefix(const QString& joiner) const {
    const QString label = portLabel();
    return label.isEmpty() ? QString() : label + joiner;
}
QString PortCardState::labelOrThisPort() const {
    const QString label = portLabel();
    return label.isEmpty() ? QStringLiteral("this port") : label;
}
// Port commands need both halves of the address: the bind index set here picks the group of ports,
// and the local index that callers add to the command picks the port within it. Bind index 0 is
// only the fallback without a location, and the senders in these cards return before reaching it.
QByteArray PortCardState::address(int command) const {
    ArtnetAddressPacket p;
    const auto loc = location();
    p.setBindIndex(loc ? loc->bindIndex : 0);
    p.setCommand(command);
    return p.udpPacket();
}

// ---- universe ----

PortUniverseCardState::PortUniverseCardState(NodeCardServices s, Mac mac, int port, QObject* parent)
    : PortCardState(QStringLiteral("PortUniverseCard"), std::move(s), mac, port, parent) {
    _hasSave = true;
    _isEditing = false;
    _canEdit = true;
    // The field is read-only because its value is entered through the number pad, not typed in
    // place.
    _fields = {Field{.label = {}, .text = {}, .error = {}, .enabled = true, .readOnly = true}};
    rebuild();
}

// Rewrites the title and description but not the field, so a reply arriving during an edit changes
// the reported universe in the title and leaves the draft alone.
void PortUniverseCardState::refresh() {
    _shown = location().has_value();
    _title = labelPrefix() + word() + QStringLiteral(" Universe: ") + QString::number(universe());
    _description = outputsSacn()
                       ? QStringLiteral("Set the sACN universe for ") + labelOrThisPort() +
                             QStringLiteral(". If you want to change the Artnet Universe, change "
                                            "the protocol to Artnet first.")
                       : QStringLiteral("Set the Artnet universe for ") + labelOrThisPort() +
                             QStringLiteral(". There is a max of 32,767 Artnet Universes.");
}

void PortUniverseCardState::setValueToCurrent() {
    if (!location()) return;
    _fields[0].text = QString::number(universe());
    _fields[0].error.clear();
}

// The pad opens at the draft value, or at 0 if the field is blank. Its range is the same for both
// protocols; the sACN minimum of 1 is applied in onSave().
void PortUniverseCardState::showNumberPad() {
    _isEditing = true;
    openNumberPad(QStringLiteral("Set Universe"), numberOr(_fields[0].text, 0), 0, 32767);
}

// Only the draft changes here; the packet is built in onSave().
void PortUniverseCardState::onNumberApplied(long long v) {
    _fields[0].text = QString::number(v);
}

// Validates first, and a bad value leaves the card in editing with its error shown. sACN universes
// start at 1 while Art-Net accepts 0, so the lower limit follows the reported protocol.
void PortUniverseCardState::onSave() {
    const auto error =
        validateNumber(_fields[0].text, QStringLiteral("universe"), outputsSacn() ? 1 : 0, 32767);
    _fields[0].error = error.value_or(QString());
    if (error) return;
    const int u = int(_fields[0].text.trimmed().toLongLong());
    const auto loc = location();
    // Editing ends once the value is valid, even if the port has meanwhile vanished and nothing
    // can be sent.
    _isEditing = false;
    if (!loc) return;
    // Splits the 15-bit universe into 7 bits of Net, 4 of Sub-Net and 4 of SwOut. Universe 300
    // (0x12C) becomes Net 1, Sub-Net 2 and SwOut 12, since 1*256 + 2*16 + 12 = 300. The enable
    // calls mark the values as ones to program. Net and Sub-Net belong to the whole bind index in
    // Art-Net, so other ports under it move along with this one.
    ArtnetAddressPacket p;
    p.setBindIndex(loc->bindIndex);
    p.setNetSwitch((u >> 8) & 0x7F);
    p.setProgramNetSwitchEnable(true);
    p.setSubSwitch((u >> 4) & 0x0F);
    p.setProgramSubSwitchEnable(true);
    // SwOut has four slots, one for each local port, so the index is checked before it selects
    // one.
    if (loc->localIndex >= 0 && loc->localIndex < 4) {
        p.setSwOut(loc->localIndex, u & 0x0F);
        p.setProgramSwOutEnable(loc->localIndex);
    }
    const QString label = portLabel();
    ConfirmedRequest request;
    request.packet = p.udpPacket();
    request.loadingTitle = QStringLiteral("Expanding the Universe");
    request.loadingMessage = QStringLiteral("always expanding");
    request.successTitle = QStringLiteral("Universe Set");
    request.successMessage =
        word() + (label.isEmpty() ? QStringLiteral(" universe has been set")
                                  : QStringLiteral(" universe has been set for ") + label);
    request.failTitle = QStringLiteral("We got lost in the Cosmos");
    request.failMessage = sharedFailMessage();
    // The request layer waits for a reply of the port's bind index that shows the new Net,
    // Sub-Net and SwOut; the fixtures patched to the port follow that reply through the
    // engine's fixture universe sync.
    confirmedSend(std::move(request));
}

// ---- protocol ----

PortProtocolCardState::PortProtocolCardState(NodeCardServices s, Mac mac, int port, QObject* parent)
    : PortCardState(QStringLiteral("PortProtocolCard"), std::move(s), mac, port, parent) {
    _hasSave = true;
    // Editing is on from the start because the card offers two radio options and has no field to
    // unlock.
    _isEditing = true;
    _radio = true;
    rebuild();
}

// Keeps the present draft when the port cannot be located, rather than falling back to the default
// that outputsSacn() would give.
void PortProtocolCardState::setValueToCurrent() {
    if (location()) _artnet = !outputsSacn();
}

void PortProtocolCardState::refresh() {
    _shown = location().has_value();
    const QString reported = outputsSacn() ? QStringLiteral("sACN") : QStringLiteral("Artnet");
    _title = portLabel().isEmpty() ? QStringLiteral("Protocol: ") + reported
                                   : portLabel() + QStringLiteral(" — Protocol: ") + reported;
    _description = QStringLiteral("Choose whether ") + labelOrThisPort() +
                   QStringLiteral(" receives Art-Net or sACN DMX data. This app only sends "
                                  "Art-Net DMX data, so set this to Art-Net if you want to use "
                                  "this app as a controller.");
    // Marks the draft choice, whereas the title shows the reported protocol. The two may differ
    // until the change is saved and a reply confirms it.
    _options = {option(QStringLiteral("Artnet"), _artnet),
                option(QStringLiteral("sACN"), !_artnet)};
}

void PortProtocolCardState::onSave() {
    const auto loc = location();
    if (!loc) return;
    const bool artnet = _artnet;
    const QString word = artnet ? QStringLiteral("Artnet") : QStringLiteral("sACN");
    const int local = loc->localIndex;
    ConfirmedRequest request;
    // The low bits carry the local port: sACN on local port 2 sends 0x72, Art-Net on the same port
    // 0x62.
    request.packet = address((artnet ? 0x60 : 0x70) + local);
    request.loadingTitle = QStringLiteral("To ") + word + QStringLiteral(" Land!");
    request.loadingMessage = QStringLiteral("Switching protocols...");
    request.successTitle = QStringLiteral("Arrived in ") + word + QStringLiteral(" Land!");
    request.successMessage = (portLabel().isEmpty() ? QStringLiteral("This device") : portLabel()) +
                             QStringLiteral(" will now accept ") + word +
                             QStringLiteral(" data packets!");
    request.failTitle = QStringLiteral("Crash and burn");
    request.failMessage = sharedFailMessage();
    // Copied into a plain int so that the predicate below captures only values and does not depend
    // on loc, which is gone by the time a reply arrives.
    const int bind = loc->bindIndex;
    // A command shows nothing of itself in a reply: only the port's protocol bit does.
    request.shows = [artnet, local, bind](const QByteArray&, const QByteArray& answer) {
        const ArtnetPollReplyPacket r{QByteArrayView(answer)};
        // The bind index must match as well, because a node with several bind indexes answers with
        // one reply for each, and another group's port at the same local index could show the
        // wanted bit. For Art-Net the bit has to be clear, for sACN set.
        return bindIndexKey(r) == bind && sacnBit(r, local) == !artnet;
    };
    confirmedSend(std::move(request));
}

// ---- merge ----

DmxMergeCardState::DmxMergeCardState(NodeCardServices s, Mac mac, int port, QObject* parent)
    : PortCardState(QStringLiteral("DMXMergeCard"), std::move(s), mac, port, parent) {
    rebuild();
}

void DmxMergeCardState::refresh() {
    const auto loc = location();
    _shown = loc.has_value();
    _title = QStringLiteral("DMX Merge");
    _description = QStringLiteral(
        "Set how your device handles two separate DMX sources.\nHTP — Highest Takes "
        "Precedence: the highest DMX value from either source wins.\nLTP — Latest Takes "
        "Precedence: the most recent DMX value from either source wins.\nCancel Merge — clears "
        "the current merge and takes single-source control.");
    // Without a reply both flags are false, so the card falls back to HTP and "Not merging".
    const bool ltp = loc && loc->reply && loc->reply->getGoodOutputMergeIsLTP(loc->localIndex);
    const bool merging = loc && loc->reply && loc->reply->getGoodOutputIsMerging(loc->localIndex);
    _options = {option(QStringLiteral("HTP"), !ltp), option(QStringLiteral("LTP"), ltp)};
    _statusLine = merging ? QStringLiteral("Merge active") : QStringLiteral("Not merging");
    _statusAccent = merging ? QStringLiteral("orange") : QString();
    // The button follows the reported merge, so it is active only while there is something to
    // cancel.
    _actions = {actionButton(QStringLiteral("Cancel Merge"), merging)};
}

// HTP commands start at 0x50 and LTP commands at 0x10, with the local port added: LTP on local
// port 3 sends 0x13.
void DmxMergeCardState::onChoose(int index) {
    const auto loc = location();
    if (!loc) return;
    sendImmediate(address((index == 0 ? 0x50 : 0x10) + loc->localIndex),
                  index == 0 ? QStringLiteral("Merge HTP") : QStringLiteral("Merge LTP"));
}

void DmxMergeCardState::onTrigger(int) {
    cancelMerge();
}

// Works in two steps, because an Art-Net node acts on the cancel command when the next ArtDmx
// arrives. The data packets follow only if the command was actually sent; without it they would be
// just another source in the merge.
void DmxMergeCardState::cancelMerge() {
    if (!location()) return;
    if (sendImmediate(address(0x01), QStringLiteral("Cancel merge")) != NodeCommandResult::sent)
        return;
    const int u = universe();
    ArtnetDataPacket dmx;
    // Keeps the 15 bits of an Art-Net port address, the same layout that
    // PortUniverseCardState::onSave() splits.
    dmx.setUniverse(u & 0x7FFF); // SubUni, then Net
    // A sequence of 0 would tell the node that sequencing is not in use, so a nonzero number is
    // written.
    dmx.setByteAt(12, 1);        // Sequence
    sendImmediate(dmx.udpPacket(), QStringLiteral("Cancel merge DMX burst"), 3);
}

// ---- direction ----

PortDirectionCardState::PortDirectionCardState(NodeCardServices s, Mac mac, int port,
                                               QObject* parent)
    : PortCardState(QStringLiteral("PortDirectionCard"), std::move(s), mac, port, parent) {
    rebuild();
}

void PortDirectionCardState::refresh() {
    const auto loc = location();
    _shown = loc.has_value();
    _title = labelPrefix(QStringLiteral(" ")) + QStringLiteral("Direction");
    _description =
        QStringLiteral("This determines whether this port is sending or receiving ArtDMX data.");
    // Output and input are separate capability flags of the port type, so both options can be
    // marked at once, or neither.
    const bool out = loc && loc->reply && loc->reply->getPortTypesOutputArtnetAble(loc->localIndex);
    const bool in = loc && loc->reply && loc->reply->getPortTypesInputArtnetAble(loc->localIndex);
    _options = {option(QStringLiteral("Output"), out,
                       QStringLiteral("Outputs DMX received from the Art-Net network.")),
                option(QStringLiteral("Input"), in,
                       QStringLiteral("Inputs received DMX onto the Art-Net network."))};
    // The combined case must be tested first, or a port reporting both would be described as input
    // only.
    if (in && out)
        _statusLine = QStringLiteral("Device is both input and output.");
    else if (in)
        _statusLine = QStringLiteral("Inputs received DMX onto the Art-Net network.");
    else if (out)
        _statusLine = QStringLiteral("Outputs DMX received from the Art-Net network.");
    else
        _statusLine = QStringLiteral("The port reports neither input nor output.");
}

// Output commands start at 0x20 and input commands at 0x30, plus the local port: Input on local
// port 1 sends 0x31.
void PortDirectionCardState::onChoose(int index) {
    const auto loc = location();
    if (!loc) return;
    sendImmediate(address((index == 0 ? 0x20 : 0x30) + loc->localIndex),
                  QStringLiteral("Port direction"));
}

// ---- output style ----

PortSendModeCardState::PortSendModeCardState(NodeCardServices s, Mac mac, int port, QObject* parent)
    : PortCardState(QStringLiteral("PortSendModeCard"), std::move(s), mac, port, parent) {
    rebuild();
}

void PortSendModeCardState::refresh() {
    const auto loc = location();
    _shown = loc.has_value();
    _title = labelPrefix(QStringLiteral(" ")) + QStringLiteral("Output Style");
    _description = QStringLiteral("This determines how often the node outputs DMX frames.\nFor "
                                  "use with this app, we recommend continuous mode.");
    // A missing reply reads as not continuous, so On Changed is then the marked option.
    const bool continuous =
        loc && loc->reply && loc->reply->getGoodOutputBOutputStyleContinuous(loc->localIndex);
    _options = {option(QStringLiteral("Continuous"), continuous,
                       QStringLiteral("DMX output is continuous.")),
                option(QStringLiteral("On Changed"), !continuous,
                       QStringLiteral("DMX output is triggered by ArtDmx."))};
    _statusLine = continuous ? QStringLiteral("DMX output is continuous.")
                             : QStringLiteral("DMX output is triggered by ArtDmx.");
}

// Index 0 is Continuous and maps to the higher base, 0xB0; On Changed uses 0xA0. Reordering the
// options in refresh() would swap the commands.
void PortSendModeCardState::onChoose(int index) {
    const auto loc = location();
    if (!loc) return;
    sendImmediate(address((index == 0 ? 0xB0 : 0xA0) + loc->localIndex),
                  QStringLiteral("Output style"));
}

// ---- sACN priority ----

SacnPriorityCardState::SacnPriorityCardState(NodeCardServices s, Mac mac, int port, QObject* parent)
    : PortCardState(QStringLiteral("SACNPriorityCard"), std::move(s), mac, port, parent) {
    _hasSave = true;
    _isEditing = false;
    _canEdit = true;
    _fields = {Field{.label = {}, .text = {}, .error = {}, .enabled = true, .readOnly = true}};
    rebuild();
}

void SacnPriorityCardState::refresh() {
    const auto loc = location();
    _shown = loc.has_value();
    // Taken from the reply that covers the port, with 0 standing in when there is none.
    const int priority = loc && loc->reply ? loc->reply->acnPriority() : 0;
    _title = labelPrefix() + QStringLiteral("sACN Priority: ") + QString::number(priority);
    _description = QStringLiteral("Set the sACN priority for ") + labelOrThisPort() +
                   QStringLiteral(".\n\nThis updates the outgoing sACN packets from this device "
                                  "when in sACN mode and acting as an input device. Range: 0-200.");
}

// Needs the reply itself, not just a location. Without one the draft is left alone instead of
// being filled with the 0 that the title shows.
void SacnPriorityCardState::setValueToCurrent() {
    const auto loc = location();
    if (!loc || !loc->reply) return;
    _fields[0].text = QString::number(loc->reply->acnPriority());
    _fields[0].error.clear();
}

// A blank draft opens the pad at 100, the usual sACN default priority; an entered 0 is kept, as it
// is a valid priority.
void SacnPriorityCardState::showNumberPad() {
    _isEditing = true;
    openNumberPad(QStringLiteral("Set sACN Priority"), numberOr(_fields[0].text, 100), 0, 200);
}

void SacnPriorityCardState::onNumberApplied(long long v) {
    _fields[0].text = QString::number(v);
}

// Follows the same order as the universe card: validate, leave editing, then resolve the port. A
// value out of range stays in the field with its error and nothing is sent.
void SacnPriorityCardState::onSave() {
    const auto error = validateNumber(_fields[0].text, QStringLiteral("priority"), 0, 200);
    _fields[0].error = error.value_or(QString());
    if (error) return;
    const int p = int(_fields[0].text.trimmed().toLongLong());
    const auto loc = location();
    _isEditing = false;
    if (!loc) return;
    ArtnetAddressPacket a;
    a.setBindIndex(loc->bindIndex);
    // Written by byte offset into the ArtAddress packet. An untouched packet carries 255 here,
    // which means no change; the validated range of 0 to 200 can never produce that value by
    // accident.
    a.setByteAt(105, p); // AcnPriority
    ConfirmedRequest request;
    request.packet = a.udpPacket();
    request.loadingTitle = QStringLiteral("Getting Priorities in Order");
    request.loadingMessage = QStringLiteral("Hold tight...");
    request.successTitle = QStringLiteral("Priority Set");
    request.successMessage =
        portLabel().isEmpty() ? QStringLiteral("The sACN priority has been set")
                              : QStringLiteral("The sACN priority has been set for ") + portLabel();
    request.failTitle = QStringLiteral("Update Failed");
    request.failMessage = sharedFailMessage();
    confirmedSend(std::move(request));
}

} // namespace kl
