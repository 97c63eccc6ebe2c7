#pragma once
// DMXSlider: a plain vertical fader for one DMX value 0..255, coloured after the channel it
// controls, with the value written on its thumb (DMXSlider.qml). It holds no value: the owner
// passes `value` and receives each new one, with its fraction, through `changed`. The state
// below gives the view its colours and the thumb's text; the colour is chosen once, from the
// first label.
//
//   DMXSlider { value: level; label: "Cell 1 Red"; onChanged: (v) => owner.set(v) }
//
// UI thread only.

#include <QColor>
#include <QObject>
#include <QString>

namespace kl {

// The fader colour of a channel label: "blue", "red", "green", "white", "amber" in that order
// of precedence, else light grey.
QColor dmxSliderColor(const QString& label);
// Each of red, green and blue less 50, at least 0; opaque.
QColor dmxSliderDarken(const QColor& color);
// The thumb's text: the value to the nearest integer.
QString dmxSliderText(double value);
// The value at a point of the track: 0 at the bottom (y = length), 255 at the top.
double dmxSliderValueAt(double y, double length);

class DMXSliderState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString label READ label WRITE setLabel NOTIFY changed)
    Q_PROPERTY(QColor color READ color NOTIFY changed)
    Q_PROPERTY(QColor thumbColor READ thumbColor NOTIFY changed)
public:
    explicit DMXSliderState(QObject* parent = nullptr) : QObject(parent) {}
    QString label() const { return _label; }
    void setLabel(const QString& label);
    QColor color() const { return _color; }
    QColor thumbColor() const { return dmxSliderDarken(_color); }
    Q_INVOKABLE QString text(double value) const { return dmxSliderText(value); }
    Q_INVOKABLE double valueAt(double y, double length) const {
        return dmxSliderValueAt(y, length);
    }

signals:
    void changed();

private:
    QString _label;
    QColor _color = QColor(0xCB, 0xD3, 0xDA); // light grey until a label arrives
    bool _chosen = false;
};

} // namespace kl
