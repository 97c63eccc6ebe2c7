#pragma once
// What the parameter objects send through in the application: the RDM controller of the node
// that reaches the device, found by the node's MAC (the UDP entry of the registry first,
// else the Bluetooth one, else a UDP node id of that MAC). UI thread.
//
//   ControllerPidLink link(container);
//   co_await pidObject->send(&link);

#include "Models/Data/rdm/pid_classes/generic_pid_class.h"
#include "Providers/network/rdm_controller_provider.h"

#include <functional>
#include <memory>

namespace kl {

class ControllerPidLink : public RdmPidLink {
public:
    using ControllerFor = std::function<std::shared_ptr<RdmController>(const Mac&)>;
    explicit ControllerPidLink(ControllerFor controllerFor)
        : _controllerFor(std::move(controllerFor)) {}
    // Controllers of the container's registry.
    explicit ControllerPidLink(ProviderContainer& container);

    QFuture<std::optional<RDMPacket>> get(const Mac& mac, const RDMUid& uid, int pid,
                                          std::optional<QByteArray> pd) override;
    QFuture<std::optional<RDMPacket>> set(const Mac& mac, const RDMUid& uid, int pid, QByteArray pd,
                                          std::optional<QByteArray> readBack) override;
    // Through the request layer's slot filters (one or two echoed bytes).
    QFuture<std::optional<RDMPacket>> getEchoing(const Mac& mac, const RDMUid& uid, int pid,
                                                 std::optional<QByteArray> pd,
                                                 int echoBytes) override;

private:
    ControllerFor _controllerFor;
};

} // namespace kl
