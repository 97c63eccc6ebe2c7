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
//
// In kelvora the plugin lives in a module of its own (kelvora-midi.so, midi_module.cpp),
// loaded on the first call (midi_loader.cpp): RtMidi brings ALSA, JACK and Berkeley DB,
// which a session that never uses MIDI should not load.

#include "kl_channels.h"

#include <functional>
#include <optional>

namespace kl::host {

inline const QString kMidiChannel = QStringLiteral("plugins.kelvora/midi");

// The plugin's handlers, for its method channel and its event channel.
struct MidiHandlers {
    engine::MethodCallHandler method;
    engine::StreamHandler events;
    quint16 loopbackPort = 0; // the loopback input's port, 0 when it is off or did not bind
};

// Makes the plugin (owned by the messenger, on its thread). With a loopback port (0: any free
// one) the loopback input is bound on 127.0.0.1.
MidiHandlers makeMidiPlugin(engine::BinaryMessenger* messenger,
                            std::optional<quint16> loopbackPort = std::nullopt);

// Installs the handlers on a messenger (a test's own); returns the loopback input's port.
quint16 installMidiPlugin(engine::BinaryMessenger* messenger,
                          std::optional<quint16> loopbackPort = std::nullopt);
// Whether this machine offers a MIDI system RtMidi can open.
bool midiSystemAvailable();

// kelvora's MIDI channels (midi_loader.cpp): the plugin is made from the module at modulePath,
// opened on a thread of its own at the first call, or at once with a loopback input, whose
// port (0 when it did not bind) is then given to onLoopback.
void installLazyMidiPlugin(engine::BinaryMessenger* messenger, std::optional<quint16> loopbackPort,
                           const QString& modulePath, std::function<void(quint16)> onLoopback = {});

// The module's one export: makeMidiPlugin. loopbackPort is -1 for none.
using MidiPluginFactory = void (*)(engine::BinaryMessenger* messenger, int loopbackPort,
                                   MidiHandlers* out);
inline constexpr const char* kMidiPluginFactory = "KLMakeMidiPlugin";

} // namespace kl::host
