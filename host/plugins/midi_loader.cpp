// The MIDI plugin's channels in kelvora. The plugin and RtMidi beneath it are in
// kelvora-midi.so beside the program (midi_plugin.h says why), opened on a thread of its own at
// the first call on either channel; calls that come while it opens wait for it, in order, and
// are answered by the plugin once it is made. When the module cannot be opened every call
// answers "not_available" with the reason. A loopback input (KELVORA_LOOPBACK_MIDI_PORT) is
// bound at the start, as before, so the module is opened then.

#include "../common/plugins.h"
#include "midi_plugin.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QPointer>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace kl::host {

namespace {

// The port of KELVORA_LOOPBACK_MIDI_PORT, when it names one.
std::optional<quint16> loopbackPortFromEnvironment() {
    bool ok = false;
    const int port = qEnvironmentVariableIntValue("KELVORA_LOOPBACK_MIDI_PORT", &ok);
    if (!ok || port < 1 || port > 65535) return std::nullopt;
    return quint16(port);
}

// Owned by the messenger and on its thread; the opening thread only posts back to it, and is
// joined before it goes.
class LazyMidi : public QObject {
public:
    LazyMidi(engine::BinaryMessenger* m, std::optional<quint16> loopbackPort, QString modulePath,
             std::function<void(quint16)> onLoopback)
        : QObject(m), _messenger(m), _loopbackPort(loopbackPort),
          _modulePath(std::move(modulePath)), _onLoopback(std::move(onLoopback)) {}
    ~LazyMidi() override {
        if (_opening.joinable()) _opening.join();
    }

    // Runs fn once the plugin is made or could not be: at once, or after what waits before it.
    void whenReady(std::function<void()> fn) {
        if (_state == State::Ready || _state == State::Failed) {
            fn();
            return;
        }
        _waiting.push_back(std::move(fn));
        if (_state == State::Closed) open();
    }

    void open() {
        if (_state != State::Closed) return;
        _state = State::Opening;
        _opening = std::thread([this, path = _modulePath] {
            // Stays loaded for the rest of the run: the plugin's handlers live in it.
            QLibrary library(path);
            library.setLoadHints(QLibrary::PreventUnloadHint);
            MidiPluginFactory factory = nullptr;
            QString error;
            if (library.load())
                factory = reinterpret_cast<MidiPluginFactory>(library.resolve(kMidiPluginFactory));
            if (!factory) error = library.errorString();
            QMetaObject::invokeMethod(
                this, [this, factory, error] { opened(factory, error); }, Qt::QueuedConnection);
        });
    }

    const MidiHandlers& handlers() const { return _handlers; }
    bool ready() const { return _state == State::Ready; }
    const QString& why() const { return _why; }

private:
    enum class State { Closed, Opening, Ready, Failed };

    void opened(MidiPluginFactory factory, const QString& error) {
        if (_opening.joinable()) _opening.join();
        if (factory) {
            factory(_messenger, _loopbackPort ? int(*_loopbackPort) : -1, &_handlers);
            _state = State::Ready;
        } else {
            _state = State::Failed;
            _why = QStringLiteral("MIDI is not available: %1").arg(error);
            qWarning("%s", qPrintable(_why));
        }
        if (_loopbackPort && _onLoopback) _onLoopback(_handlers.loopbackPort);
        // In the order they came; from now on a call runs at once.
        auto waiting = std::move(_waiting);
        _waiting.clear();
        for (auto& fn : waiting)
            fn();
    }

    engine::BinaryMessenger* _messenger;
    std::optional<quint16> _loopbackPort;
    QString _modulePath;
    std::function<void(quint16)> _onLoopback;
    State _state = State::Closed;
    std::thread _opening;
    MidiHandlers _handlers;
    QString _why;
    std::vector<std::function<void()>> _waiting;
};

} // namespace

void installLazyMidiPlugin(engine::BinaryMessenger* m, std::optional<quint16> loopbackPort,
                           const QString& modulePath, std::function<void(quint16)> onLoopback) {
    if (!m) return;
    QPointer<LazyMidi> lazy(new LazyMidi(m, loopbackPort, modulePath, std::move(onLoopback)));
    m->setMethodCallHandler(kMidiChannel, [lazy](const QString& method, const QVariant& args,
                                                 engine::MethodResultCallback reply) {
        if (!lazy) return;
        lazy->whenReady([lazy, method, args, reply = std::move(reply)]() mutable {
            if (!lazy) return;
            if (lazy->ready())
                lazy->handlers().method(method, args, std::move(reply));
            else
                reply(engine::MethodResult::error(QStringLiteral("not_available"), lazy->why()));
        });
    });
    m->setStreamHandler(kMidiChannel + QStringLiteral("/events"),
                        {[lazy](const QVariant& args, std::shared_ptr<engine::EventSink> sink) {
                             if (!lazy) return;
                             lazy->whenReady([lazy, args, sink = std::move(sink)]() mutable {
                                 if (!lazy) return;
                                 if (lazy->ready()) {
                                     lazy->handlers().events.onListen(args, std::move(sink));
                                 } else {
                                     sink->error(QStringLiteral("not_available"), lazy->why());
                                     sink->endOfStream();
                                 }
                             });
                         },
                         [lazy](const QVariant& args) {
                             if (!lazy) return;
                             lazy->whenReady([lazy, args] {
                                 if (lazy && lazy->ready() && lazy->handlers().events.onCancel)
                                     lazy->handlers().events.onCancel(args);
                             });
                         }});
    if (loopbackPort) lazy->open();
}

} // namespace kl::host

extern "C" void KLRegisterMidiPlugin(KLPluginRegistrarRef r) {
    const auto port = kl::host::loopbackPortFromEnvironment();
    kl::host::installLazyMidiPlugin(
        kl::engine::registrarMessenger(r), port,
        QCoreApplication::applicationDirPath() + QStringLiteral("/kelvora-midi.so"),
        [port](quint16 bound) {
            if (!bound)
                qWarning("MIDI: the loopback input could not bind 127.0.0.1:%u", unsigned(*port));
        });
}
