/*
 * Plays animations as previews, edits one in a dialog and records the path of a timeline marker as
 * a line. Edits go through update(), which swaps in a changed copy and restarts the preview with
 * it; saving hands the current copy to the dialog's callback. Every holder works on its own copy
 * and disposes it before replacing it, and frame callbacks check that their receiver still lives.
 * On the timeline side, markShown() adds trail points, and LinePainter tidies the trail and draws
 * it when it repaints.
 */
#include "Views/Widgets/ez_animation_views.h"

#include "Views/Decorations/kl_colors.h"
#include "Views/Widgets/kl_dialogs.h"

#include <QPainter>
#include <QPointer>
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kl {

// Examples: 1500 ms gives "1.5s", 12 s gives "12s", zero gives "0.0s" and 120 s gives "1.2e+2s".
// Rounding can also bring in the exponent: 99.6 s gives "1.0e+2s".
QString formatAnimationSeconds(Micros time) {
    const double seconds =
        static_cast<double>(std::chrono::duration_cast<Millis>(time).count()) / 1000.0;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%#.2g", seconds);
    QString s = QString::fromLatin1(buf);
    // "%#g" keeps trailing zeros but also a bare point ("12.") and pads the exponent
    // ("1.2e+02"); two significant digits read "12" and "1.2e+2".
    const int e = s.indexOf(QLatin1Char('e'));
    if (e >= 0) {
        QString mant = s.left(e);
        if (mant.endsWith(QLatin1Char('.'))) mant.chop(1);
        QString exp = s.mid(e + 1);
        const QChar sign = exp.at(0);
        QString digits = exp.mid(1);
        // At least one digit is left, so an exponent never ends up empty.
        while (digits.size() > 1 && digits.startsWith(QLatin1Char('0')))
            digits.remove(0, 1);
        s = mant + QLatin1Char('e') + sign + digits;
    } else if (s.endsWith(QLatin1Char('.'))) {
        s.chop(1);
    }
    return s + QLatin1Char('s');
}

// ---- EZAnimationVisualizerState ----

EZAnimationVisualizerState::EZAnimationVisualizerState(QObject* parent) : QObject(parent) {}

EZAnimationVisualizerState::~EZAnimationVisualizerState() {
    stop();
}

// The old animation is disposed before its owner pointer is replaced. _level and _frame keep their
// last values until the new animation's first callbacks.
void EZAnimationVisualizerState::show(const EZAnimation& animation) {
    stop();
    _animation = std::make_unique<EZAnimation>(animation);
    QPointer<EZAnimationVisualizerState> self(this);
    // The level and the frame arrive through separate callbacks, and each one announces a change,
    // so the dot may move in x and y in two steps.
    _animation->startAnimation(
        [self](int dmx) {
            if (!self) return;
            self->_level = dmx;
            emit self->frameChanged();
        },
        [self](const EZAnimationFrameValue& f) {
            if (!self) return;
            self->_frame = f;
            emit self->frameChanged();
        });
}

// The object is kept after stopping, so a later stop(), such as the destructor's, calls dispose()
// on it again.
void EZAnimationVisualizerState::stop() {
    if (_animation) _animation->dispose();
}

// For linearValue in 0..1 the forward pass covers the left half, -1 to 0, and the reversing pass
// the right half, 0 to 1. At 0.25 the dot is at -0.75 going forward and at 0.75 reversing.
double EZAnimationVisualizerState::dotX() const {
    return _frame.isReversing ? 1 - _frame.linearValue : _frame.linearValue - 1;
}

// The sign is turned because y grows downwards: level 0 is at 1, the bottom, and 255 at -1, the
// top.
double EZAnimationVisualizerState::dotY() const {
    return -(_level / 255.0 * 2 - 1);
}

// ---- EZAnimationConfiguratorState ----

EZAnimationConfiguratorState::EZAnimationConfiguratorState(const EZAnimation& animation,
                                                           QObject* parent)
    : QObject(parent), _animation(std::make_unique<EZAnimation>(animation)),
      _preview(new EZAnimationVisualizerState(this)) {
    _preview->show(*_animation);
}

// The preview is a child object and is deleted only after this body, by the QObject base, so it is
// stopped here explicitly. It plays a copy of its own, which is why both need ending.
EZAnimationConfiguratorState::~EZAnimationConfiguratorState() {
    _preview->stop();
    _animation->dispose();
}

QStringList EZAnimationConfiguratorState::curveNames() const {
    QStringList names;
    for (const auto& c : KLCurves::curves())
        names.append(c.name);
    return names;
}

// The copy is made first because it reads the old animation. The signal follows the swap, so
// listeners read the new values, and the preview restarts last.
void EZAnimationConfiguratorState::update(const EZAnimationChanges& changes) {
    auto next = std::make_unique<EZAnimation>(_animation->copyWith(changes));
    _animation->dispose();
    _animation = std::move(next);
    emit animationChanged();
    _preview->show(*_animation);
}

void EZAnimationConfiguratorState::setCurve(const QString& name) {
    // An unknown name changes nothing and does not restart the preview.
    if (auto c = KLCurves::named(name)) update({.curve = *c});
}

namespace {
// Negative, infinite and NaN input counts as 0. The rest is cut to whole milliseconds: 1.2345 s
// becomes 1234 ms.
Micros wholeMillis(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
    return Millis(static_cast<long long>(std::trunc(seconds * 1000.0)));
}
// Anything below a millisecond is dropped, so a pad starts from the same precision that
// wholeMillis() stores.
double secondsOf(Micros t) {
    return static_cast<double>(std::chrono::duration_cast<Millis>(t).count()) / 1000.0;
}
} // namespace

void EZAnimationConfiguratorState::setDurationSeconds(double s) {
    update({.duration = wholeMillis(s)});
}
void EZAnimationConfiguratorState::setStartDelaySeconds(double s) {
    update({.startDelay = wholeMillis(s)});
}
// Fractions are cut, so 12.9 becomes 12. The limits against the maximum come from minPad(), not
// from here; setMax() and maxPad() divide the work the same way.
void EZAnimationConfiguratorState::setMin(double v) {
    update({.min = static_cast<int>(std::trunc(v))});
}
void EZAnimationConfiguratorState::setMax(double v) {
    update({.max = static_cast<int>(std::trunc(v))});
}
void EZAnimationConfiguratorState::toggleLoop() {
    update({.loop = !_animation->loop});
}
void EZAnimationConfiguratorState::toggleInverse() {
    update({.inverse = !_animation->inverse});
}

namespace {
// Wraps a setter for use by a pad that can outlive the configurator: once that is gone, a value
// entered late is dropped.
template <class F> std::function<void(double)> guardedSetter(EZAnimationConfiguratorState* s, F f) {
    QPointer<EZAnimationConfiguratorState> self(s);
    return [self, f](double v) {
        if (self) f(self.data(), v);
    };
}
} // namespace

namespace {
// A pad whose "SET" applies the value through `onApply`.
NumberPadBottomDrawer setPad(std::function<void(double)> onApply, const QString& name, double value,
                             bool isDouble, double min, double max, const QColor& color) {
    NumberPadBottomDrawer p(std::move(onApply), name, value);
    p.isDouble = isDouble;
    p.min = min;
    p.max = max;
    p.color = color;
    p.applyText = QStringLiteral("SET");
    return p;
}
} // namespace

// The pad works in seconds from 0 to 99 with decimals, and the setter converts back to
// milliseconds.
NumberPadBottomDrawer EZAnimationConfiguratorState::durationPad() {
    return setPad(guardedSetter(this, [](auto* s, double v) { s->setDurationSeconds(v); }),
                  QStringLiteral("Select Duration"), secondsOf(_animation->duration), true, 0, 99,
                  KLColors::darkBlue);
}

NumberPadBottomDrawer EZAnimationConfiguratorState::startDelayPad() {
    return setPad(guardedSetter(this, [](auto* s, double v) { s->setStartDelaySeconds(v); }),
                  QStringLiteral("Select Start Delay"), secondsOf(_animation->startDelay), true, 0,
                  99, KLColors::darkBlue);
}

// The upper limit keeps the minimum below the maximum: with a maximum of 200 the pad offers 0 to
// 199. It is read when the pad is built, so each opening needs a new pad.
NumberPadBottomDrawer EZAnimationConfiguratorState::minPad() {
    return setPad(guardedSetter(this, [](auto* s, double v) { s->setMin(v); }),
                  QStringLiteral("Select Min"), _animation->min, false, 0, _animation->max - 1,
                  KLColors::blue);
}

// The mirror case of minPad(): with a minimum of 55 the pad offers 56 to 255.
NumberPadBottomDrawer EZAnimationConfiguratorState::maxPad() {
    return setPad(guardedSetter(this, [](auto* s, double v) { s->setMax(v); }),
                  QStringLiteral("Select Max"), _animation->max, false, _animation->min + 1, 255,
                  KLColors::blue);
}

// The chosen text comes back as a name and is looked up again by setCurve(), so the list must hold
// the exact names that KLCurves knows.
void EZAnimationConfiguratorState::openCurvePicker(QObject* context) {
    QPointer<EZAnimationConfiguratorState> self(this);
    KLDialogs::showListDialog(
        context, KLColors::darkBlue, KLColors::blue, curveNames(),
        [self](const QString& name) {
            if (self) self->setCurve(name);
        },
        QStringLiteral("Choose a new curve"));
}

void EZAnimationConfiguratorState::openDurationPad(QObject* c) {
    showNumberPad(c, durationPad());
}
void EZAnimationConfiguratorState::openStartDelayPad(QObject* c) {
    showNumberPad(c, startDelayPad());
}
void EZAnimationConfiguratorState::openMinPad(QObject* c) {
    showNumberPad(c, minPad());
}
void EZAnimationConfiguratorState::openMaxPad(QObject* c) {
    showNumberPad(c, maxPad());
}

// ---- the dialog ----

EZAnimationDialogState::EZAnimationDialogState(const EZAnimation& animation,
                                               std::function<void(const EZAnimation&)> onSave,
                                               QObject* parent)
    : QObject(parent), _configurator(new EZAnimationConfiguratorState(animation, this)),
      _onSave(std::move(onSave)) {}

// The callback runs before the close request, while the dialog's state is still there to be read.
void EZAnimationDialogState::save() {
    if (_onSave) _onSave(_configurator->animation());
    emit closeRequested();
}

// Closing is enough to drop the edits, since they were made on the configurator's copy and _onSave
// is not called.
void EZAnimationDialogState::cancel() {
    emit closeRequested();
}

QPointer<KLDialogController>
KLDialogs::showAnimationConfigurationDialog(QObject* context,
                                            std::function<void(const EZAnimation&)> onSave,
                                            const EZAnimation& animation) {
    KLDialogHost* host = KLDialogHost::forContext(context);
    // Without a host nothing has been created yet, so there is nothing to free and onSave is never
    // called.
    if (!host) return nullptr;
    auto* c = new KLDialogController(KLDialogController::Kind::animation);
    // The controller is the parent of the state, and the state of the configurator. That ownership
    // lets the action below hold a plain pointer to the state, because the action lives in the
    // controller.
    auto* state = new EZAnimationDialogState(animation, std::move(onSave), c);
    c->_title = QStringLiteral("Build-A-Namation");
    c->_color = QColor(Qt::black);
    c->_closeLabel = QStringLiteral("Cancel");
    c->_actionLabel = QStringLiteral("Save");
    c->_contentState = state;
    c->_contentSpec.url = QUrl(QStringLiteral("qrc:/Views/EZAnimationConfigurator.qml"));
    c->_contentSpec.properties.insert(QStringLiteral("configurator"),
                                      QVariant::fromValue(state->configurator()));
    // Save reads the configurator's current animation, hands it over and closes.
    c->_action = [state] { state->save(); };
    QPointer<KLDialogController> p(c);
    // Saving and cancelling both arrive here, so the state can end the dialog without knowing its
    // controller.
    QObject::connect(state, &EZAnimationDialogState::closeRequested, c, [p] {
        if (p) p->close();
    });
    host->present(c, QUrl(QStringLiteral("qrc:/Views/KLAnimationConfigurationDialog.qml")));
    return p;
}

// ---- TimelineAnimationVisualizerState ----

TimelineAnimationVisualizerState::TimelineAnimationVisualizerState(QObject* parent)
    : QObject(parent) {}

TimelineAnimationVisualizerState::~TimelineAnimationVisualizerState() {
    stop();
    _trail.clear();
}

// While hidden or paused, the new animation is only stored and the old trail stays; playing starts
// later from firstShown() or setIsPlaying().
void TimelineAnimationVisualizerState::setAnimation(const EZAnimation& animation) {
    stop();
    _animation = std::make_unique<EZAnimation>(animation);
    if (_shown && _playing) {
        _trail.clear();
        start();
    }
}

void TimelineAnimationVisualizerState::setIsPlaying(bool p) {
    if (p == _playing) return;
    _playing = p;
    emit playingChanged();
    // Before the first showing, or without an animation, only the flag is remembered; firstShown()
    // reads it.
    if (!_shown || !_animation) return;
    stop();
    // Pausing keeps the trail, so the line stays visible; playing again clears it and starts the
    // animation anew.
    if (_playing) {
        _trail.clear();
        start();
    }
}

void TimelineAnimationVisualizerState::firstShown() {
    if (_shown) return;
    _shown = true;
    if (_playing && _animation) start();
    // This runs even when nothing plays, so the trail has a first point and the view gets a frame
    // to draw.
    markShown();
}

// Callers make sure that _animation is set. The level callback is empty because the frame carries
// the DMX value as well. _frame is stored before anyone is told, since markShown() and the marker
// position read it.
void TimelineAnimationVisualizerState::start() {
    QPointer<TimelineAnimationVisualizerState> self(this);
    _animation->startAnimation([self](int) {},
                               [self](const EZAnimationFrameValue& f) {
                                   if (!self) return;
                                   self->_frame = f;
                                   if (self->onFrame) self->onFrame(f);
                                   emit self->frame(f.dmxValue);
                                   self->markShown();
                               });
}

void TimelineAnimationVisualizerState::stop() {
    if (_animation) _animation->dispose();
}

double TimelineAnimationVisualizerState::markerX() const {
    if (_frame.isReversing) return 1 - _frame.linearValue;
    const double k = (_animation && _animation->mirror) ? 1 : 2;
    return _frame.linearValue * k - 1;
}

double TimelineAnimationVisualizerState::markerY() const {
    return -(_frame.dmxValue / 255.0 * 2 - 1);
}

void TimelineAnimationVisualizerState::markShown() {
    // A new run begins when the frame goes forward after reversing, or when it jumps back, as from
    // 0.98 to 0.02. The turn into reversing does not count, so both passes of a mirrored run form
    // one line. The last values must be updated only after this test.
    const bool newRun = !_trail.empty() && !_frame.isReversing &&
                        (_lastReversing || _frame.linearValue < _lastLinear);
    if (newRun) _trail.clear();
    _lastLinear = _frame.linearValue;
    _lastReversing = _frame.isReversing;
    // Adding 1 moves the marker's range from -1..1 to 0..2, the range that polyline() scales to
    // pixels.
    _trail.emplace_back(markerX() + 1, markerY() + 1);
    emit frameChanged();
}

// Leading points that lie right of their successor are dropped: x values 1.9, 0.1, 0.2 lose the
// 1.9. The rest is sorted by x so the line never runs backwards, and the stable sort keeps points
// of equal x in the order they were recorded.
void TimelineAnimationVisualizerState::tidyTrail(std::vector<QPointF>& trail) {
    while (trail.size() > 1 && trail[0].x() > trail[1].x())
        trail.erase(trail.begin());
    std::stable_sort(trail.begin(), trail.end(),
                     [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); });
}

// ---- LinePainter ----

LinePainter::LinePainter(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

// The old state is disconnected first, or its frames would go on causing repaints. Null is
// accepted and leaves paint() with nothing to draw.
void LinePainter::setState(TimelineAnimationVisualizerState* s) {
    if (s == _state) return;
    if (_state) disconnect(_state, nullptr, this, nullptr);
    _state = s;
    if (_state)
        connect(_state, &TimelineAnimationVisualizerState::frameChanged, this,
                [this] { update(); });
    emit stateChanged();
    update();
}

// The trail is tidied in place, so the caller's points change too. Halving fits the 0..2 range to
// the size: x = 1 at width 300 lands on 150.
QList<QPointF> LinePainter::polyline(std::vector<QPointF>& trail, QSizeF size) {
    TimelineAnimationVisualizerState::tidyTrail(trail);
    QList<QPointF> out;
    for (const QPointF& p : trail)
        out.append(QPointF(p.x() * size.width() / 2, p.y() * size.height() / 2));
    return out;
}

void LinePainter::paint(QPainter* p) {
    if (!_state) return;
    const QList<QPointF> pts = polyline(_state->trail(), QSizeF(width(), height()));
    // A line needs two points, so the single point recorded at the first showing draws nothing.
    if (pts.size() < 2) return;
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(QPen(KLColors::blue, 1));
    p->setBrush(Qt::NoBrush);
    p->drawPolyline(pts.constData(), static_cast<int>(pts.size()));
}

} // namespace kl
