#pragma once
// FakeMidiLibrary: a MIDI device library whose devices are made in code. Answers at once
// (inside the call). Tests and benchmarks use it where the machine has no MIDI system, and
// to make connect failures and Bluetooth devices that no real port can give.
//
//   auto lib = std::make_shared<FakeMidiLibrary>();
//   lib->addDevice({.id = "pad", .name = "Pad", .kind = "serial", .inputPorts = 1});
//   lib->send("pad", QByteArray("\x90\x3c\x64", 3));  // only while connected

#include "Controllers/Midi/midi_library.h"

#include <deque>

namespace kl {

class FakeMidiLibrary : public MidiLibrary {
public:
    QString backendName() const override { return QStringLiteral("fake"); }
    void listDevices(DevicesDone done) override;
    void connect(const QString& id, Done done) override;
    void disconnect(const QString& id, Done done) override;

    // Devices appear and vanish with a setup change.
    void addDevice(MidiLibraryDevice d);
    void removeDevice(const QString& id);
    // Delivers the bytes as a packet of that device when it is connected; false otherwise.
    bool send(const QString& id, const QByteArray& bytes);
    // The next connect attempts of this device fail with these texts, in order.
    void failConnects(const QString& id, std::vector<QString> errors);
    void failListing(std::optional<QString> error) { _listError = std::move(error); }

    const std::vector<MidiLibraryDevice>& devices() const { return _devices; }
    int connectAttempts(const QString& id) const;
    int listCalls() const { return _listCalls; }

private:
    MidiLibraryDevice* find(const QString& id);
    std::vector<MidiLibraryDevice> _devices;
    std::map<QString, std::deque<QString>> _failures;
    std::map<QString, int> _attempts;
    std::optional<QString> _listError;
    int _listCalls = 0;
};

} // namespace kl
