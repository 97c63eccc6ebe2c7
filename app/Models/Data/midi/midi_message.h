#pragma once
// MidiMessage: one decoded MIDI message as the MIDI device library hands it to the engine,
// and MidiStreamParser, which turns the raw bytes of one device into such messages.
//
// The parser keeps running status, collects system-exclusive messages, turns a note-on of
// velocity 0 into a note-off, and assembles RPN and NRPN sequences into messages of their
// own: controllers 98 to 101 never come out as control changes, and controllers 6 and 38
// come out as control changes only while no RPN or NRPN parameter is selected on their
// channel. One parser per device; not thread-safe (the owner's thread only).
//
//   MidiStreamParser p;
//   for (const MidiMessage& m : p.feed(bytes)) ...

#include <QByteArray>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace kl {

enum class MidiMessageKind {
    noteOff,
    noteOn,
    polyPressure,
    controlChange,
    programChange,
    channelPressure,
    pitchBend,
    rpn,
    nrpn,
    rpnNull,
    nrpnNull,
    sysex,
    quarterFrame,
    songPosition,
    songSelect,
    tuneRequest,
    clockStart,
    clockContinue,
    clockStop,
    clockTick,
    activeSensing,
    reset,
};

// The kind's own name ("noteOn", "clockTick", ...).
QString midiMessageKindName(MidiMessageKind kind);

struct MidiMessage {
    MidiMessageKind kind = MidiMessageKind::noteOn;
    int channel = 0; // 0..15 for channel messages, 0 otherwise
    int a = 0;       // note, controller, program, pressure, RPN/NRPN parameter
    int b = 0;       // velocity, controller value, poly pressure, RPN/NRPN value
    int bend = 0;    // pitch bend, -8192..8191
    QByteArray data; // system exclusive: the bytes from 0xF0 to 0xF7

    bool hasChannel() const;
    bool operator==(const MidiMessage&) const = default;
};

// The note name with its octave: note 0 is C-2, 60 is C3, 127 is G8.
QString midiNoteName(int note);

// The monitor's text of a message and its channel (1..16), or none for messages without one.
std::pair<QString, std::optional<int>> describeMidiMessage(const MidiMessage& message);

class MidiStreamParser {
public:
    // A system exclusive message longer than this is dropped rather than held: a device that
    // never ends one would otherwise fill the memory.
    static constexpr qsizetype kMaxSysex = 64 * 1024;

    std::vector<MidiMessage> feed(const QByteArray& bytes);
    // How many system exclusive messages were dropped as too long since the last call.
    int takeOversized() { return std::exchange(_oversized, 0); }

private:
    struct ParamState {
        int rpnMsb = 127, rpnLsb = 127, nrpnMsb = 127, nrpnLsb = 127;
        enum class Selected { none, rpn, nrpn } selected = Selected::none;
        int valueMsb = 0;
    };
    void channelMessage(std::vector<MidiMessage>& out);
    void controlChange(std::vector<MidiMessage>& out, int channel, int controller, int value);

    int _status = 0; // running status (0 = none)
    int _needed = 0;
    int _data[2] = {0, 0};
    int _have = 0;
    bool _inSysex = false;
    bool _sysexTooLong = false;
    int _oversized = 0;
    QByteArray _sysex;
    ParamState _params[16];
};

} // namespace kl
