#pragma once
// The fourth family's working mode, the options of the programme that runs and, in DMX mode,
// its channel mode. Mode changes are confirmed by the node's own ArtCommand; option
// values go at the end of a slider drag, unconfirmed. The cards read the node's report once,
// when they start.

#include "Pages/Devices/Node_Cards/node_card.h"

#include <array>

namespace kl {

QByteArray halvexWorkingModeCommand(int mode);
QByteArray halvexOptionsCommand(int mode, const std::array<int, 4>& options);
QByteArray halvexChannelModeCommand(int index);

// The mode card: the working-mode buttons. It holds the working mode and the option values
// that the options card below it shows and edits, so both follow one choice.
class HalvexWorkingModeCardState final : public NodeCardState {
    Q_OBJECT
public:
    HalvexWorkingModeCardState(NodeCardServices s, Mac mac, QObject* parent);
    int workingMode() const { return _mode; }
    const std::array<int, 4>& optionValues() const { return _values; }
    void setOptionValue(int index, int value);

signals:
    void workingModeChanged();
    // The option values changed other than by the options card's own rows.
    void optionValuesReset();

protected:
    void refresh() override;
    void onShown() override;
    void onChoose(int index) override;

private:
    int _mode = 4; // DMX until the node was read
    std::array<int, 4> _values{};
};

// "Mode Options": the option rows of the running programme (working modes 0 to 3); hidden in
// DMX mode, where the channel-mode card takes its place.
class HalvexModeOptionsCardState final : public NodeCardState {
public:
    HalvexModeOptionsCardState(NodeCardServices s, Mac mac, HalvexWorkingModeCardState* workingMode,
                               QObject* parent);

protected:
    void refresh() override;
    void onSliderMoved(int index, double position) override;
    void onSliderReleased(int) override { updateParameters(); }
    void onSliderReset(int index) override;

private:
    struct Option {
        QString name;
        int index;
        int min;
        int max;
    };
    static std::vector<Option> optionsOf(int mode);
    int mode() const { return _workingMode ? _workingMode->workingMode() : 4; }
    void updateParameters();
    HalvexWorkingModeCardState* _workingMode;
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
