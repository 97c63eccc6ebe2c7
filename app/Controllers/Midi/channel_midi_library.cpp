#include "Controllers/Midi/channel_midi_library.h"

#include "Controllers/Helpers/logs.h"
#include "kl_channels.h"

#include <QVariantMap>

namespace kl {

const QString ChannelMidiLibrary::kChannel = QStringLiteral("plugins.kelvora/midi");

ChannelMidiLibrary::ChannelMidiLibrary(engine::BinaryMessenger* messenger) : _messenger(messenger) {
    if (!_messenger) return;
    std::weak_ptr<bool> alive = _alive;
    _subscription = _messenger->listen(kChannel + QStringLiteral("/events"), {},
                                       {[this, alive](const QVariant& e) {
                                            if (alive.lock()) onEvent(e);
                                        },
                                        [this, alive](const QString& code, const QString& message) {
                                            if (alive.lock()) noteUnavailable(code, message);
                                        },
                                        {}});
}

ChannelMidiLibrary::~ChannelMidiLibrary() {
    *_alive = false;
    if (_messenger && _subscription) _messenger->cancel(_subscription);
}

void ChannelMidiLibrary::noteUnavailable(const QString& code, const QString& message) {
    if (code != QLatin1String("not_available") || _saidUnavailable) return;
    _saidUnavailable = true;
    Logs::warn.print(QStringLiteral("MIDI is not available: ") + message,
                     {.name = QStringLiteral("MidiEngine")});
}

void ChannelMidiLibrary::onEvent(const QVariant& event) {
    const QVariantMap m = event.toMap();
    const QString kind = m.value(QStringLiteral("event")).toString();
    if (kind == QLatin1String("packet")) {
        deliverPacket(MidiPacket{m.value(QStringLiteral("bytes")).toByteArray(),
                                 m.value(QStringLiteral("timestamp")).toLongLong(),
                                 m.value(QStringLiteral("device")).toString(),
                                 m.value(QStringLiteral("name")).toString()});
    } else if (kind == QLatin1String("setup")) {
        deliverSetupChanged();
    }
    // Other events are from a newer plugin; nothing here acts on them.
}

void ChannelMidiLibrary::listDevices(DevicesDone done) {
    if (!_messenger) return done(std::nullopt, QStringLiteral("no host messenger"));
    std::weak_ptr<bool> alive = _alive;
    _messenger->invokeMethod(
        kChannel, QStringLiteral("listDevices"), {},
        [this, alive, done](const engine::MethodResult& r) {
            if (!alive.lock()) return;
            if (!r.ok()) {
                noteUnavailable(r.code, r.message);
                return done(std::nullopt, r.message);
            }
            std::vector<MidiLibraryDevice> list;
            for (const QVariant& v : r.value.toList()) {
                const QVariantMap d = v.toMap();
                MidiLibraryDevice dev;
                dev.id = d.value(QStringLiteral("id")).toString();
                dev.name = d.value(QStringLiteral("name")).toString();
                dev.kind = d.value(QStringLiteral("kind"), QStringLiteral("unknown")).toString();
                dev.inputPorts = d.value(QStringLiteral("inputs")).toInt();
                dev.outputPorts = d.value(QStringLiteral("outputs")).toInt();
                dev.state = d.value(QStringLiteral("connected")).toBool()
                                ? MidiLibraryDevice::State::connected
                                : MidiLibraryDevice::State::disconnected;
                list.push_back(std::move(dev));
            }
            done(std::move(list), std::nullopt);
        });
}

void ChannelMidiLibrary::connect(const QString& id, Done done) {
    if (!_messenger) return done(QStringLiteral("no host messenger"));
    std::weak_ptr<bool> alive = _alive;
    _messenger->invokeMethod(kChannel, QStringLiteral("connect"),
                             QVariantMap{{QStringLiteral("id"), id}},
                             [this, alive, done](const engine::MethodResult& r) {
                                 if (!alive.lock()) return;
                                 if (r.ok()) return done(std::nullopt);
                                 noteUnavailable(r.code, r.message);
                                 done(r.message);
                             });
}

void ChannelMidiLibrary::disconnect(const QString& id, Done done) {
    if (!_messenger) return done(QStringLiteral("no host messenger"));
    std::weak_ptr<bool> alive = _alive;
    _messenger->invokeMethod(kChannel, QStringLiteral("disconnect"),
                             QVariantMap{{QStringLiteral("id"), id}},
                             [this, alive, id, done](const engine::MethodResult& r) {
                                 if (!alive.lock()) return;
                                 forgetParser(id);
                                 done(r.ok() ? std::nullopt : std::optional<QString>(r.message));
                             });
}

} // namespace kl
