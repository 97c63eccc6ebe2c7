#include "Pages/Devices/Node_Cards/halvex_mode_cards.h"

#include "Models/Data/artnet/artnet_command_packet.h"

#include <algorithm>

namespace kl {

namespace {
QByteArray bytes(std::initializer_list<int> values) {
    QByteArray b;
    for (int v : values)
        b.append(char(v & 0xFF));
    return b;
}
QByteArray command(const QByteArray& data) {
    ArtnetCommandPacket p(int(data.size()));
    p.setData(QByteArrayView(data));
    return p.udpPacket();
}
const HalvexNodeInfo* halvexInfo(const std::optional<ArtnetNodeState>& n) {
    if (!n || !n->proprietaryInfo) return nullptr;
    return std::get_if<HalvexNodeInfo>(&*n->proprietaryInfo);
}
struct ModeButton {
    int value;
    const char* label;
    const char* tooltip;
};
// In the order of the buttons: DMX alone, then the programmes.
const ModeButton kModes[] = {{4, "DMX", "DMX"},
                             {0, "Color Cycles", "Auto"},
                             {1, "Built-in Presets", "Built-in Presets"},
                             {2, "Static Colors", "Static Colors"},
                             {3, "RGB", "RGB"}};
const char* const kColorNames[] = {
    "Red",  "Green", "Blue",      "White",       "Amber",      "Orange",     "Yellow",    "Purple",
    "Pink", "Cyan",  "Light Red", "Light Green", "Light Blue", "Warm White", "Cold White"};
const char* const kColorValues[] = {"#f44336", "#4caf50", "#2196f3", "#d3d3d3", "#ffc107",
                                    "#ff9800", "#ffeb3b", "#9c27b0", "#e91e63", "#00bcd4",
                                    "#ef9a9a", "#a5d6a7", "#90caf9", "#ffcc80", "#40c4ff"};
const char* const kChannelLabels[] = {"1", "2", "4", "5", "6", "9"};
const char* const kChannelTips[] = {"Virtual Color Wheel",
                                    "Color Presets and Speed",
                                    "RGBW",
                                    "Dimmer, Strobe, Color Wheel and Color Presets with Speed",
                                    "Dimmer, Strobe and RGBW",
                                    "All of the above!"};
} // namespace

QByteArray halvexWorkingModeCommand(int mode) {
    return command(bytes({17, 10, mode}));
}
QByteArray halvexOptionsCommand(int mode, const std::array<int, 4>& o) {
    return command(bytes({17, 14, mode, o[0], o[1], o[2], o[3]}));
}
QByteArray halvexChannelModeCommand(int index) {
    return command(bytes({17, 5, index}));
}

// ---- working mode ----

HalvexWorkingModeCardState::HalvexWorkingModeCardState(NodeCardServices s, Mac mac, QObject* parent)
    : NodeCardState(QStringLiteral("HalvexWorkingModeCard"), std::move(s), mac, -1, parent) {
    rebuild();
}

void HalvexWorkingModeCardState::onShown() {
    if (const auto* info = halvexInfo(node())) {
        _mode = info->workingMode;
        for (size_t i = 0; i < 4; ++i)
            _values[i] = info->workingModeParameters[i];
        emit workingModeChanged();
    }
}

void HalvexWorkingModeCardState::setOptionValue(int index, int value) {
    if (index >= 0 && index < 4) _values[size_t(index)] = value;
}

void HalvexWorkingModeCardState::refresh() {
    _shown = true;
    _title = QStringLiteral("Mode");
    _description = QStringLiteral("Set the working mode of your Halvex");
    _options.clear();
    for (const ModeButton& m : kModes)
        _options << option(QString::fromLatin1(m.label), m.value == _mode,
                           QString::fromLatin1(m.tooltip));
    _optionRows = {1, 2, 2}; // DMX alone, then the programmes two by two
}

void HalvexWorkingModeCardState::onChoose(int index) {
    const ModeButton& m = kModes[index];
    _mode = m.value;
    emit workingModeChanged();
    if (!node()) return;
    const QString label = QString::fromLatin1(m.label);
    ConfirmedRequest request =
        artCommandRequest(halvexWorkingModeCommand(m.value), QStringLiteral("Changing Mode"));
    request.successTitle = QStringLiteral("Success");
    request.successMessage = QStringLiteral("Working Mode ") + label + QStringLiteral(" Set!");
    request.failTitle = QStringLiteral("Failed to update mode.");
    request.failMessage = QStringLiteral("Please try again");
    request.onSuccess = [this](const ArtnetDatagram&) {
        // The node starts the new programme with every option off.
        _values = {0, 0, 0, 0};
        emit optionValuesReset();
        if (node()) sendImmediate(halvexOptionsCommand(_mode, _values), QStringLiteral("N/A"));
        rebuild();
    };
    confirmedSend(std::move(request));
}

// ---- mode options ----

HalvexModeOptionsCardState::HalvexModeOptionsCardState(NodeCardServices s, Mac mac,
                                                       HalvexWorkingModeCardState* workingMode,
                                                       QObject* parent)
    : NodeCardState(QStringLiteral("HalvexModeOptionsCard"), std::move(s), mac, -1, parent),
      _workingMode(workingMode) {
    if (_workingMode) {
        const auto follow = [this] {
            resetSliders(); // another mode, or values set by the mode card: new positions
            rebuild();
        };
        connect(_workingMode, &HalvexWorkingModeCardState::workingModeChanged, this, follow);
        connect(_workingMode, &HalvexWorkingModeCardState::optionValuesReset, this, follow);
    }
    rebuild();
}

std::vector<HalvexModeOptionsCardState::Option> HalvexModeOptionsCardState::optionsOf(int mode) {
    switch (mode) {
    case 0:
        return {{"Speed", 0, 0, 10}, {"Strobe", 1, 0, 10}};
    case 1:
        return {{"Program", 0, 1, 15}, {"Speed", 1, 0, 10}, {"Strobe", 2, 0, 10}};
    case 2:
        return {{"Color", 0, 1, 15}, {"Strobe", 1, 0, 10}};
    case 3:
        return {{"Red", 0, 0, 10}, {"Green", 1, 0, 10}, {"Blue", 2, 0, 10}, {"White", 3, 0, 10}};
    default:
        return {};
    }
}

void HalvexModeOptionsCardState::refresh() {
    const int m = mode();
    _shown = m >= 0 && m <= 3; // in DMX mode the channel-mode card stands here
    _title = QStringLiteral("Mode Options");
    _description = QStringLiteral(
        "Depending on your working mode, the additional functions will show up here.");
    _sliders.clear();
    _sliderLabels.clear();
    _sliderColors.clear();
    _sliderResetActive.clear();
    if (!_workingMode) return;
    const auto& values = _workingMode->optionValues();
    for (const Option& o : optionsOf(m)) {
        const int stored = values[size_t(o.index)];
        const int shown = std::clamp(stored, o.min, o.max);
        _sliders << QVariantMap{
            {"label", o.name}, {"min", o.min}, {"max", o.max}, {"steps", o.max}, {"value", shown}};
        const bool color = o.name == QLatin1String("Color");
        _sliderLabels << (color ? QString::fromLatin1(kColorNames[shown - 1])
                                : QString::number(stored));
        QString c;
        if (color)
            c = QString::fromLatin1(kColorValues[shown - 1]);
        else if (o.name == QLatin1String("Red"))
            c = QStringLiteral("#f44336");
        else if (o.name == QLatin1String("Green"))
            c = QStringLiteral("#4caf50");
        else if (o.name == QLatin1String("Blue"))
            c = QStringLiteral("#2196f3");
        else if (o.name == QLatin1String("White"))
            c = QStringLiteral("#d3d3d3");
        _sliderColors << c;
        _sliderResetActive << (shown > o.min);
    }
}

void HalvexModeOptionsCardState::onSliderMoved(int index, double position) {
    const auto opts = optionsOf(mode());
    if (!_workingMode || size_t(index) >= opts.size()) return;
    _workingMode->setOptionValue(opts[size_t(index)].index, int(position)); // toward zero
}

void HalvexModeOptionsCardState::onSliderReset(int index) {
    const auto opts = optionsOf(mode());
    if (!_workingMode || size_t(index) >= opts.size()) return;
    _workingMode->setOptionValue(opts[size_t(index)].index, opts[size_t(index)].min);
    updateParameters();
}

void HalvexModeOptionsCardState::updateParameters() {
    if (!_workingMode || !node()) return;
    sendImmediate(halvexOptionsCommand(mode(), _workingMode->optionValues()),
                  QStringLiteral("N/A"));
}

// ---- channel mode ----

HalvexChannelModeCardState::HalvexChannelModeCardState(NodeCardServices s, Mac mac,
                                                       HalvexWorkingModeCardState* workingMode,
                                                       QObject* parent)
    : NodeCardState(QStringLiteral("HalvexChannelModeCard"), std::move(s), mac, -1, parent),
      _workingMode(workingMode) {
    if (_workingMode)
        connect(_workingMode, &HalvexWorkingModeCardState::workingModeChanged, this,
                &NodeCardState::rebuild);
    rebuild();
}

void HalvexChannelModeCardState::onShown() {
    if (const auto* info = halvexInfo(node())) _index = info->channelMode;
}

void HalvexChannelModeCardState::refresh() {
    const int mode = _workingMode ? _workingMode->workingMode() : 4;
    _shown = mode < 0 || mode > 3; // stands in for the options in DMX mode
    _title = QStringLiteral("DMX Channel Mode");
    _description = QStringLiteral("Set the channel mode of your Halvex");
    _options.clear();
    for (int i = 0; i < 6; ++i)
        _options << option(QString::fromLatin1(kChannelLabels[i]), i == _index,
                           QString::fromLatin1(kChannelTips[i]));
    _optionRows = {6};
}

void HalvexChannelModeCardState::onChoose(int index) {
    _index = index;
    if (!node()) return;
    ConfirmedRequest request =
        artCommandRequest(halvexChannelModeCommand(index), QStringLiteral("Changing Channel Mode"));
    request.successTitle = QStringLiteral("Success!");
    request.successMessage =
        QStringLiteral("Channel Mode set to ") + QString::fromLatin1(kChannelLabels[index]);
    request.failTitle = QStringLiteral("Failed to update channel mode.");
    request.failMessage = QStringLiteral("Please try again.");
    confirmedSend(std::move(request));
}

} // namespace kl
