#pragma once
// MidiLibrary: what the MIDI engine needs of the platform's MIDI device library: list the
// devices, connect and disconnect one, and three streams (raw packets, decoded messages,
// setup changes), plus the Bluetooth LE MIDI operations. Two implementations:
//   ChannelMidiLibrary (the application's): the host's MIDI plugin over the message channels;
//   FakeMidiLibrary (tests and benchmarks, and machines without MIDI): devices made in code.
// Answers come back through callbacks on the UI thread, possibly before the call returns.
// The base class decodes each device's packets into messages (one parser per device), so
// every implementation delivers the same messages for the same bytes.

#include "Models/Data/midi/midi_message.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace kl {

struct MidiLibraryDevice {
    enum class State { disconnected, connecting, connected, disconnecting };
    QString id;   // stable across runs, so remembered ids find their device again
    QString name; // "-" when the system gives none
    QString kind; // "serial", "ble", "virtual", "ownVirtual", "network", "unknown"
    int inputPorts = 0;
    int outputPorts = 0;
    State state = State::disconnected;
    bool connected() const { return state == State::connected; }
};

struct MidiPacket {
    QByteArray bytes;
    std::int64_t timestamp = 0; // microseconds, the library's own base
    QString deviceId;
    QString deviceName;
};

struct MidiMessageEvent {
    MidiMessage message;
    QString deviceId;
    QString deviceName;
};

enum class BluetoothRadioState {
    unknown,
    resetting,
    unsupported,
    unauthorized,
    poweredOff,
    poweredOn
};

class MidiLibrary {
public:
    using Done = std::function<void(std::optional<QString> error)>;
    using DevicesDone =
        std::function<void(std::optional<std::vector<MidiLibraryDevice>>, std::optional<QString>)>;

    virtual ~MidiLibrary() = default;

    // Which backend this is, for logs and tests ("rtmidi over the host plugin", "fake").
    virtual QString backendName() const = 0;
    virtual void listDevices(DevicesDone done) = 0;
    virtual void connect(const QString& id, Done done) = 0;
    virtual void disconnect(const QString& id, Done done) = 0;

    // Bluetooth LE MIDI. The defaults say there is none.
    virtual std::optional<QString> configureBleTransport() {
        return QStringLiteral("no Bluetooth MIDI transport on this platform");
    }
    virtual void startBluetooth(Done done) { done(QStringLiteral("Bluetooth is not available")); }
    virtual BluetoothRadioState radioState() const { return BluetoothRadioState::unsupported; }
    virtual void startScanning(Done done) { done(QStringLiteral("Bluetooth is not available")); }
    virtual void stopScanning(Done done) { done(std::nullopt); }

    // The streams: one handler each (the engine's subscription); an empty one unsubscribes.
    void onPacket(std::function<void(const MidiPacket&)> h) { _packet = std::move(h); }
    void onMessage(std::function<void(const MidiMessageEvent&)> h) { _message = std::move(h); }
    void onSetupChanged(std::function<void()> h) { _setup = std::move(h); }
    void onRadioState(std::function<void(BluetoothRadioState)> h) { _radio = std::move(h); }

protected:
    // Implementations call these on the UI thread.
    void deliverPacket(const MidiPacket& packet);
    void deliverSetupChanged() {
        if (_setup) _setup();
    }
    void deliverRadioState(BluetoothRadioState s) {
        if (_radio) _radio(s);
    }
    void forgetParser(const QString& deviceId) { _parsers.erase(deviceId); }

private:
    std::function<void(const MidiPacket&)> _packet;
    std::function<void(const MidiMessageEvent&)> _message;
    std::function<void()> _setup;
    std::function<void(BluetoothRadioState)> _radio;
    std::map<QString, MidiStreamParser> _parsers;
};

} // namespace kl
