#include "Controllers/Midi/fake_midi_library.h"

namespace kl {

void FakeMidiLibrary::listDevices(DevicesDone done) {
    ++_listCalls;
    if (_listError) return done(std::nullopt, _listError);
    done(_devices, std::nullopt);
}

void FakeMidiLibrary::connect(const QString& id, Done done) {
    ++_attempts[id];
    auto* d = find(id);
    if (!d) return done(QStringLiteral("no such device: ") + id);
    auto& f = _failures[id];
    if (!f.empty()) {
        const QString e = f.front();
        f.pop_front();
        return done(e);
    }
    d->state = MidiLibraryDevice::State::connected;
    done(std::nullopt);
}

void FakeMidiLibrary::disconnect(const QString& id, Done done) {
    if (auto* d = find(id)) d->state = MidiLibraryDevice::State::disconnected;
    forgetParser(id);
    done(std::nullopt);
}

void FakeMidiLibrary::addDevice(MidiLibraryDevice d) {
    _devices.push_back(std::move(d));
    deliverSetupChanged();
}

void FakeMidiLibrary::removeDevice(const QString& id) {
    std::erase_if(_devices, [&](const MidiLibraryDevice& d) { return d.id == id; });
    forgetParser(id);
    deliverSetupChanged();
}

bool FakeMidiLibrary::send(const QString& id, const QByteArray& bytes) {
    auto* d = find(id);
    if (!d || !d->connected()) return false;
    deliverPacket(MidiPacket{bytes, 0, d->id, d->name});
    return true;
}

void FakeMidiLibrary::failConnects(const QString& id, std::vector<QString> errors) {
    for (auto& e : errors)
        _failures[id].push_back(std::move(e));
}

int FakeMidiLibrary::connectAttempts(const QString& id) const {
    auto it = _attempts.find(id);
    return it == _attempts.end() ? 0 : it->second;
}

MidiLibraryDevice* FakeMidiLibrary::find(const QString& id) {
    for (auto& d : _devices)
        if (d.id == id) return &d;
    return nullptr;
}

} // namespace kl
