#include "Controllers/Midi/midi_library.h"

#include "Controllers/Helpers/logs.h"

namespace kl {

void MidiLibrary::deliverPacket(const MidiPacket& packet) {
    if (_packet) _packet(packet);
    if (!_message) return;
    auto& parser = _parsers[packet.deviceId];
    const auto messages = parser.feed(packet.bytes);
    if (parser.takeOversized() > 0)
        Logs::warn.print(QStringLiteral("Dropped a MIDI system exclusive message of more than "
                                        "%1 bytes from \"%2\"")
                             .arg(MidiStreamParser::kMaxSysex)
                             .arg(packet.deviceName),
                         {.name = QStringLiteral("MidiEngine")});
    for (const MidiMessage& m : messages) {
        if (!_message) return; // the handler may unsubscribe
        _message(MidiMessageEvent{m, packet.deviceId, packet.deviceName});
    }
}

} // namespace kl
