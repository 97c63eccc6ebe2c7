// The settings page's state: the timecode and MIDI control sections.
#include "Pages/Settings/user_settings.h"

#include "Controllers/Helpers/logs.h"
#include "Controllers/Helpers/preferences.h"
#include "Controllers/Helpers/route_info.h"
#include "Models/Data/artnet/artnet_poll_reply_packet.h"
#include "Pages/Settings/midi_ble_pairing_sheet.h"
#include "Providers/core/state_container.h"
#include "Providers/network/discovered_nodes_provider.h"
#include "Providers/network/midi_engine.h"
#include "Providers/network/timecode_position.h"
#include "Providers/network/timecode_settings.h"
#include "Views/Decorations/kl_colors.h"

#include <QDateTime>
#include <algorithm>
#include <set>

#include "Pages/Settings/user_settings_parts.h"

namespace kl {

using namespace user_settings;
using namespace user_settings_parts;

// ---- timecode ----

int UserSettingsState::transportIndex() const {
    // Position 1 is MIDI and 0 is everything else, including a missing transport. chooseTransport
    // maps the positions back in the same way, so the two must change together.
    return _transport && _transport->state() == TimecodeTransport::midi ? 1 : 0;
}

QString UserSettingsState::timecodeSourceSelected() const {
    return _source ? _source->state() : QString();
}

// Builds the list anew on each call from the nodes known at that moment. The current selection is
// handed over along with the nodes, and sourceLabels, sourceIndex and chooseSource all go through
// here so that their positions agree.
std::vector<SourceCandidate> UserSettingsState::sourceItems() const {
    std::vector<std::pair<QString, QString>> known;
    // The cast gives null for a missing notifier or one of another type; the list is then made
    // from the selection alone.
    if (auto* nodes = qobject_cast<DiscoveredNodesNotifier*>(_nodes.get())) {
        for (const auto& [id, node] : nodes->state()->entries()) {
            // A node without an address can't be offered as a source. One without a poll reply
            // still can, with an empty name.
            if (!node.ipAddress) continue;
            const auto reply = node.primaryReply();
            known.emplace_back(node.ipAddress->toString(), reply ? reply->shortName() : QString());
        }
    }
    return timecodeSourceItems(known, timecodeSourceSelected());
}

QStringList UserSettingsState::sourceLabels() const {
    QStringList out;
    for (const auto& c : sourceItems())
        out << c.label;
    return out;
}

// The match is on the value, not on the label. A selection that isn't in the list shows as the
// first entry, so 0 doesn't prove that the first entry is the one in use.
int UserSettingsState::sourceIndex() const {
    const auto items = sourceItems();
    const QString selected = timecodeSourceSelected();
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].value == selected) return int(i);
    return 0;
}

void UserSettingsState::chooseTransport(int index) {
    if (!_transport || index < 0 || index > 1) return;
    _transport->setTransport(index == 1 ? TimecodeTransport::midi : TimecodeTransport::artnet);
}

void UserSettingsState::chooseSource(int index) {
    const auto items = sourceItems();
    // The position is checked against the list built just above. The comparison is made in int, so
    // a negative position can't turn into a huge unsigned one.
    if (!_source || index < 0 || index >= int(items.size())) return;
    _source->setSource(items[index].value);
}

QStringList UserSettingsState::mtcDeviceLabels() const {
    QStringList out;
    if (!_mtc) return out;
    for (const auto& d : _mtc->state().devices)
        out << d.name + QStringLiteral(" (") + d.type + ')';
    return out;
}

// Gives -1 both when nothing is connected and when the connected id is no longer among the
// devices, so the drop-down then shows its hint instead of a wrong device.
int UserSettingsState::mtcDeviceIndex() const {
    if (!_mtc || !_mtc->state().connectedId) return -1;
    const auto& devices = _mtc->state().devices;
    for (std::size_t i = 0; i < devices.size(); ++i)
        if (devices[i].id == *_mtc->state().connectedId) return int(i);
    return -1;
}

QString UserSettingsState::mtcDeviceHint() const {
    return !_mtc || _mtc->state().devices.empty() ? QStringLiteral("No devices")
                                                  : QStringLiteral("Select device");
}

// An error hides the name of the connected device. mtcDeviceLineError tests the same error, so the
// line's text and its error look stay in step only while the error comes first here.
QString UserSettingsState::mtcDeviceLine() const {
    if (!_mtc) return {};
    const auto& s = _mtc->state();
    if (s.error) return *s.error;
    if (s.connectedName) return QStringLiteral("Listening to ") + *s.connectedName;
    return {};
}

bool UserSettingsState::mtcDeviceLineError() const {
    return _mtc && _mtc->state().error.has_value();
}

void UserSettingsState::chooseMtcDevice(int index) {
    if (!_mtc) return;
    const auto& devices = _mtc->state().devices;
    // Unlike the other choosers, a position outside the list is acted on: it disconnects. With two
    // devices, -1 and 2 both end the connection, while 1 connects the second.
    if (index < 0 || index >= int(devices.size())) {
        _mtc->disconnect();
        return;
    }
    _mtc->connect(devices[index].id);
}

void UserSettingsState::rescanMtcDevices() {
    if (_mtc) _mtc->refreshDevices();
}

// Position 1, free run, stands for both a missing setting and a value not in the table. The 3 here
// and the 2 in chooseDropout are the table's size and last position, so a new behaviour needs both
// raised and an explanation at the same position.
int UserSettingsState::dropoutIndex() const {
    if (!_dropout) return 1;
    for (int i = 0; i < 3; ++i)
        if (kDropouts[i] == _dropout->state()) return i;
    return 1;
}

QString UserSettingsState::dropoutExplanation() const {
    // The lookup needs no check of its own, since dropoutIndex gives only 0, 1 or 2.
    return QLatin1String(kDropoutExplanations[dropoutIndex()]);
}

void UserSettingsState::chooseDropout(int index) {
    if (!_dropout || index < 0 || index > 2) return;
    _dropout->setBehavior(kDropouts[index]);
}

QString UserSettingsState::readoutTitle() const {
    if (!_position || !_position->everReceived()) return QStringLiteral("--:--:--:--");
    return _position->state().formatted();
}

// Joins rate, source and stream, leaving the source out when there is none. A rate of 25, source
// "Desk" and stream 0 give "25.00 fps · Desk · master"; stream 2 would end in "stream 2". Without
// a position, a default state supplies the values.
QString UserSettingsState::readoutDetail() const {
    const TimecodeState s = _position ? _position->state() : TimecodeState{};
    QString out = QString::number(s.fps, 'f', 2) + QStringLiteral(" fps");
    if (s.source) out += QStringLiteral("  \u00b7  ") + *s.source;
    out += s.stream != 0 ? QStringLiteral("  \u00b7  stream %1").arg(s.stream)
                         : QStringLiteral("  \u00b7  master");
    return out;
}

QString UserSettingsState::readoutStatus() const {
    if (!_position || !_position->everReceived()) return QStringLiteral("No signal");
    // Freshness is measured against the clock at the time of the call, so the answer can go from
    // locked to stale with no new timecode arriving. A view has to ask again to see that.
    return _position->state().isFresh(clock().now()) ? QStringLiteral("Locked")
                                                     : QStringLiteral("Stale");
}

// The colour is chosen by comparing the status text, so rewording a status in readoutStatus
// without changing it here would turn it grey.
QColor UserSettingsState::readoutColor() const {
    const QString s = readoutStatus();
    if (s == QLatin1String("Locked")) return QColor(0x4C, 0xAF, 0x50);
    if (s == QLatin1String("Stale")) return QColor(0xFF, 0x98, 0x00);
    return KLColors::lightGrey;
}

// ---- MIDI control ----

bool UserSettingsState::midiEnabled() const {
    return _midi && _midi->controlEnabled();
}

QVariantList UserSettingsState::midiDevices() const {
    QVariantList out;
    if (!_midi) return out;
    for (const auto& d : _midi->state().devices)
        out << QVariantMap{{QStringLiteral("id"), d.id},
                           {QStringLiteral("name"), d.name},
                           {QStringLiteral("typeLabel"), midiDeviceTypeLabel(d.type)},
                           {QStringLiteral("connected"), d.connected}};
    return out;
}

QString UserSettingsState::midiError() const {
    return _midi ? _midi->errorText() : QString();
}

int UserSettingsState::channelIndex() const {
    const int ch = _midi ? _midi->channelFilter() : 0;
    // The filter value serves directly as the position, so entry n of the channel list has to
    // carry the value n. Values outside 0 to 16 show as position 0; 17, for example, does.
    return ch >= 0 && ch <= 16 ? ch : 0;
}

// Looks the stored time up by value. A time that matches no choice falls back to position 2, which
// has to stay the 100 ms entry if the choices are reordered.
int UserSettingsState::minHoldIndex() const {
    const int ms = _midi ? _midi->minHoldMs() : 100;
    const auto& c = minHoldChoices();
    for (std::size_t i = 0; i < c.size(); ++i)
        if (c[i].value == ms) return int(i);
    return 2; // 100 ms
}

// Adds the channel only for messages that have one, and gives the time in the local zone. A
// description "CC 7" on channel 3 from "Pad" reads "CC 7  ch 3  from Pad  at 14:05:09".
QString UserSettingsState::lastMidiMessage() const {
    if (!_midi || !_midi->state().lastMessage) return QStringLiteral("Waiting for MIDI...");
    const auto& m = *_midi->state().lastMessage;
    QString out = m.description;
    if (m.channel) out += QStringLiteral("  ch %1").arg(*m.channel);
    out += QStringLiteral("  from ") + m.deviceName;
    out += QStringLiteral("  at ") + m.time.toLocalTime().toString(QStringLiteral("HH:mm:ss"));
    return out;
}

QStringList UserSettingsState::channelLabels() const {
    return labelsOf(channelChoices());
}

QStringList UserSettingsState::minHoldLabels() const {
    return labelsOf(minHoldChoices());
}

void UserSettingsState::setMidiEnabled(bool on) {
    if (_midi) _midi->setControlEnabled(on);
}

void UserSettingsState::rescanMidiDevices() {
    if (_midi) _midi->refreshDevices();
}

void UserSettingsState::setMidiDeviceConnected(const QString& id, bool on) {
    if (!_midi) return;
    if (on)
        _midi->connect(id);
    else
        _midi->disconnect(id);
}

void UserSettingsState::chooseChannel(int index) {
    const auto& c = channelChoices();
    // The engine gets the choice's value rather than its position, and a position outside the list
    // changes nothing.
    if (_midi && index >= 0 && index < int(c.size())) _midi->setChannelFilter(c[index].value);
}

void UserSettingsState::chooseMinHold(int index) {
    const auto& c = minHoldChoices();
    if (_midi && index >= 0 && index < int(c.size())) _midi->setMinHoldMs(c[index].value);
}

void UserSettingsState::openPairingSheet() {
    // The flag is tested first, so opening twice emits one signal. pairingSheetClosed does the
    // same for closing, and each signal therefore stands for a real change.
    if (_pairingOpen) return;
    _pairingOpen = true;
    emit pairingChanged();
}

void UserSettingsState::pairingSheetClosed() {
    if (!_pairingOpen) return;
    _pairingOpen = false;
    emit pairingChanged();
}

// The new state gets the MIDI engine and the two discovery calls, so it can pause node discovery
// and resume it. When the caller names no owner, this object takes that place, so the pairing
// state is not left without one.
QObject* UserSettingsState::makePairingState(QObject* owner) {
    return new MidiBlePairingState(_midi, _s.pauseNodeDiscovery, _s.resumeNodeDiscovery,
                                   owner ? owner : this);
}

} // namespace kl
