#include "Controllers/Midi/midi_library.h"

namespace kl {

void MidiLibrary::deliverPacket(const MidiPacket& packet) {
    if (_packet) _packet(packet);
    if (!_message) return;
    for (const MidiMessage& m : _parsers[packet.deviceId].feed(packet.bytes)) {
        if (!_message) return; // the handler may unsubscribe
        _message(MidiMessageEvent{m, packet.deviceId, packet.deviceName});
    }
}

} // namespace kl
