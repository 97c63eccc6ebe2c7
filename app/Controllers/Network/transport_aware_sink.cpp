#include "Controllers/Network/transport_aware_sink.h"

#include "Controllers/Network/ble_dmx_transport.h"
#include "Controllers/Network/engine_isolate_controller.h"

namespace kl {

void TransportAwareSink::setValue(int universe, int channel, int value) {
    if (_engine) _engine->setValue(universe, channel, value);
    if (_bleFlush && _bleUniverses.count(universe)) _bleFlush->markDirty(universe);
}

void TransportAwareSink::flush() {
    if (_engine) _engine->flush();
}

void TransportAwareSink::blackout(int universe) {
    if (_engine) _engine->blackout(universe);
    if (_bleFlush && _bleUniverses.count(universe)) _bleFlush->markDirty(universe);
}

void TransportAwareSink::blackoutAll() {
    if (_engine) _engine->blackoutAll();
    if (_bleFlush) _bleFlush->markAllDirty();
}

} // namespace kl
