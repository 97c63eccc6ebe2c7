/*
 * Turns a label into a colour, and a point or number into a value or text, with plain functions;
 * the state object adds only the remembered label and colour.
 */
#include "Views/Widgets/Timeline/dmx_slider.h"

#include "Models/Data/color_to_dmx.h"

#include <algorithm>
#include <cmath>

namespace kl {

QColor dmxSliderColor(const QString& label) {
    return matchColor(label);
}

QColor dmxSliderDarken(const QColor& color) {
    // The default grey's red, 203, becomes 153; 30 stops at 0.
    const auto part = [](double c) {
        return std::max(0, static_cast<int>(std::lround(c * 255)) - 50);
    };
    return QColor(part(color.redF()), part(color.greenF()), part(color.blueF()));
}

QString dmxSliderText(double value) {
    return QString::number(std::lround(std::clamp(value, 0.0, 255.0)));
}

// With length 200, y = 50 gives 191.25; a track without height gives 0.
double dmxSliderValueAt(double y, double length) {
    if (length <= 0 || !std::isfinite(y)) return 0;
    return std::clamp((1.0 - y / length) * 255.0, 0.0, 255.0);
}

void DMXSliderState::setLabel(const QString& label) {
    if (label == _label) return;
    _label = label;
    // The colour is chosen once; a later label keeps it.
    if (!_chosen) {
        _chosen = true;
        _color = dmxSliderColor(label);
    }
    emit changed();
}

} // namespace kl
