// kelvora-midi.so: the MIDI plugin and RtMidi beneath it, loaded on the first MIDI call.
#include "midi_plugin.h"

extern "C" __attribute__((visibility("default"))) void
KLMakeMidiPlugin(kl::engine::BinaryMessenger* messenger, int loopbackPort,
                 kl::host::MidiHandlers* out) {
    *out = kl::host::makeMidiPlugin(
        messenger, loopbackPort < 0 ? std::nullopt : std::optional<quint16>(quint16(loopbackPort)));
}
