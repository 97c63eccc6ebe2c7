#pragma once
// The "Admin Tools" card of the maker's current wireless families: reboot, factory reset and
// the switch between the node's network transport and Bluetooth, each asked first. A command
// goes over the transport the registry reaches the node by: a command byte on its Bluetooth
// link, or a text command in an ArtCommand to its address. The card says "sent" only when the
// command went out (the link took the write, or the engine took the packet for a node with an
// address); otherwise it says why nothing was sent. It does not claim the node acted.

#include "Pages/Devices/Node_Cards/node_card.h"

namespace kl {

class ZazezevuBleAdminCardState final : public NodeCardState {
public:
    ZazezevuBleAdminCardState(NodeCardServices s, Mac mac, QObject* parent);

protected:
    void refresh() override;
    void onChoose(int index) override;

private:
    enum class Op { reboot, reset, toBle, toNetwork };
    QString deviceLabel() const;
    bool isBle() const;
    void run(Op op);
    void overLink(Op op, const QString& sentText);
    void overNetwork(const QString& command, const QString& description, const QString& sentText);
    std::vector<Op> _ops;
    FutureGuard _linkGuard;
};

} // namespace kl
