#include "Pages/Show/Queue_Playback/circle_color_picker.h"

#include "Controllers/Helpers/qml_registry.h"
#include "Controllers/LiveControl/colour_wheel_maths.h"
#include "Models/Data/color_palette.h"

#include <QRegularExpression>
#include <QtQml>
#include <algorithm>
#include <cmath>

namespace kl {

CircleColorPickerState::CircleColorPickerState(QObject* parent) : QObject(parent) {
    takeColor(_initial);
}

QColor CircleColorPickerState::color() const {
    return QColor::fromHslF(float(_h / 360.0), float(_s), float(_l));
}

QString CircleColorPickerState::hex() const {
    return color().name(QColor::HexRgb).toUpper();
}

void CircleColorPickerState::takeColor(const QColor& c) {
    const QColor hsl = c.toHsl();
    // An achromatic colour has no hue of its own; the thumb keeps its place.
    if (hsl.hslHueF() >= 0) _h = wrapHue(hsl.hslHueF() * 360.0);
    _s = std::clamp(double(hsl.hslSaturationF()), 0.0, 1.0);
    _l = std::clamp(double(hsl.lightnessF()), 0.0, 1.0);
}

void CircleColorPickerState::setInitialColor(const QColor& c) {
    if (!c.isValid()) return;
    _initial = c;
    takeColor(c);
    emit initialChanged();
    emit valueChanged();
    emit saturationPicked(_s);
    emit lightnessPicked(_l);
}

void CircleColorPickerState::setHueInput(double degrees) {
    if (std::isnan(degrees)) return;
    _hueInput = wrapHue(degrees);
    _h = _hueInput;
    emit valueChanged();
}

QVariantList CircleColorPickerState::palette() const {
    QVariantList out;
    // The picker's palettes are the basic palette alone; its swatches in their order.
    for (const KLColorSwatch& swatch : ColorPalette::basicPalette().swatches)
        out.push_back(swatch.color());
    return out;
}

std::optional<double> CircleColorPickerState::hueAt(double x, double y, double side) {
    const double dx = x - side / 2, dy = side / 2 - y;
    if (std::abs(dx) < 1e-9 && std::abs(dy) < 1e-9) return std::nullopt;
    return wrapHue(std::atan2(dy, dx) * 180.0 / M_PI);
}

std::optional<QColor> CircleColorPickerState::parseHex(const QString& text) {
    static const QRegularExpression form(QStringLiteral("^#?([0-9a-fA-F]{3}|[0-9a-fA-F]{6})$"));
    const auto m = form.match(text.trimmed());
    if (!m.hasMatch()) return std::nullopt;
    return QColor(QLatin1Char('#') + m.captured(1));
}

void CircleColorPickerState::report() {
    emit valueChanged();
    emit colorPicked(_h, _s, _l);
    emit saturationPicked(_s);
    emit lightnessPicked(_l);
}

bool CircleColorPickerState::pickAt(double x, double y, double side) {
    const auto h = hueAt(x, y, side);
    if (!h) return false;
    setHue(*h);
    return true;
}

void CircleColorPickerState::setHue(double degrees) {
    _h = wrapHue(degrees);
    report();
}

void CircleColorPickerState::setSaturation(double v) {
    _s = std::clamp(v, 0.0, 1.0);
    report();
}

void CircleColorPickerState::setLightness(double v) {
    _l = std::clamp(v, 0.0, 1.0);
    report();
}

bool CircleColorPickerState::setHex(const QString& text) {
    const auto c = parseHex(text);
    if (!c) return false;
    pickColor(*c);
    return true;
}

void CircleColorPickerState::pickColor(const QColor& c) {
    if (!c.isValid()) return;
    takeColor(c);
    report();
}

static void registerCircleColorPicker() {
    qmlRegisterType<CircleColorPickerState>("Kelvora", 1, 0, "CircleColorPickerState");
}
KL_REGISTER_QML(registerCircleColorPicker)

} // namespace kl
