#pragma once
// nodeCommandProvider: the application's NodeCommand (node_command.h), wired to the Art-Net
// engine's network worker for UDP nodes. The worker owns the only UDP socket, so a command
// goes out as a raw send of the worker (EngineIsolateController::sendRawPacket / sendBurst);
// a command addressed by node identity only goes to the address the node last answered from.
// The Bluetooth side is installed by the Bluetooth discovery when it exists; until then a
// command for a Bluetooth node answers NodeCommandResult::noTransport.
//
//   auto result = container.read(nodeCommandProvider)->sendPacket(bytes, {"Identify", ip, node});
//
// UI thread only.

#include "Providers/core/state_container.h"
#include "Providers/network/node_command.h"

namespace kl {

class EngineIsolateController;

// The UDP side of node commands over the engine controller. The controller lives for the
// engine's whole life (restarts replace only its worker), so holding it is enough.
class EngineCommandTransport final : public UdpCommandTransport {
public:
    explicit EngineCommandTransport(std::weak_ptr<EngineIsolateController> controller)
        : _controller(std::move(controller)) {}
    bool running() const override;
    void sendRawPacket(const QByteArray& bytes, const std::optional<QHostAddress>& ip) override;
    void sendBurst(int count, const QByteArray& bytes,
                   const std::optional<QHostAddress>& ip) override;
    std::optional<QHostAddress> nodeAddress(const NodeId& node) const override;
    void holdUniverse(int universe, const QHostAddress& ip, bool hold) override;

private:
    std::weak_ptr<EngineIsolateController> _controller;
};

extern Provider<NodeCommandNotifier> nodeCommandProvider;

} // namespace kl
