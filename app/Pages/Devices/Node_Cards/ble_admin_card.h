#pragma once
// The "Admin Tools" card of the maker's current wireless families: reboot, factory reset and
// the switch between the node's network transport and Bluetooth, each asked first. A command
// goes over the transport the registry reaches the node by: a command byte on its Bluetooth
// link, or a text command in an ArtCommand to its address. The card says "sent" only when the
// command went out (the link took the write, or the engine took the packet for a node with an
// address); otherwise it says why nothing was sent. It does not claim the node acted.
//
// "Update" checks the family's firmware catalogue and runs the controller transfer over the
// node's transport, with the progress dialog of TransferCard.qml following the application's
// one transfer progress. The transfer is not started without a route to the node.

#include "Pages/Devices/Node_Cards/node_card.h"

#include <memory>

namespace kl {

class ZazezevuOtaController;

class ZazezevuBleAdminCardState final : public NodeCardState {
    Q_OBJECT
    Q_PROPERTY(bool progressShown READ progressShown NOTIFY progressChanged)
    Q_PROPERTY(QString progressTitle READ progressTitle NOTIFY progressChanged)
    Q_PROPERTY(QString progressText READ progressText NOTIFY progressChanged)
    Q_PROPERTY(QString progressAction READ progressAction CONSTANT)
    Q_PROPERTY(QString progressCancel READ progressCancel NOTIFY progressChanged)
public:
    ZazezevuBleAdminCardState(NodeCardServices s, Mac mac, QObject* parent);
    ~ZazezevuBleAdminCardState() override;

    bool progressShown() const { return _progressShown; }
    QString progressTitle() const;
    QString progressText() const;
    QString progressAction() const { return {}; }
    // "Cancel" while the transfer runs, "Close" once it ended.
    QString progressCancel() const;
    Q_INVOKABLE void cancelProgress();
    Q_INVOKABLE void finishProgress() {}
    bool updateOffered() const;

signals:
    void progressChanged();

protected:
    void refresh() override;
    void onChoose(int index) override;

private:
    enum class Op { reboot, reset, toBle, toNetwork, update };
    void checkUpdate();
    void startUpdate();
    QString deviceLabel() const;
    bool isBle() const;
    void run(Op op);
    void overLink(Op op, const QString& sentText);
    void overNetwork(const QString& command, const QString& description, const QString& sentText);
    std::vector<Op> _ops;
    FutureGuard _linkGuard;
    std::unique_ptr<ZazezevuOtaController> _controller;
    bool _progressShown = false;
    FutureGuard _otaGuard;
};

} // namespace kl
