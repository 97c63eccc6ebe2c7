#pragma once
// CircleColorPickerState: the HSL colour wheel's state: a hue ring with saturation and
// lightness sliders, a hex field and a palette (the wheel-only form shows the ring alone).
// It starts at a colour's hue, saturation and lightness and, right after, reports the
// saturation and then the lightness; every change the user makes (ring, sliders, hex text,
// palette) reports hue, saturation and lightness, then the saturation, then the lightness. A
// hue given from outside (`hueInput`) moves the thumb without a report.
//
//   CircleColorPicker { initialColor: "#1F8CF9"; onColorPicked: (h, s, l) => paint(h, s, l) }
//
// UI thread only.
#include <QColor>
#include <QObject>
#include <QVariantList>
#include <optional>

namespace kl {

class CircleColorPickerState : public QObject {
    Q_OBJECT
    Q_PROPERTY(double hue READ hue NOTIFY valueChanged)
    Q_PROPERTY(double saturation READ saturation NOTIFY valueChanged)
    Q_PROPERTY(double lightness READ lightness NOTIFY valueChanged)
    Q_PROPERTY(QColor color READ color NOTIFY valueChanged)
    // "#RRGGBB" of the current colour.
    Q_PROPERTY(QString hex READ hex NOTIFY valueChanged)
    Q_PROPERTY(QColor initialColor READ initialColor WRITE setInitialColor NOTIFY initialChanged)
    // Degrees from outside (MIDI): the thumb follows, nothing is reported. NaN: none.
    Q_PROPERTY(double hueInput READ hueInput WRITE setHueInput NOTIFY valueChanged)
    // The colours of the basic palette's swatches, in its order.
    Q_PROPERTY(QVariantList palette READ palette CONSTANT)
public:
    explicit CircleColorPickerState(QObject* parent = nullptr);

    double hue() const { return _h; }
    double saturation() const { return _s; }
    double lightness() const { return _l; }
    QColor color() const;
    QString hex() const;
    QColor initialColor() const { return _initial; }
    void setInitialColor(const QColor& c);
    double hueInput() const { return _hueInput; }
    void setHueInput(double degrees);
    QVariantList palette() const;

    // The hue (degrees, counter-clockwise from the right, as the ring draws it) of a point of a
    // ring `side` wide; none at its very centre.
    static std::optional<double> hueAt(double x, double y, double side);
    // "#1f8cf9", "1F8CF9" or "#abc"; none for anything else.
    static std::optional<QColor> parseHex(const QString& text);

    // The user's changes.
    Q_INVOKABLE bool pickAt(double x, double y, double side);
    Q_INVOKABLE void setHue(double degrees);
    Q_INVOKABLE void setSaturation(double v);
    Q_INVOKABLE void setLightness(double v);
    // False (and nothing changes) for text that is not a colour.
    Q_INVOKABLE bool setHex(const QString& text);
    Q_INVOKABLE void pickColor(const QColor& c);

signals:
    void valueChanged();
    void initialChanged();
    void colorPicked(double hue, double saturation, double lightness);
    void saturationPicked(double saturation);
    void lightnessPicked(double lightness);

private:
    void takeColor(const QColor& c);
    void report();

    QColor _initial = QColor(0x1F, 0x8C, 0xF9);
    double _h = 0, _s = 0, _l = 0;
    double _hueInput = qQNaN();
};

} // namespace kl
