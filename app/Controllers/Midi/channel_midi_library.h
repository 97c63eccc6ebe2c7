#pragma once
// ChannelMidiLibrary: the MIDI device library of the running application, the host's MIDI
// plugin ("plugins.kelvora/midi", RtMidi) reached over the message channels. Listens to the
// plugin's events from construction until destruction. When the host has no MIDI system the
// plugin answers "not_available": the library says so once in the log, and every call fails
// with that text.

#include "Controllers/Midi/midi_library.h"

#include <QPointer>

namespace kl::engine {
class BinaryMessenger;
}

namespace kl {

class ChannelMidiLibrary : public MidiLibrary {
public:
    explicit ChannelMidiLibrary(engine::BinaryMessenger* messenger);
    ~ChannelMidiLibrary() override;

    QString backendName() const override { return QStringLiteral("rtmidi (host plugin)"); }
    void listDevices(DevicesDone done) override;
    void connect(const QString& id, Done done) override;
    void disconnect(const QString& id, Done done) override;

    static const QString kChannel;

private:
    void onEvent(const QVariant& event);
    void noteUnavailable(const QString& code, const QString& message);

    QPointer<engine::BinaryMessenger> _messenger;
    int _subscription = 0;
    bool _saidUnavailable = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

} // namespace kl
