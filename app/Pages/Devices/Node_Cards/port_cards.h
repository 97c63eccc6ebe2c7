#pragma once
// The port cards of the Protocols tab: the port's universe and protocol (confirmed by the
// node's ArtPollReply showing the new value), its merge mode, direction and output style
// (immediate commands), and its sACN priority (confirmed). Each is built with the node's MAC
// and a node-wide port number and shows nothing while the registry holds no such port.

#include "Pages/Devices/Node_Cards/node_card.h"

namespace kl {

// Shared by the port cards: where the port sits in the node's replies.
class PortCardState : public NodeCardState {
public:
    using NodeCardState::NodeCardState;

protected:
    std::optional<ArtnetNodeState::PortLocation> location() const;
    int universe() const; // the port's 15-bit Port-Address, -1 unknown
    bool outputsSacn() const;
    // "Port N — " or empty.
    QString labelPrefix(const QString& joiner = QStringLiteral(" — ")) const;
    QString labelOrThisPort() const;
    QByteArray address(int command) const; // an ArtAddress of the port's bind index
};

class PortUniverseCardState final : public PortCardState {
public:
    PortUniverseCardState(NodeCardServices s, Mac mac, int port, QObject* parent);

protected:
    void refresh() override;
    void onShown() override { setValueToCurrent(); }
    void onSave() override;
    void onSaveLongPress() override { setValueToCurrent(); }
    void onEdit() override { showNumberPad(); }
    void onFieldTapped(int) override { showNumberPad(); }
    void onNumberApplied(long long v) override;

private:
    void setValueToCurrent();
    void showNumberPad();
    QString word() const {
        return outputsSacn() ? QStringLiteral("sACN") : QStringLiteral("Artnet");
    }
};

class PortProtocolCardState final : public PortCardState {
public:
    PortProtocolCardState(NodeCardServices s, Mac mac, int port, QObject* parent);
    bool artnetSelected() const { return _artnet; }

protected:
    void refresh() override;
    void onShown() override { setValueToCurrent(); }
    void onChoose(int index) override { _artnet = index == 0; }
    void onSave() override;
    void onSaveLongPress() override { setValueToCurrent(); }

private:
    void setValueToCurrent();
    bool _artnet = true;
};

class DmxMergeCardState final : public PortCardState {
public:
    DmxMergeCardState(NodeCardServices s, Mac mac, int port, QObject* parent);

protected:
    void refresh() override;
    void onChoose(int index) override;
    void onTrigger(int index) override;

private:
    void cancelMerge();
};

class PortDirectionCardState final : public PortCardState {
public:
    PortDirectionCardState(NodeCardServices s, Mac mac, int port, QObject* parent);

protected:
    void refresh() override;
    void onChoose(int index) override;
};

class PortSendModeCardState final : public PortCardState {
public:
    PortSendModeCardState(NodeCardServices s, Mac mac, int port, QObject* parent);

protected:
    void refresh() override;
    void onChoose(int index) override;
};

class SacnPriorityCardState final : public PortCardState {
public:
    SacnPriorityCardState(NodeCardServices s, Mac mac, int port, QObject* parent);

protected:
    void refresh() override;
    void onShown() override { setValueToCurrent(); }
    void onSave() override;
    void onSaveLongPress() override { setValueToCurrent(); }
    void onEdit() override { showNumberPad(); }
    void onFieldTapped(int) override { showNumberPad(); }
    void onNumberApplied(long long v) override;

private:
    void setValueToCurrent();
    void showNumberPad();
};

} // namespace kl
