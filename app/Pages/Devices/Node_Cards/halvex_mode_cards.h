#pragma once
// The fourth family's working mode (with the options of the programme that runs) and, in DMX
// mode, its channel mode. Mode changes are confirmed by the node's own ArtCommand; option
// values go at the end of a slider drag, unconfirmed. The cards read the node's report once,
// when they start.

#include "Pages/Devices/Node_Cards/node_card.h"

#include <array>

namespace kl {

QByteArray halvexWorkingModeCommand(int mode);
QByteArray halvexOptionsCommand(int mode, const std::array<int, 4>& options);
QByteArray halvexChannelModeCommand(int index);

class HalvexWorkingModeCardState final : public NodeCardState {
    Q_OBJECT
public:
    HalvexWorkingModeCardState(NodeCardServices s, Mac mac, QObject* parent);
    int workingMode() const { return _mode; }
    const std::array<int, 4>& optionValues() const { return _values; }

signals:
    void workingModeChanged();

protected:
    void refresh() override;
    void onShown() override;
    void onChoose(int index) override;
    void onSliderMoved(int index, double position) override;
    void onSliderReleased(int) override { updateParameters(_values); }
    void onSliderReset(int index) override;

private:
    struct Option {
        QString name;
        int index;
        int min;
        int max;
    };
    std::vector<Option> optionsOf(int mode) const;
    void updateParameters(const std::array<int, 4>& values);
    int _mode = 4; // DMX until the node was read
    std::array<int, 4> _values{};
};

class HalvexChannelModeCardState final : public NodeCardState {
public:
    HalvexChannelModeCardState(NodeCardServices s, Mac mac, HalvexWorkingModeCardState* workingMode,
                               QObject* parent);

protected:
    void refresh() override;
    void onShown() override;
    void onChoose(int index) override;

private:
    HalvexWorkingModeCardState* _workingMode;
    int _index = 0;
};

} // namespace kl
