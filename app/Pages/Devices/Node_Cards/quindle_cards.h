#pragma once
// The third node family's cards: network mode, DMX route and CRMX pairing, each a key=value
// text command in an ArtCommand. The node answers none of them and reports none of these
// values, so the cards show no current value and wait for nothing; they say "sent" only when
// the command went out, and otherwise why it did not.

#include "Controllers/Helpers/clock.h"
#include "Pages/Devices/Node_Cards/node_card.h"

namespace kl {

class QuindleCardState : public NodeCardState {
public:
    using NodeCardState::NodeCardState;

protected:
    // The text command to the node; true when it went out.
    bool sendQuindleCommand(const QString& text, const QString& description);
};

class QuindleNetworkModeCardState final : public QuindleCardState {
public:
    static constexpr auto kLinkCloseDelay = std::chrono::milliseconds(750);
    QuindleNetworkModeCardState(NodeCardServices s, Mac mac, QObject* parent);

protected:
    void refresh() override;
    void onChoose(int index) override;

private:
    void sendMode(const QString& label, const QString& key);
    Timer _closeLink;
};

class QuindleOperatingModeCardState final : public QuindleCardState {
public:
    QuindleOperatingModeCardState(NodeCardServices s, Mac mac, QObject* parent);

protected:
    void refresh() override;
    void onChoose(int index) override;
};

class QuindleCrmxCardState final : public QuindleCardState {
public:
    QuindleCrmxCardState(NodeCardServices s, Mac mac, QObject* parent);

protected:
    void refresh() override;
    void onChoose(int index) override;
};

} // namespace kl
