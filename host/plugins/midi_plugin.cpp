/*
 * Bridges MIDI inputs to a message channel. Calls enter through handle(), which routes them to the
 * UDP loopback input or to RtMidi. Packets from either source meet in emitPacket(), which sends
 * them to the current event sink: loopback data directly on the plugin's thread, RtMidi data
 * through a queued call from RtMidi's thread. While events are listened to, a timer compares port
 * lists, reopens inputs whose device came back and announces the change. The map of open inputs,
 * the sink and the loopback socket are shared by these paths and carry no lock, so they must be
 * touched on the plugin's thread alone.
 */
#include "midi_plugin.h"

#include <QByteArray>
#include <QHostAddress>
#include <QMetaObject>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QUdpSocket>
#include <QVariantMap>
#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <rtmidi/RtMidi.h>
#include <unistd.h>

namespace kl::host {

namespace {

const QString kLoopbackDevice = QStringLiteral("Loopback MIDI");
// A MIDI packet is a few bytes; anything longer than a sysex dump is not one.
constexpr qint64 kMaxLoopbackDatagram = 4096;

// ALSA appends " client:port" to every port name; the rest is stable across runs.
QString stableId(const std::string& portName) {
    // The pattern is anchored at the end, so "Synth MIDI 1 20:0" becomes "Synth MIDI 1" and digits
    // inside the name stay. Two identical units reduce to the same id and are treated as one
    // device.
    static const QRegularExpression tail(QStringLiteral("\\s+\\d+:\\d+$"));
    return QString::fromStdString(portName).remove(tail);
}

class MidiPlugin;

// One open input; RtMidi's callback gets it as its user data. The port closes first when it
// goes (the RtMidiIn is its last member).
struct OpenInput {
    // Not owned. The plugin owns this entry through its map, so the pointer holds for as long as
    // the entry exists.
    MidiPlugin* plugin = nullptr;
    QString id;
    std::string portName; // with the system's numbers: a replugged device gets new ones
    std::unique_ptr<RtMidiIn> in;
};

// A QObject child of the messenger, so it goes when the messenger goes. Being a QObject also gives
// RtMidi's thread a target to queue calls on.
class MidiPlugin : public QObject {
public:
    explicit MidiPlugin(engine::BinaryMessenger* m) : QObject(m) {
        // The interval is set here, but the timer first runs when listen() starts it.
        _poll.setInterval(1000);
        QObject::connect(&_poll, &QTimer::timeout, this, [this] { checkPorts(); });
    }

    // Only ever on 127.0.0.1: the loopback input takes nothing from the network.
    quint16 openLoopback(quint16 port) {
        _loopback = std::make_unique<QUdpSocket>(this);
        // Port 0 lets the system pick a free port, which is why localPort() is returned and not
        // the argument. On failure the socket is dropped again, because a non-null _loopback is
        // what the other methods take to mean that the loopback input is on.
        if (!_loopback->bind(QHostAddress::LocalHost, port)) {
            _loopback.reset();
            return 0;
        }
        QObject::connect(_loopback.get(), &QUdpSocket::readyRead, this, [this] { readLoopback(); });
        return _loopback->localPort();
    }

    void handle(const QString& method, const QVariant& args, engine::MethodResultCallback reply) {
        const QString id = args.toMap().value(QStringLiteral("id")).toString();
        // The loopback device is answered before any look at the MIDI system, so it works the same
        // with or without a sequencer. Connecting it just sets a flag: the socket is already bound
        // and being read.
        if (_loopback && id == kLoopbackDevice) {
            if (method == QLatin1String("connect"))
                _loopbackConnected = true;
            else if (method == QLatin1String("disconnect"))
                _loopbackConnected = false;
            else {
                reply(engine::MethodResult::notImplemented(method));
                return;
            }
            reply(engine::MethodResult::success());
            return;
        }
        // With no sequencer but a loopback input, the device list holds that one device, and
        // connecting to another id is an unknown device, not a missing MIDI system. From here on
        // RtMidi must not be reached, since its constructors need the sequencer.
        if (_loopback && !midiSystemAvailable()) {
            if (method == QLatin1String("listDevices"))
                reply(engine::MethodResult::success(QVariantList{loopbackDevice()}));
            else if (method == QLatin1String("connect"))
                reply(engine::MethodResult::error(QStringLiteral("no_device"),
                                                  QStringLiteral("No MIDI input named ") + id));
            else if (method == QLatin1String("disconnect"))
                reply(engine::MethodResult::success());
            else
                reply(engine::MethodResult::notImplemented(method));
            return;
        }
        if (!midiSystemAvailable()) {
            reply(engine::MethodResult::error(
                QStringLiteral("not_available"),
                QStringLiteral("MIDI is not available on this machine (no ALSA sequencer)")));
            return;
        }
        // RtMidi reports failures by throwing, both when a client is created and when a port is
        // opened. Each is turned into an error reply here, so that no exception leaves the
        // handler.
        try {
            if (method == QLatin1String("listDevices"))
                reply(engine::MethodResult::success(list()));
            else if (method == QLatin1String("connect"))
                reply(connectInput(id));
            else if (method == QLatin1String("disconnect")) {
                // Erasing the entry destroys its RtMidiIn, which closes the port. An id that isn't
                // open erases nothing and still gets a success.
                _open.erase(id);
                reply(engine::MethodResult::success());
            } else
                reply(engine::MethodResult::notImplemented(method));
        } catch (const RtMidiError& e) {
            reply(engine::MethodResult::error(QStringLiteral("midi_error"),
                                              QString::fromStdString(e.getMessage())));
        }
    }

    void listen(std::shared_ptr<engine::EventSink> sink) {
        _sink = std::move(sink);
        // The sink is kept even without a sequencer, since loopback packets need it too; polling
        // alone is skipped. The starting port list is taken now so that ports already present
        // don't count as a change at the first tick.
        if (midiSystemAvailable()) {
            try {
                _lastPorts = portNames();
            } catch (const RtMidiError&) {
                _lastPorts.clear(); // the next check reports what is there
            }
            _poll.start();
        }
    }
    void cancel() {
        // Open inputs stay open after this. Their packets are dropped in emitPacket() until
        // someone listens again.
        _sink.reset();
        _poll.stop();
    }

private:
    QVariantMap loopbackDevice() const {
        return {{QStringLiteral("id"), kLoopbackDevice},
                {QStringLiteral("name"), kLoopbackDevice},
                {QStringLiteral("kind"), QStringLiteral("virtual")},
                {QStringLiteral("inputs"), 1},
                {QStringLiteral("outputs"), 0},
                {QStringLiteral("connected"), _loopbackConnected}};
    }

    void readLoopback() {
        // One readyRead can stand for several datagrams, so the queue is drained to its end. Each
        // datagram must be read even if it is unwanted, or the loop would not advance.
        while (_loopback->hasPendingDatagrams()) {
            const qint64 size = _loopback->pendingDatagramSize();
            // The buffer is capped, whatever size was announced. For a 5000-byte datagram 4096
            // bytes are read and the rest is discarded by the socket; the size test below then
            // drops it whole, so no cut-off packet gets through.
            QByteArray bytes(qsizetype(std::clamp<qint64>(size, 0, kMaxLoopbackDatagram)), '\0');
            const qint64 n = _loopback->readDatagram(bytes.data(), bytes.size());
            // Read and dropped while no one has connected the device, as a cable into a
            // closed port would be.
            if (n <= 0 || size > kMaxLoopbackDatagram || !_loopbackConnected) continue;
            bytes.truncate(qsizetype(n));
            const qint64 ts = std::chrono::duration_cast<std::chrono::microseconds>(
                                  std::chrono::steady_clock::now().time_since_epoch())
                                  .count();
            emitPacket(bytes, ts, kLoopbackDevice);
        }
    }

    RtMidiIn& probeIn() {
        // Made at first use and kept, so that the check every second doesn't create a new
        // sequencer client each time. The probes are used to count and name ports and don't open
        // one. Creation may throw, so callers run inside a try block.
        if (!_probeIn) _probeIn = std::make_unique<RtMidiIn>(RtMidi::UNSPECIFIED, "Kelvora");
        return *_probeIn;
    }
    RtMidiOut& probeOut() {
        if (!_probeOut) _probeOut = std::make_unique<RtMidiOut>(RtMidi::UNSPECIFIED, "Kelvora");
        return *_probeOut;
    }

    // Every port as the system names it, numbers included, so that a device unplugged and
    // plugged in again between two checks still reads as a change.
    QStringList portNames() {
        // The prefixes keep an input and an output of the same name apart, as in "in:Synth 20:0"
        // and "out:Synth 20:0". checkPorts() relies on the "in:" form when it looks for its open
        // inputs.
        QStringList names;
        auto& in = probeIn();
        for (unsigned i = 0, n = in.getPortCount(); i < n; ++i)
            names << QStringLiteral("in:") + QString::fromStdString(in.getPortName(i));
        auto& out = probeOut();
        for (unsigned i = 0, n = out.getPortCount(); i < n; ++i)
            names << QStringLiteral("out:") + QString::fromStdString(out.getPortName(i));
        return names;
    }

    QVariantList list() {
        // One device per port name; inputs and outputs of the same name are one device.
        std::map<QString, QVariantMap> devices;
        auto& in = probeIn();
        for (unsigned i = 0, n = in.getPortCount(); i < n; ++i) {
            const QString id = stableId(in.getPortName(i));
            // The first port of an id creates the map entry, and a missing count reads as 0. Two
            // input ports named "Synth 20:0" and "Synth 24:0" therefore give one device "Synth"
            // with inputs 2.
            auto& d = devices[id];
            d[QStringLiteral("inputs")] = d.value(QStringLiteral("inputs")).toInt() + 1;
        }
        auto& out = probeOut();
        for (unsigned i = 0, n = out.getPortCount(); i < n; ++i) {
            const QString id = stableId(out.getPortName(i));
            auto& d = devices[id];
            d[QStringLiteral("outputs")] = d.value(QStringLiteral("outputs")).toInt() + 1;
        }
        QVariantList result;
        for (auto& [id, d] : devices) {
            d[QStringLiteral("id")] = id;
            d[QStringLiteral("name")] = id.isEmpty() ? QStringLiteral("-") : id;
            d[QStringLiteral("kind")] = QStringLiteral("serial");
            d[QStringLiteral("connected")] = _open.count(id) != 0;
            result << d;
        }
        if (_loopback) result << loopbackDevice();
        return result;
    }

    engine::MethodResult connectInput(const QString& id) {
        // An entry in _open means the port is open, so a repeated connect succeeds without a
        // second client that would deliver each packet twice.
        if (_open.count(id)) return engine::MethodResult::success();
        auto in = std::make_unique<RtMidiIn>(RtMidi::UNSPECIFIED, "Kelvora");
        for (unsigned i = 0, n = in->getPortCount(); i < n; ++i) {
            // The first port with this id wins when several share it.
            if (stableId(in->getPortName(i)) != id) continue;
            // RtMidi filters out these three kinds by default, so the call is needed to receive
            // them.
            in->ignoreTypes(false, false, false); // sysex (MTC full frames), timing, sensing
            auto entry = std::make_unique<OpenInput>();
            entry->plugin = this;
            entry->id = id;
            entry->portName = in->getPortName(i);
            // The callback is set before the port opens, so the first message already finds it.
            // The entry lives on the heap and its address stays the same when it moves into the
            // map. If openPort() throws, _open has not been changed.
            in->setCallback(&MidiPlugin::onInput, entry.get());
            in->openPort(i, "Kelvora In");
            entry->in = std::move(in);
            _open[id] = std::move(entry);
            return engine::MethodResult::success();
        }
        return engine::MethodResult::error(QStringLiteral("no_device"),
                                           QStringLiteral("No MIDI input named ") + id);
    }

    // RtMidi's thread: copy and hand over.
    static void onInput(double, std::vector<unsigned char>* message, void* user) {
        auto* entry = static_cast<OpenInput*>(user);
        MidiPlugin* plugin = entry->plugin;
        // The time is taken here, before queuing, so a busy event loop delays the packet but not
        // its timestamp. It counts microseconds on the steady clock, which is not the time of day.
        const qint64 ts = std::chrono::duration_cast<std::chrono::microseconds>(
                              std::chrono::steady_clock::now().time_since_epoch())
                              .count();
        // A deep copy, because the vector belongs to RtMidi and is valid just for this callback.
        // The id is copied as well, since the entry may be erased before the queued call runs.
        QByteArray bytes(reinterpret_cast<const char*>(message->data()),
                         qsizetype(message->size()));
        const QString id = entry->id;
        // The plugin is also the context object: Qt discards the queued call if the plugin is
        // destroyed first.
        QMetaObject::invokeMethod(
            plugin, [plugin, bytes, ts, id] { plugin->emitPacket(bytes, ts, id); },
            Qt::QueuedConnection);
    }

    void emitPacket(const QByteArray& bytes, qint64 ts, const QString& id) {
        if (!_sink) return;
        _sink->success(QVariantMap{{QStringLiteral("event"), QStringLiteral("packet")},
                                   {QStringLiteral("device"), id},
                                   {QStringLiteral("name"), id},
                                   {QStringLiteral("bytes"), bytes},
                                   {QStringLiteral("timestamp"), ts}});
    }

    void checkPorts() {
        QStringList now;
        try {
            now = portNames();
        } catch (const RtMidiError&) {
            return; // the sequencer is busy; the next tick tries again
        }
        // Order counts in this comparison, so a mere reordering of the ports is also treated as a
        // change.
        if (now == _lastPorts) return;
        _lastPorts = now;
        // An input whose port went away is closed, and opened afresh where its device is back
        // (under new numbers): the old handle listens to a port that no longer exists.
        QStringList back;
        for (auto it = _open.begin(); it != _open.end();) {
            // The full name is compared, numbers included. If "Synth 20:0" returns as "Synth
            // 24:0", this test fails and the entry is erased, but the id "Synth" is still present,
            // so it is noted for reopening. The erase has to come first, as connectInput() returns
            // early for an id that is still in the map.
            if (now.contains(QStringLiteral("in:") +
                             QString::fromStdString(it->second->portName))) {
                ++it;
                continue;
            }
            const bool present = std::any_of(now.begin(), now.end(), [&](const QString& p) {
                return p.startsWith(QLatin1String("in:")) &&
                       stableId(p.mid(3).toStdString()) == it->first;
            });
            if (present) back << it->first;
            it = _open.erase(it);
        }
        for (const QString& id : back) {
            try {
                connectInput(id);
            } catch (const RtMidiError&) {
                // Not ready yet: the application asks again after the setup event.
            }
        }
        // Sent after the reopening, so a device list requested in response already shows the right
        // connected state.
        if (_sink) _sink->success(QVariantMap{{QStringLiteral("event"), QStringLiteral("setup")}});
    }

    std::unique_ptr<RtMidiIn> _probeIn;
    std::unique_ptr<RtMidiOut> _probeOut;
    // Keyed by the stable id. Entries are held by pointer because RtMidi keeps their address as
    // callback data.
    std::map<QString, std::unique_ptr<OpenInput>> _open;
    std::shared_ptr<engine::EventSink> _sink;
    QStringList _lastPorts;
    QTimer _poll;
    std::unique_ptr<QUdpSocket> _loopback;
    bool _loopbackConnected = false;
};

} // namespace

bool midiSystemAvailable() {
    // Tests the device node for reading and writing without opening it. It is asked anew at each
    // call, so a sequencer that appears later is noticed.
    return ::access("/dev/snd/seq", R_OK | W_OK) == 0;
}

MidiHandlers makeMidiPlugin(engine::BinaryMessenger* m, std::optional<quint16> loopbackPort) {
    if (!m) return {};
    auto* plugin = new MidiPlugin(m);
    const quint16 bound = loopbackPort ? plugin->openLoopback(*loopbackPort) : 0;
    // The handlers may outlive the plugin, which belongs to the messenger. The guarded pointer
    // turns null when the plugin is deleted, and later calls then do nothing.
    QPointer<MidiPlugin> p(plugin);
    MidiHandlers h;
    h.method = [p](const QString& method, const QVariant& args,
                   engine::MethodResultCallback reply) {
        if (p) p->handle(method, args, std::move(reply));
    };
    h.events = {[p](const QVariant&, std::shared_ptr<engine::EventSink> sink) {
                    if (p) p->listen(std::move(sink));
                },
                [p](const QVariant&) {
                    if (p) p->cancel();
                }};
    h.loopbackPort = bound;
    return h;
}

quint16 installMidiPlugin(engine::BinaryMessenger* m, std::optional<quint16> loopbackPort) {
    if (!m) return 0;
    MidiHandlers h = makeMidiPlugin(m, loopbackPort);
    // Moving the two handlers out leaves the port number in h intact for the return below.
    m->setMethodCallHandler(kMidiChannel, std::move(h.method));
    m->setStreamHandler(kMidiChannel + QStringLiteral("/events"), std::move(h.events));
    return h.loopbackPort;
}

} // namespace kl::host
