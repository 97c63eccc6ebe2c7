#pragma once
// The host's MIDI plugin over RtMidi (ALSA sequencer on Linux).
//
// Method channel "plugins.kelvora/midi":
//   "listDevices" -> list of {id, name, kind, inputs, outputs, connected}
//   "connect" {id} / "disconnect" {id} -> nothing; an unknown id is an error
// Event channel "plugins.kelvora/midi/events":
//   {"event": "packet", "device": id, "name": name, "bytes": QByteArray, "timestamp": µs}
//   {"event": "setup"}  (a port appeared or vanished; checked every second while listened to)
// Without a MIDI system (no /dev/snd/seq) every call answers the error "not_available",
// unless the loopback input is on: KELVORA_LOOPBACK_MIDI_PORT names a UDP port on 127.0.0.1
// whose datagrams (raw MIDI bytes, one packet each) are the input of a device "Loopback MIDI",
// so a machine without a sequencer can still be played from scripts/send-midi.py.
// A device's id is its port name without the client and port numbers ALSA appends, so a
// remembered device is found again after a restart or a re-plug. Input arrives on RtMidi's
// thread and is handed to the messenger's thread before it is sent.

#include "kl_channels.h"

#include <optional>

namespace kl::host {

// Installs the handlers on a messenger (the plugin registrar's, or a test's own). With a
// loopback port (0: any free one) the loopback input is bound on 127.0.0.1; the port it got
// is returned (0 when it is off or could not be bound).
quint16 installMidiPlugin(engine::BinaryMessenger* messenger,
                          std::optional<quint16> loopbackPort = std::nullopt);
// Whether this machine offers a MIDI system RtMidi can open.
bool midiSystemAvailable();

} // namespace kl::host
