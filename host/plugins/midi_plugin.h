#pragma once
// The host's MIDI plugin over RtMidi (ALSA sequencer on Linux).
//
// Method channel "plugins.kelvora/midi":
//   "listDevices" -> list of {id, name, kind, inputs, outputs, connected}
//   "connect" {id} / "disconnect" {id} -> nothing; an unknown id is an error
// Event channel "plugins.kelvora/midi/events":
//   {"event": "packet", "device": id, "name": name, "bytes": QByteArray, "timestamp": µs}
//   {"event": "setup"}  (a port appeared or vanished; checked every second while listened to)
// Without a MIDI system (no /dev/snd/seq) every call answers the error "not_available".
// A device's id is its port name without the client and port numbers ALSA appends, so a
// remembered device is found again after a restart or a re-plug. Input arrives on RtMidi's
// thread and is handed to the messenger's thread before it is sent.

#include "kl_channels.h"

namespace kl::host {

// Installs the handlers on a messenger (the plugin registrar's, or a test's own).
void installMidiPlugin(engine::BinaryMessenger* messenger);
// Whether this machine offers a MIDI system RtMidi can open.
bool midiSystemAvailable();

} // namespace kl::host
