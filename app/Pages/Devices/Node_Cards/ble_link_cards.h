#pragma once
// The Bluetooth link cards of the maker's wireless nodes: whether discovery connects to the
// node by itself, and writing Wi-Fi credentials into a node over its link. The password is
// written as typed and never logged; the card's texts promise no more protection than the
// link gives.

#include "Pages/Devices/Node_Cards/node_card.h"

namespace kl {

class BleAutoConnectCardState final : public NodeCardState {
public:
    BleAutoConnectCardState(NodeCardServices s, Mac mac, QObject* parent);

protected:
    void refresh() override;
    void onChoose(int index) override;
};

class BleNetworkCredentialsCardState final : public NodeCardState {
public:
    BleNetworkCredentialsCardState(NodeCardServices s, Mac mac, QObject* parent);

protected:
    void refresh() override;
    void onEdit() override { _isEditing = true; }
    void onFieldFocused(int index) override {
        if (index == 0) _isEditing = true;
    }
    void onTrigger(int) override { _fields[1].secret = !_fields[1].secret; }
    void onSave() override;
    void onSaveLongPress() override {
        _fields[0].text.clear();
        _fields[1].text.clear();
    }

private:
    FutureGuard _writeGuard;
};

} // namespace kl
