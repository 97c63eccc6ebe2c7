#pragma once
// The node-wide cards of an Art-Net node: its name (confirmed by a reply that shows the new
// name), its failsafe mode and its indicator (immediate commands that the next reply shows),
// and its node report, decoded. Each is built with the node's MAC only.

#include "Pages/Devices/Node_Cards/node_card.h"

namespace kl {

class DeviceNameCardState final : public NodeCardState {
public:
    DeviceNameCardState(NodeCardServices s, Mac mac, QObject* parent);

protected:
    void refresh() override;
    void onShown() override;
    void onSave() override { submitName(_fields[0].text); }
    void onSaveLongPress() override { setValueToCurrent(); }
    void onFieldSubmitted(int) override { submitName(_fields[0].text); }

private:
    void setValueToCurrent();
    void submitName(const QString& text);
};

class FailsafeModeCardState final : public NodeCardState {
public:
    FailsafeModeCardState(NodeCardServices s, Mac mac, QObject* parent);

protected:
    void refresh() override;
    void onChoose(int index) override;
    void onTrigger(int index) override;
};

class IndicationCardState final : public NodeCardState {
public:
    IndicationCardState(NodeCardServices s, Mac mac, QObject* parent);

protected:
    void refresh() override;
    void onChoose(int index) override;
};

class NodeReportCardState final : public NodeCardState {
public:
    NodeReportCardState(NodeCardServices s, Mac mac, QObject* parent);

protected:
    void refresh() override;
};

// A node-wide ArtAddress carrying only a command (BindIndex 0, AcnPriority 255).
QByteArray nodeAddressCommand(int command);

} // namespace kl
