#pragma once
// The vertical DMX fader (EffectsPanelDMXSlider.qml) and its state holder. The fader holds no
// value of its own: the owner passes `value` (a DMX level 0..255, a real), receives each new
// level through changeRequested / onChanged and passes it back in. Display as percentage is
// a flag of the owner (the preference "percentage-option-prefs").
//
//   EffectsPanelDMXSlider { value: level; name: "Red"; isActive: true
//                           onChanged: (l) => owner.setLevel(l) }

#include "Views/Widgets/number_pad.h"

#include <QColor>
#include <QObject>
#include <QVariantList>
#include <functional>
#include <optional>

namespace kl {

// One (level, colour) pair of a channel edited on several fixtures.
struct ChannelMultiValueColor {
    double level = 0;
    QColor color;
};

// The colour of a channel by its name: "blue", "red", "green", "white", "amber" decide in this
// order, otherwise blue.
QColor matchNeonColor(const QString& channelName);

class EffectsPanelDMXSliderState : public QObject {
    Q_OBJECT
    Q_PROPERTY(double value READ value WRITE setValue NOTIFY stateChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY stateChanged)
    // The fader colour, or none (undefined) to pick it from the name.
    Q_PROPERTY(QVariant color READ colorVariant WRITE setColorVariant NOTIFY stateChanged)
    Q_PROPERTY(bool isActive READ isActive WRITE setIsActive NOTIFY stateChanged)
    Q_PROPERTY(bool isPercentage READ isPercentage WRITE setIsPercentage NOTIFY stateChanged)
    Q_PROPERTY(bool hasToggle READ hasToggle WRITE setHasToggle NOTIFY stateChanged)
    Q_PROPERTY(bool hideToggle READ hideToggle WRITE setHideToggle NOTIFY stateChanged)
    // [{level, color}], largest level first; empty for none.
    Q_PROPERTY(QVariantList multiValues READ multiValuesVariant WRITE setMultiValuesVariant NOTIFY
                   stateChanged)
    // The channel's segments as [{name, start, end}], handed to the number pad.
    Q_PROPERTY(
        QVariantList segments READ segmentsVariant WRITE setSegmentsVariant NOTIFY stateChanged)
    Q_PROPERTY(QColor faderColor READ faderColor NOTIFY stateChanged)
    Q_PROPERTY(QColor thumbColor READ thumbColor NOTIFY stateChanged)
    Q_PROPERTY(QColor activeTrackColor READ activeTrackColor NOTIFY stateChanged)
    Q_PROPERTY(QString displayText READ displayText NOTIFY stateChanged)
    Q_PROPERTY(int valueFontSize READ valueFontSize NOTIFY stateChanged)
    Q_PROPERTY(QColor valueTextColor READ valueTextColor NOTIFY stateChanged)
    Q_PROPERTY(bool upEnabled READ upEnabled NOTIFY stateChanged)
    Q_PROPERTY(bool downEnabled READ downEnabled NOTIFY stateChanged)
    Q_PROPERTY(bool showsToggle READ showsToggle NOTIFY stateChanged)
    Q_PROPERTY(bool showsLabel READ showsLabel NOTIFY stateChanged)
    Q_PROPERTY(double trackLength READ trackLength NOTIFY stateChanged)
    Q_PROPERTY(double multiBarLength READ multiBarLength NOTIFY stateChanged)

public:
    explicit EffectsPanelDMXSliderState(QObject* parent = nullptr);

    std::function<void(double)> onChanged;
    std::function<void(bool)> onToggle;

    double value() const { return _value; }
    void setValue(double v);
    QString name() const { return _name; }
    void setName(const QString& n);
    QColor color() const { return _color.value_or(QColor()); }
    void setColor(const QColor& c);
    QVariant colorVariant() const { return _color ? QVariant(*_color) : QVariant(); }
    void setColorVariant(const QVariant& v);
    bool isActive() const { return _isActive; }
    void setIsActive(bool a);
    bool isPercentage() const { return _isPercentage; }
    void setIsPercentage(bool p);
    bool hasToggle() const { return _hasToggle || bool(onToggle); }
    void setHasToggle(bool t);
    bool hideToggle() const { return _hideToggle; }
    void setHideToggle(bool h);
    const std::vector<ChannelMultiValueColor>& multiValues() const { return _multi; }
    void setMultiValues(std::vector<ChannelMultiValueColor> m);
    QVariantList multiValuesVariant() const;
    void setMultiValuesVariant(const QVariantList& l);
    std::optional<std::vector<NumberPadSegment>> segments() const { return _segments; }
    void setSegments(std::optional<std::vector<NumberPadSegment>> s);
    QVariantList segmentsVariant() const;
    void setSegmentsVariant(const QVariantList& l);

    // The fader colour is chosen once, when the fader is first shown: `color`, else the
    // colour matched from `name`. Until then it is blue.
    Q_INVOKABLE void firstShown();
    QColor faderColor() const { return _faderColor; }
    // Each component of the colour minus 200, floored at 0, opaque (an excluded channel).
    static QColor darkenColor(const QColor& c);
    QColor thumbColor() const { return _isActive ? _faderColor : darkenColor(_faderColor); }
    QColor activeTrackColor() const;

    static double calculateDisplayValue(double level, bool isPercentage) {
        return isPercentage ? level / 255.0 * 100.0 : level;
    }
    QString displayText() const;
    int valueFontSize() const { return _isPercentage ? 20 : 25; }
    QColor valueTextColor() const;
    bool upEnabled() const { return _value < 255; }
    bool downEnabled() const { return _value > 0; }
    bool showsToggle() const { return hasToggle() && !_hideToggle; }
    bool showsLabel() const { return !_name.isEmpty(); }

    // Measured once after the first frame: the fader's height minus 115.
    Q_INVOKABLE void measure(double faderHeight);
    double trackLength() const { return _trackLength; }
    // The bar behind the track with multiValues: the largest level's share, at least 60.
    double multiBarLength() const;
    // A strip's length: its level in logical pixels, at most the bar's inner length.
    Q_INVOKABLE double stripLength(double level) const;

    // The level under the pointer on a track of this height (0 at the bottom).
    Q_INVOKABLE static double levelAtTrackPosition(double y, double trackHeight);
    // The track reported this level: follow it when within 100, else creep by one step.
    Q_INVOKABLE void dragTo(double reportedLevel);
    Q_INVOKABLE void stepUp();
    Q_INVOKABLE void stepDown();
    Q_INVOKABLE void toggle(bool on);
    // The number pad, opened over the context's window; one at a time: taps while a pad is
    // waiting to open or open do nothing.
    NumberPadBottomDrawer numberPadConfig();
    Q_INVOKABLE void showNumberPad(QObject* context);

signals:
    void stateChanged();
    // Every new level (a drag movement, a step, the number pad's apply or preview).
    void changeRequested(double level);
    void toggleRequested(bool on);
    void hapticTap();

private:
    void request(double level);

    double _value = 0;
    QString _name;
    std::optional<QColor> _color;
    bool _isActive = true;
    bool _isPercentage = false;
    bool _hasToggle = false;
    bool _hideToggle = false;
    std::vector<ChannelMultiValueColor> _multi;
    std::optional<std::vector<NumberPadSegment>> _segments;
    QColor _faderColor;
    bool _shown = false;
    double _trackLength = 200;
    bool _measured = false;
};

} // namespace kl
