#pragma once
// The MIDI backend the engine tests run on. Where the machine has the ALSA sequencer, the
// real one: the host's RtMidi plugin on a messenger of the test's own, reached through
// ChannelMidiLibrary, with a virtual RtMidi output port as the device. Elsewhere the fake
// library with a device of the same name. Each test prints which one ran.

#include "Controllers/Midi/channel_midi_library.h"
#include "Controllers/Midi/fake_midi_library.h"
#include "kl_channels.h"
#include "midi_plugin.h"
#include "support/qt_wait.h"

#include <QCoreApplication>
#include <cstdio>
#include <memory>
#include <rtmidi/RtMidi.h>

namespace kltest {

class MidiTestBackend {
public:
    static inline const QString kDevice = QStringLiteral("Kelvora Test Keys");

    MidiTestBackend() : real(kl::host::midiSystemAvailable()) {
        if (real) {
            messenger = std::make_unique<kl::engine::BinaryMessenger>();
            kl::host::installMidiPlugin(messenger.get());
            out = std::make_unique<RtMidiOut>(RtMidi::UNSPECIFIED, "Kelvora Test");
            out->openVirtualPort(kDevice.toStdString());
        } else {
            fake = std::make_shared<kl::FakeMidiLibrary>();
            fake->addDevice({.id = kDevice,
                             .name = kDevice,
                             .kind = QStringLiteral("virtual"),
                             .inputPorts = 1});
        }
        std::printf("[ MIDI backend ] %s\n", real ? "RtMidi over ALSA, virtual ports"
                                                  : "fake (no ALSA sequencer on this machine)");
    }

    std::shared_ptr<kl::MidiLibrary> makeLibrary() {
        if (fake) return fake;
        auto lib = std::make_shared<kl::ChannelMidiLibrary>(messenger.get());
        library = lib;
        return lib;
    }

    // The device id as the library lists it.
    QString deviceId() const { return real ? QStringLiteral("Kelvora Test:") + kDevice : kDevice; }

    void send(const QByteArray& bytes) {
        if (fake) {
            fake->send(kDevice, bytes);
            return;
        }
        std::vector<unsigned char> m(bytes.begin(), bytes.end());
        out->sendMessage(&m);
    }

    const bool real;
    std::shared_ptr<kl::FakeMidiLibrary> fake;
    std::unique_ptr<kl::engine::BinaryMessenger> messenger;
    std::unique_ptr<RtMidiOut> out;
    std::weak_ptr<kl::ChannelMidiLibrary> library;
};

} // namespace kltest
