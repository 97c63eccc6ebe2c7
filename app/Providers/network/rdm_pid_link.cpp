#include "Providers/network/rdm_pid_link.h"

#include "Controllers/Network/requests/artnet_request_matcher.h"
#include "Providers/network/discovered_nodes_provider.h"

#include <QPointer>

namespace kl {

namespace {
QFuture<std::optional<RDMPacket>> nothing() {
    QPromise<std::optional<RDMPacket>> p;
    p.start();
    p.addResult(std::nullopt);
    p.finish();
    return p.future();
}
} // namespace

ControllerPidLink::ControllerPidLink(ProviderContainer& container) {
    QPointer<ProviderContainer> c(&container);
    _controllerFor = [c](const Mac& mac) -> std::shared_ptr<RdmController> {
        if (!c) return nullptr;
        const auto nodes = c->read(discoveredNodesProvider);
        NodeId id{mac, TransportType::udp};
        if (!nodes->node(id)) {
            const NodeId ble{mac, TransportType::zazezevuBle};
            if (nodes->node(ble)) id = ble;
        }
        return c->read(rdmControllerProvider(id));
    };
}

QFuture<std::optional<RDMPacket>> ControllerPidLink::get(const Mac& mac, const RDMUid& uid, int pid,
                                                         std::optional<QByteArray> pd) {
    auto c = _controllerFor ? _controllerFor(mac) : nullptr;
    if (!c) return nothing();
    return c->get(uid, pid, std::move(pd)).future();
}

QFuture<std::optional<RDMPacket>> ControllerPidLink::getEchoing(const Mac& mac, const RDMUid& uid,
                                                                int pid,
                                                                std::optional<QByteArray> pd,
                                                                int echoBytes) {
    if (echoBytes <= 0) return get(mac, uid, pid, std::move(pd));
    auto c = _controllerFor ? _controllerFor(mac) : nullptr;
    if (!c) return nothing();
    RdmReplyFilter filter = echoBytes == 1
                                ? RdmReplyFilter(&ArtnetRequestMatcher::verifySlotResponse8Bit)
                                : RdmReplyFilter(&ArtnetRequestMatcher::verifySlotResponse16Bit);
    return c->get(uid, pid, std::move(pd), 0, std::move(filter)).future();
}

QFuture<std::optional<RDMPacket>> ControllerPidLink::set(const Mac& mac, const RDMUid& uid, int pid,
                                                         QByteArray pd,
                                                         std::optional<QByteArray> readBack) {
    auto c = _controllerFor ? _controllerFor(mac) : nullptr;
    if (!c) return nothing();
    return c->setWithReadBack(uid, pid, std::move(pd), std::move(readBack)).future();
}

} // namespace kl
