/*
 * Turns gestures on a fader into level requests and derives the colours, texts and lengths its
 * view draws. Drags, steps and the number pad all end in request(), which leaves _value alone: it
 * moves only when the owner answers through setValue(). The properties share one change signal, so
 * any setter that emits it refreshes them all. firstShown() and measure() each take effect once,
 * so what they read must be in place before they are called.
 */
#include "Views/Widgets/dmx_fader.h"

#include "Views/Decorations/kl_colors.h"

#include <QPointer>
#include <algorithm>
#include <cmath>

namespace kl {

// The test is a case-blind substring search and the first hit wins, so "Blue White" is blue and
// "Infrared" counts as red.
QColor matchNeonColor(const QString& channelName) {
    const QString n = channelName.toLower();
    if (n.contains(QLatin1String("blue"))) return KLColors::neonBlue;
    if (n.contains(QLatin1String("red"))) return KLColors::neonRed;
    if (n.contains(QLatin1String("green"))) return KLColors::neonGreen;
    if (n.contains(QLatin1String("white"))) return QColor(Qt::white);
    if (n.contains(QLatin1String("amber"))) return KLColors::neonYellow;
    return KLColors::blue;
}

EffectsPanelDMXSliderState::EffectsPanelDMXSliderState(QObject* parent)
    : QObject(parent), _faderColor(KLColors::blue) {}

void EffectsPanelDMXSliderState::setValue(double v) {
    if (v == _value) return;
    _value = v;
    emit stateChanged();
}
void EffectsPanelDMXSliderState::setName(const QString& n) {
    if (n == _name) return;
    _name = n;
    emit stateChanged();
}
// An invalid colour clears the choice, which leaves firstShown() to match the name. After
// firstShown() a new colour is stored and announced, but _faderColor stays as it was.
void EffectsPanelDMXSliderState::setColor(const QColor& c) {
    if (c.isValid())
        _color = c;
    else
        _color.reset();
    emit stateChanged();
}
// An undefined value from QML arrives as an invalid variant and clears the colour. A variant that
// holds no colour converts to an invalid QColor, which setColor() clears too.
void EffectsPanelDMXSliderState::setColorVariant(const QVariant& v) {
    if (!v.isValid() || v.isNull()) {
        _color.reset();
        emit stateChanged();
        return;
    }
    setColor(v.value<QColor>());
}

void EffectsPanelDMXSliderState::setIsActive(bool a) {
    if (a == _isActive) return;
    _isActive = a;
    emit stateChanged();
}
void EffectsPanelDMXSliderState::setIsPercentage(bool p) {
    if (p == _isPercentage) return;
    _isPercentage = p;
    emit stateChanged();
}
void EffectsPanelDMXSliderState::setHasToggle(bool t) {
    if (t == _hasToggle) return;
    _hasToggle = t;
    emit stateChanged();
}
void EffectsPanelDMXSliderState::setHideToggle(bool h) {
    if (h == _hideToggle) return;
    _hideToggle = h;
    emit stateChanged();
}
// The list is neither compared nor sorted here: each call notifies, and multiBarLength() relies on
// the caller having put the largest level first.
void EffectsPanelDMXSliderState::setMultiValues(std::vector<ChannelMultiValueColor> m) {
    _multi = std::move(m);
    emit stateChanged();
}

QVariantList EffectsPanelDMXSliderState::multiValuesVariant() const {
    QVariantList out;
    for (const auto& m : _multi)
        out.append(
            QVariantMap{{QStringLiteral("level"), m.level}, {QStringLiteral("color"), m.color}});
    return out;
}

// An entry without a usable level or colour is kept, with level 0 or an invalid colour, so the
// list keeps its length.
void EffectsPanelDMXSliderState::setMultiValuesVariant(const QVariantList& l) {
    std::vector<ChannelMultiValueColor> m;
    for (const QVariant& v : l) {
        const QVariantMap e = v.toMap();
        m.push_back({e.value(QStringLiteral("level")).toDouble(),
                     e.value(QStringLiteral("color")).value<QColor>()});
    }
    setMultiValues(std::move(m));
}

void EffectsPanelDMXSliderState::setSegments(std::optional<std::vector<NumberPadSegment>> s) {
    _segments = std::move(s);
    emit stateChanged();
}

QVariantList EffectsPanelDMXSliderState::segmentsVariant() const {
    QVariantList out;
    if (_segments)
        for (const auto& s : *_segments)
            out.append(QVariantMap{{QStringLiteral("name"), s.name},
                                   {QStringLiteral("start"), s.start},
                                   {QStringLiteral("end"), s.end}});
    return out;
}

// An empty list is stored as no segments at all, not as an empty vector, and that is what the
// number pad then receives. segmentsVariant() reads back an empty list in both cases.
void EffectsPanelDMXSliderState::setSegmentsVariant(const QVariantList& l) {
    if (l.isEmpty()) return setSegments(std::nullopt);
    std::vector<NumberPadSegment> s;
    for (const QVariant& v : l) {
        const QVariantMap e = v.toMap();
        s.push_back({e.value(QStringLiteral("name")).toString(),
                     e.value(QStringLiteral("start")).toInt(),
                     e.value(QStringLiteral("end")).toInt()});
    }
    setSegments(std::move(s));
}

// The name is read at this moment only, so a fader shown before its name arrives stays with the
// fallback blue.
void EffectsPanelDMXSliderState::firstShown() {
    if (_shown) return;
    _shown = true;
    _faderColor = _color.value_or(matchNeonColor(_name));
    emit stateChanged();
}

QColor EffectsPanelDMXSliderState::darkenColor(const QColor& c) {
    // Only strong components survive: 255 becomes 55, and 200 or less becomes 0.
    auto comp = [](double unit) {
        return std::max(0, static_cast<int>(std::lround(unit * 255.0)) - 200);
    };
    return QColor(comp(c.redF()), comp(c.greenF()), comp(c.blueF()), 255);
}

// With several values the track is see-through, so that the bar behind it shows. An active fader
// uses its level as opacity: level 128 is about half opaque and level 0 invisible.
QColor EffectsPanelDMXSliderState::activeTrackColor() const {
    if (!_multi.empty()) return Qt::transparent;
    if (!_isActive) return darkenColor(_faderColor);
    QColor c = _faderColor;
    c.setAlpha(std::clamp(static_cast<int>(_value), 0, 255));
    return c;
}

// The number is cut, not rounded: level 127 as a percentage is 49.8 and reads "49%". Only a full
// 255 reads "100%".
QString EffectsPanelDMXSliderState::displayText() const {
    const auto shown =
        static_cast<long long>(std::trunc(calculateDisplayValue(_value, _isPercentage)));
    return QString::number(shown) + (_isPercentage ? QStringLiteral("%") : QString());
}

QColor EffectsPanelDMXSliderState::valueTextColor() const {
    return _isActive ? KLColors::lightGrey : KLColors::greyListItem;
}

// Until this runs the track length is its default of 200. Later height changes are ignored, so the
// first call must come with the final height.
void EffectsPanelDMXSliderState::measure(double faderHeight) {
    if (_measured) return;
    _measured = true;
    _trackLength = faderHeight - 115;
    emit stateChanged();
}

// On a track of 300, level 128 gives about 150.6, while level 20 would give 23.5 and is raised to
// 60.
double EffectsPanelDMXSliderState::multiBarLength() const {
    if (_multi.empty()) return 0;
    return std::max(60.0, _multi.front().level / 255.0 * _trackLength);
}

// The level is taken as a pixel count without scaling: level 200 in a bar of 150 gives 150.
// Without multi values the bar is 0 long, and so is the strip.
double EffectsPanelDMXSliderState::stripLength(double level) const {
    return std::clamp(level, 0.0, std::max(0.0, multiBarLength()));
}

// A pointer dragged past either end stays in range: y = -10 gives 255, and a y below the track
// gives 0.
double EffectsPanelDMXSliderState::levelAtTrackPosition(double y, double trackHeight) {
    if (trackHeight <= 0) return 0;
    return std::clamp((1.0 - y / trackHeight) * 255.0, 0.0, 255.0);
}

// The callback runs before the signal, so the owner may already have set the new value when the
// signal's receivers run.
void EffectsPanelDMXSliderState::request(double level) {
    if (onChanged) onChanged(level);
    emit changeRequested(level);
}

// From value 20, a report of 110 is 90 away and is requested as it is. A report of 200 is 180
// away, so only 21 is requested.
void EffectsPanelDMXSliderState::dragTo(double reported) {
    const double d = std::abs(_value - reported);
    if (d < 100) {
        request(reported);
        return;
    }
    // Far from the thumb the fader creeps towards the pointer one DMX step per movement.
    if (_value < reported && _value <= 255)
        request(_value + 1);
    else if (_value > reported && _value > 0)
        request(_value - 1);
}

// In percentage mode a step is 2.55 levels, which is one percent of 255. The clamp turns 254 +
// 2.55 into 255, and a tap at the end of the range gives no haptic signal.
void EffectsPanelDMXSliderState::stepUp() {
    if (!upEnabled()) return;
    emit hapticTap();
    request(std::clamp(_value + (_isPercentage ? 2.55 : 1.0), 0.0, 255.0));
}

void EffectsPanelDMXSliderState::stepDown() {
    if (!downEnabled()) return;
    emit hapticTap();
    request(std::clamp(_value - (_isPercentage ? 2.55 : 1.0), 0.0, 255.0));
}

// The state does not switch itself: the owner receives the wish and sets isActive.
void EffectsPanelDMXSliderState::toggle(bool on) {
    emit hapticTap();
    if (onToggle) onToggle(on);
    emit toggleRequested(on);
}

NumberPadBottomDrawer EffectsPanelDMXSliderState::numberPadConfig() {
    QPointer<EffectsPanelDMXSliderState> self(this);
    const bool pct = _isPercentage;
    // The pad may outlive the fader, hence the guarded pointer. The unit is fixed when the pad is
    // built, so a later change of the percentage flag cannot mix units: 50 on a percentage pad
    // requests level 127.5.
    auto take = [self, pct](double n) {
        if (self) self->request(pct ? n / 100.0 * 255.0 : n);
    };
    NumberPadBottomDrawer pad(take, QStringLiteral("Set Value of ") + _name,
                              calculateDisplayValue(_value, pct));
    pad.isDouble = false;
    pad.min = 0;
    pad.max = pct ? 100 : 255;
    pad.segments = _segments;
    // Segments stay in DMX units; with this factor DMX 51 corresponds to 20 on a percentage pad.
    pad.segmentUnitsPerDmx = pct ? 100.0 / 255.0 : 1.0;
    pad.onPreview = take;
    return pad;
}

void EffectsPanelDMXSliderState::showNumberPad(QObject* context) {
    // One pad at a time is the pad's own rule: the second tap of a double tap opens nothing.
    kl::showNumberPad(context, numberPadConfig());
}

} // namespace kl
