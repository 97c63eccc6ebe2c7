/*
 * Decodes a raw MIDI byte stream into messages and describes messages as text.
 * MidiStreamParser::feed is a state machine whose status, data bytes and SysEx buffer outlive the
 * call, so one parser must see one stream's bytes in order. Completed short messages go to
 * channelMessage, which passes controllers on to controlChange; that one keeps a parameter
 * selection per channel and may report a parameter message, a plain controller or nothing. The
 * text functions depend on their arguments alone.
 */
#include "Models/Data/midi/midi_message.h"

namespace kl {

// Has no default case, so a compiler can warn when a new kind lacks a name; the final return
// covers values outside the enum.
QString midiMessageKindName(MidiMessageKind kind) {
    switch (kind) {
    case MidiMessageKind::noteOff:
        return QStringLiteral("noteOff");
    case MidiMessageKind::noteOn:
        return QStringLiteral("noteOn");
    case MidiMessageKind::polyPressure:
        return QStringLiteral("polyPressure");
    case MidiMessageKind::controlChange:
        return QStringLiteral("controlChange");
    case MidiMessageKind::programChange:
        return QStringLiteral("programChange");
    case MidiMessageKind::channelPressure:
        return QStringLiteral("channelPressure");
    case MidiMessageKind::pitchBend:
        return QStringLiteral("pitchBend");
    case MidiMessageKind::rpn:
        return QStringLiteral("rpn");
    case MidiMessageKind::nrpn:
        return QStringLiteral("nrpn");
    case MidiMessageKind::rpnNull:
        return QStringLiteral("rpnNull");
    case MidiMessageKind::nrpnNull:
        return QStringLiteral("nrpnNull");
    case MidiMessageKind::sysex:
        return QStringLiteral("sysex");
    case MidiMessageKind::quarterFrame:
        return QStringLiteral("quarterFrame");
    case MidiMessageKind::songPosition:
        return QStringLiteral("songPosition");
    case MidiMessageKind::songSelect:
        return QStringLiteral("songSelect");
    case MidiMessageKind::tuneRequest:
        return QStringLiteral("tuneRequest");
    case MidiMessageKind::clockStart:
        return QStringLiteral("clockStart");
    case MidiMessageKind::clockContinue:
        return QStringLiteral("clockContinue");
    case MidiMessageKind::clockStop:
        return QStringLiteral("clockStop");
    case MidiMessageKind::clockTick:
        return QStringLiteral("clockTick");
    case MidiMessageKind::activeSensing:
        return QStringLiteral("activeSensing");
    case MidiMessageKind::reset:
        return QStringLiteral("reset");
    }
    return QStringLiteral("unknown");
}

// Tells whether the `channel` field means anything. A new channel kind must be listed here, or
// describeMidiMessage shows it without a channel.
bool MidiMessage::hasChannel() const {
    switch (kind) {
    case MidiMessageKind::noteOff:
    case MidiMessageKind::noteOn:
    case MidiMessageKind::polyPressure:
    case MidiMessageKind::controlChange:
    case MidiMessageKind::programChange:
    case MidiMessageKind::channelPressure:
    case MidiMessageKind::pitchBend:
    case MidiMessageKind::rpn:
    case MidiMessageKind::nrpn:
    case MidiMessageKind::rpnNull:
    case MidiMessageKind::nrpnNull:
        return true;
    default:
        return false;
    }
}

QString midiNoteName(int note) {
    static const char* names[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    // A negative note would give a negative index into the names, so it is treated as 0, "C-2".
    // Note 60 gives 60 % 12 = 0 and 60 / 12 - 2 = 3, "C3".
    const int n = note < 0 ? 0 : note;
    return QLatin1String(names[n % 12]) + QString::number(n / 12 - 2);
}

std::pair<QString, std::optional<int>> describeMidiMessage(const MidiMessage& m) {
    // Channels are shown as 1..16 but held as 0..15.
    const std::optional<int> ch =
        m.hasChannel() ? std::optional<int>(m.channel + 1) : std::optional<int>();
    switch (m.kind) {
    case MidiMessageKind::clockStart:
        return {QStringLiteral("Clock start"), ch};
    case MidiMessageKind::clockContinue:
        return {QStringLiteral("Clock cont"), ch};
    case MidiMessageKind::clockStop:
        return {QStringLiteral("Clock stop"), ch};
    case MidiMessageKind::clockTick:
        return {QStringLiteral("Clock beat"), ch};
    case MidiMessageKind::activeSensing:
        return {QStringLiteral("Active Sensing"), ch};
    case MidiMessageKind::channelPressure:
        return {QStringLiteral("Aftertouch %1").arg(m.a), ch};
    case MidiMessageKind::polyPressure:
        return {QStringLiteral("Poly Aftertouch %1 %2").arg(midiNoteName(m.a)).arg(m.b), ch};
    case MidiMessageKind::pitchBend: {
        // The range is lopsided, -8192..8191, so each side is divided by its own limit and both
        // ends read exactly -1.00 and 1.00.
        const double v = m.bend < 0 ? m.bend / 8192.0 : m.bend / 8191.0;
        return {QStringLiteral("Pitch Bend ") + QString::number(v, 'f', 2), ch};
    }
    case MidiMessageKind::rpnNull:
        return {QStringLiteral("RPN end"), ch};
    case MidiMessageKind::rpn:
        return {QStringLiteral("RPN %1 = %2").arg(m.a).arg(m.b), ch};
    case MidiMessageKind::nrpnNull:
        return {QStringLiteral("NRPN end"), ch};
    case MidiMessageKind::nrpn:
        return {QStringLiteral("NRPN %1 = %2").arg(m.a).arg(m.b), ch};
    case MidiMessageKind::sysex:
        return {QStringLiteral("SysEx"), ch};
    case MidiMessageKind::noteOff:
        return {QStringLiteral("Note Off %1 (%2)").arg(midiNoteName(m.a)).arg(m.a), ch};
    case MidiMessageKind::noteOn:
        return {QStringLiteral("Note On %1 (%2) vel %3").arg(midiNoteName(m.a)).arg(m.a).arg(m.b),
                ch};
    case MidiMessageKind::programChange:
        return {QStringLiteral("Program Change %1").arg(m.a + 1), ch};
    case MidiMessageKind::controlChange:
        return {QStringLiteral("CC %1 = %2").arg(m.a).arg(m.b), ch};
    // Reached by quarterFrame, songPosition, songSelect, tuneRequest and reset, none of which has
    // a channel.
    default:
        return {midiMessageKindName(m.kind), std::nullopt};
    }
}

// Returns the messages in the order they are completed. One split over two calls comes out of the
// call that brings its last byte, and a clock tick inside a SysEx comes out before that SysEx.
std::vector<MidiMessage> MidiStreamParser::feed(const QByteArray& bytes) {
    std::vector<MidiMessage> out;
    for (char c : bytes) {
        // char may be signed; without the cast 0x90 would be negative and fail every status test
        // below.
        const int b = static_cast<unsigned char>(c);
        if (b >= 0xF8) { // real-time: may stand anywhere, changes no state
            MidiMessage m;
            switch (b) {
            case 0xF8:
                m.kind = MidiMessageKind::clockTick;
                break;
            case 0xFA:
                m.kind = MidiMessageKind::clockStart;
                break;
            case 0xFB:
                m.kind = MidiMessageKind::clockContinue;
                break;
            case 0xFC:
                m.kind = MidiMessageKind::clockStop;
                break;
            case 0xFE:
                m.kind = MidiMessageKind::activeSensing;
                break;
            case 0xFF:
                m.kind = MidiMessageKind::reset;
                break;
            default:
                continue; // undefined real-time bytes: nothing to report
            }
            out.push_back(m);
            continue;
        }
        if (_inSysex) {
            if (b < 0x80) {
                if (_sysexTooLong) continue;
                // The size includes the leading 0xF0. At the limit the message is counted once and
                // its buffer dropped, and the flag makes the rest of its data bytes pass unread
                // until a status byte arrives.
                if (_sysex.size() >= kMaxSysex) {
                    _sysexTooLong = true;
                    ++_oversized;
                    _sysex = QByteArray();
                    continue;
                }
                _sysex.append(char(b));
                continue;
            }
            _inSysex = false;
            // Reads and clears the flag in one step, so the next SysEx starts fresh whichever
            // status byte ended this one.
            if (std::exchange(_sysexTooLong, false)) {
                if (b == 0xF7) continue; // the end of the dropped message
            } else if (b == 0xF7) {
                _sysex.append(char(b));
                MidiMessage m;
                m.kind = MidiMessageKind::sysex;
                // The data keeps its framing, from 0xF0 to 0xF7.
                m.data = _sysex;
                out.push_back(m);
                _sysex.clear();
                continue;
            }
            _sysex.clear(); // a status byte cut the message short: dropped, the byte goes on
        }
        if (b >= 0x80) {
            // A new status byte abandons a half-received message, so its data cannot mix with the
            // next one's.
            _have = 0;
            if (b == 0xF0) {
                _inSysex = true;
                // SysEx ends running status: data bytes after its end are skipped until a new
                // status byte.
                _status = 0;
                _sysex = QByteArray(1, char(0xF0));
            } else if (b >= 0xF0) {
                _status = b == 0xF6 ? 0 : b;
                // Data bytes to wait for: one after 0xF1 and 0xF3, two after 0xF2. 0xF6 has none
                // and is reported at once, because the code that completes a message runs on data
                // bytes.
                _needed = b == 0xF1 || b == 0xF3 ? 1 : b == 0xF2 ? 2 : 0;
                if (b == 0xF6) {
                    MidiMessage m;
                    m.kind = MidiMessageKind::tuneRequest;
                    out.push_back(m);
                } else if (_needed == 0) {
                    _status = 0; // undefined system common bytes
                }
            } else {
                _status = b;
                const int hi = b & 0xF0;
                // Program change and channel pressure carry one data byte, the other channel
                // messages two.
                _needed = hi == 0xC0 || hi == 0xD0 ? 1 : 2;
            }
            continue;
        }
        if (_status == 0) continue; // stray data byte
        _data[_have++] = b;
        if (_have < _needed) continue;
        // Only the count is reset. The status stays, so data may follow without repeating it
        // (running status): 90 3C 64 40 64 gives two note-ons, for notes 60 and 64.
        _have = 0;
        channelMessage(out);
        // Must come after channelMessage, which still reads _status.
        if (_status >= 0xF0) _status = 0; // system common has no running status
    }
    return out;
}

// Builds the message from _status and _data; feed calls it once _needed bytes are there.
void MidiStreamParser::channelMessage(std::vector<MidiMessage>& out) {
    MidiMessage m;
    if (_status >= 0xF0) {
        m.kind = _status == 0xF1   ? MidiMessageKind::quarterFrame
                 : _status == 0xF2 ? MidiMessageKind::songPosition
                                   : MidiMessageKind::songSelect;
        m.a = _data[0];
        // With one byte needed, _data[1] may still hold a byte of an earlier message, so 0 is
        // used. A song position stays split in two 7-bit halves, low half in a.
        m.b = _needed == 2 ? _data[1] : 0;
        out.push_back(m);
        return;
    }
    const int hi = _status & 0xF0;
    m.channel = _status & 0x0F;
    m.a = _data[0];
    m.b = _needed == 2 ? _data[1] : 0;
    switch (hi) {
    case 0x80:
        m.kind = MidiMessageKind::noteOff;
        break;
    case 0x90:
        // MIDI defines a note-on with velocity 0 as a note-off. Converting it here lets
        // describeTrigger see a release.
        m.kind = m.b == 0 ? MidiMessageKind::noteOff : MidiMessageKind::noteOn;
        break;
    case 0xA0:
        m.kind = MidiMessageKind::polyPressure;
        break;
    case 0xB0:
        // Returns without the push below, because controlChange does its own reporting.
        controlChange(out, m.channel, m.a, m.b);
        return;
    case 0xC0:
        m.kind = MidiMessageKind::programChange;
        break;
    case 0xD0:
        m.kind = MidiMessageKind::channelPressure;
        break;
    default:
        m.kind = MidiMessageKind::pitchBend;
        // The low 7 bits come first. Bytes 0 and 64 give 64 * 128 = 8192, which is bend 0, the
        // centre; the full range is -8192..8191.
        m.bend = (m.b << 7 | m.a) - 8192;
        m.a = m.b = 0;
        break;
    }
    out.push_back(m);
}

// Controllers 101/100 and 99/98 choose a registered or non-registered parameter, and 6/38 then set
// its value. The state is per channel, so interleaved channels do not disturb each other.
void MidiStreamParser::controlChange(std::vector<MidiMessage>& out, int channel, int controller,
                                     int value) {
    // A reference, so that the selection lasts until later messages.
    auto& p = _params[channel];
    using Sel = ParamState::Selected;
    MidiMessage m;
    m.channel = channel;
    // Runs after either half of a number arrives, so the halves may come in any order. 127 in both
    // is the null parameter: it ends the selection and is reported. Any other number is selected
    // without a message.
    auto select = [&](Sel which) {
        const bool isRpn = which == Sel::rpn;
        const int msb = isRpn ? p.rpnMsb : p.nrpnMsb;
        const int lsb = isRpn ? p.rpnLsb : p.nrpnLsb;
        if (msb == 127 && lsb == 127) {
            p.selected = Sel::none;
            m.kind = isRpn ? MidiMessageKind::rpnNull : MidiMessageKind::nrpnNull;
            out.push_back(m);
        } else {
            p.selected = which;
        }
    };
    switch (controller) {
    case 101:
        p.rpnMsb = value;
        select(Sel::rpn);
        return;
    case 100:
        p.rpnLsb = value;
        select(Sel::rpn);
        return;
    case 99:
        p.nrpnMsb = value;
        select(Sel::nrpn);
        return;
    case 98:
        p.nrpnLsb = value;
        select(Sel::nrpn);
        return;
    case 6:
    case 38:
        // Data entry belongs to the selected parameter; with none selected, 6 and 38 go on as
        // plain controllers.
        if (p.selected != Sel::none) {
            const bool isRpn = p.selected == Sel::rpn;
            m.kind = isRpn ? MidiMessageKind::rpn : MidiMessageKind::nrpn;
            // Two 7-bit halves make one number: 1 and 8 give 1 * 128 + 8 = 136.
            m.a = isRpn ? p.rpnMsb * 128 + p.rpnLsb : p.nrpnMsb * 128 + p.nrpnLsb;
            if (controller == 6) {
                // The high half is reported at once with a low half of 0, and remembered so that
                // controller 38 can refine it. Values 2 then 5 give two messages, 256 and 261.
                p.valueMsb = value;
                m.b = value * 128;
            } else {
                m.b = p.valueMsb * 128 + value;
            }
            out.push_back(m);
            return;
        }
        break;
    default:
        break;
    }
    // Reached by controllers that took no part in a parameter, with number and value unchanged.
    m.kind = MidiMessageKind::controlChange;
    m.a = controller;
    m.b = value;
    out.push_back(m);
}

} // namespace kl
