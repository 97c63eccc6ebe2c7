#include "Providers/network/node_command_provider.h"

#include "Controllers/Network/engine_isolate_controller.h"
#include "Providers/network/artnet_engine_provider.h"

namespace kl {

bool EngineCommandTransport::running() const {
    auto c = _controller.lock();
    return c && c->running();
}

void EngineCommandTransport::sendRawPacket(const QByteArray& bytes,
                                           const std::optional<QHostAddress>& ip) {
    if (auto c = _controller.lock()) c->sendRawPacket(bytes, ip);
}

void EngineCommandTransport::sendBurst(int count, const QByteArray& bytes,
                                       const std::optional<QHostAddress>& ip) {
    if (auto c = _controller.lock()) c->sendBurst(count, bytes, ip);
}

void EngineCommandTransport::holdUniverse(int universe, const QHostAddress& ip, bool hold) {
    if (auto c = _controller.lock()) c->holdUniverse(universe, ip, hold);
}

std::optional<QHostAddress> EngineCommandTransport::nodeAddress(const NodeId& node) const {
    auto c = _controller.lock();
    return c ? c->nodeAddress(node) : std::nullopt;
}

Provider<NodeCommandNotifier> nodeCommandProvider{
    "nodeCommandProvider", [](Ref& ref) {
        auto engine = ref.read(artnetEngineProvider);
        auto command = std::make_shared<NodeCommandNotifier>();
        command->setUdpTransport(std::make_shared<EngineCommandTransport>(engine->controller()));
        return command;
    }};

} // namespace kl
