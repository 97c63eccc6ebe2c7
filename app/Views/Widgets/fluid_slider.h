#pragma once
// The fluid vertical slider (ModifiedFluidVerticalSlider.qml): its geometry, pointer rules and
// pop-out state. Like the DMX fader it holds no value: the owner passes `value` and stores
// what changeRequested reports.

#include <QObject>
#include <QString>

namespace kl {

class ModifiedFluidVerticalSliderState : public QObject {
    Q_OBJECT
    Q_PROPERTY(double value READ value WRITE setValue NOTIFY changed)
    Q_PROPERTY(double min READ min WRITE setMin NOTIFY changed)
    Q_PROPERTY(double max READ max WRITE setMax NOTIFY changed)
    Q_PROPERTY(bool isPercentage READ isPercentage WRITE setIsPercentage NOTIFY changed)
    Q_PROPERTY(double fallbackHeight READ fallbackHeight WRITE setFallbackHeight NOTIFY changed)
    // The height the slider's place offers (0 or less: unbounded).
    Q_PROPERTY(double availableHeight READ availableHeight WRITE setAvailableHeight NOTIFY changed)
    Q_PROPERTY(double sliderHeight READ sliderHeight NOTIFY changed)
    Q_PROPERTY(double thumbTop READ thumbTop NOTIFY changed)
    Q_PROPERTY(double thumbBottom READ thumbBottom NOTIFY changed)
    Q_PROPERTY(QString thumbText READ thumbText NOTIFY changed)
    // The pop-out controller's value 0..1 (the view runs it over 400 ms).
    Q_PROPERTY(double popOut READ popOut WRITE setPopOut NOTIFY changed)
    Q_PROPERTY(double thumbShift READ thumbShift NOTIFY changed)
    Q_PROPERTY(bool splashVisible READ splashVisible NOTIFY changed)
public:
    static constexpr double kWidth = 60.5;
    static constexpr double kInnerDisc = 45.375;
    static constexpr double kMargin = 8;
    static constexpr double kPopShift = 65;
    static constexpr double kTapOffset = 30;

    explicit ModifiedFluidVerticalSliderState(QObject* parent = nullptr) : QObject(parent) {}

    double value() const { return _value; }
    void setValue(double v);
    double min() const { return _min; }
    void setMin(double v);
    double max() const { return _max; }
    void setMax(double v);
    bool isPercentage() const { return _pct; }
    void setIsPercentage(bool p);
    double fallbackHeight() const { return _fallback; }
    void setFallbackHeight(double h);
    double availableHeight() const { return _available; }
    void setAvailableHeight(double h);

    double lerp(double x) const { return _min + x * (_max - _min); }
    double unlerp(double v) const { return _max > _min ? (v - _min) / (_max - _min) : 0; }
    static double clamp01(double x) { return x < 0 ? 0 : (x > 1 ? 1 : x); }

    // H: the available height, or the fallback height where the place is unbounded.
    double sliderHeight() const;
    // Insets of the thumb's box from the top and the bottom of the body.
    double thumbTop() const;
    double thumbBottom() const;
    QString thumbText() const;

    double popOut() const { return _popOut; }
    void setPopOut(double v);
    static double bounceOut(double t);
    double thumbShift() const { return -kPopShift * bounceOut(_popOut); }
    bool splashVisible() const { return _popOut >= 0.5; }

    // The drag position of a pointer at (x, y) from the top-left corner (not clamped).
    static double pointerFraction(double x, double y, double height);
    double dragPosition() const { return _drag; }

    Q_INVOKABLE void tapUp(double x, double y);
    Q_INVOKABLE void dragDown();
    Q_INVOKABLE void dragStart(double x, double y);
    Q_INVOKABLE void dragUpdate(double dy);
    Q_INVOKABLE void dragEnd();

signals:
    void changed();
    void changeRequested(double level);
    // The view runs the pop-out controller forwards (true) or backwards (false).
    void popOutRequested(bool out);

private:
    void handleChanged(double fraction);

    double _value = 0, _min = 0, _max = 255;
    bool _pct = false;
    double _fallback = 240;
    double _available = 0;
    double _popOut = 0;
    double _drag = 0;
};

} // namespace kl
