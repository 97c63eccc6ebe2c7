#pragma once
// The IP settings cards: DHCP on or off, the static address, the static mask, and all of them
// in one form with "Reset All". They show what the node last said in an ArtIpProgReply and
// nothing before it has said anything. A change is confirmed only by the node itself (from
// its address, or the address the change gives it) answering with the new setting; then the
// card asks the node for its settings at the address it answered from.

#include "Pages/Devices/Node_Cards/node_card.h"

namespace kl {

class IpSettingsCardState : public NodeCardState {
public:
    using NodeCardState::NodeCardState;

protected:
    const ArtnetIpProgReplyPacket* netConfig() const;
    // The settings query (an ArtIpProg with Command 0) to where the node answered from.
    void querySettings(const QHostAddress& at);
    ConfirmedRequest ipProgRequest(const QByteArray& packet) const;
};

class DhcpCardState final : public IpSettingsCardState {
public:
    DhcpCardState(NodeCardServices s, Mac mac, QObject* parent);

protected:
    void refresh() override;
    void onShown() override { setValueToCurrent(); }
    void onChoose(int index) override { _on = index == 0; }
    void onSave() override;
    void onSaveLongPress() override { setValueToCurrent(); }

private:
    void setValueToCurrent();
    bool _on = true;
};

// The static address card and the static mask card.
class StaticAddressCardState final : public IpSettingsCardState {
public:
    enum class What { ip, subnet };
    StaticAddressCardState(What what, NodeCardServices s, Mac mac, QObject* parent);

protected:
    void refresh() override;
    void onShown() override { setValueToCurrent(); }
    void onSave() override;
    void onSaveLongPress() override { setValueToCurrent(); }

private:
    void setValueToCurrent();
    What _what;
};

class CombinedNetworkCardState final : public IpSettingsCardState {
public:
    CombinedNetworkCardState(NodeCardServices s, Mac mac, QObject* parent);

protected:
    void refresh() override;
    void onChoose(int index) override { _on = index == 0; }
    void onSave() override;
    void onSaveLongPress() override { setValueToCurrent(); }
    void onTrigger(int index) override;

private:
    void setValueToCurrent();
    bool _on = true;
    bool _loaded = false;
};

} // namespace kl
