/*
 * Turns per-channel settings into EZAnimation templates, previews them on the output and builds
 * the frame or preset to save. The constructor loads records, fixed values and templates from the
 * frame. The curve setters store a value and pass through changed(), which rebuilds an open
 * panel's template and refreshes the row model. Previews run on copies of the templates, held in
 * _visualisers for open panels and in _background for the rest, and write through writeAndShow().
 * pageShown() begins the output session and close() ends it. Build the result before close(),
 * which drops the templates.
 */
#include "Pages/Show/Building_Block_Forms/animation_timeline_form.h"

#include "Providers/network/fixture_dmx_service.h"
#include "Views/Widgets/number_pad.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace kl {

namespace {

std::chrono::milliseconds ms(int v) {
    return std::chrono::milliseconds(v);
}

// Whole milliseconds, rounded toward zero: 1999 microseconds become 1.
int toMs(Micros d) {
    return int(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
}

// The loop time in seconds as a decimal number ("1.0", "0.75").
QString loopText(int loopTimeMs) {
    // 2000 ms prints as "2" and gets ".0" appended; 1250 ms prints as "1.25" and stays as it is.
    QString t = QString::number(loopTimeMs / 1000.0, 'g', 10);
    if (!t.contains(QLatin1Char('.')) && !t.contains(QLatin1Char('e'))) t += QStringLiteral(".0");
    return t;
}

AnimationChannelFunction newRecord(const QString& name) {
    AnimationChannelFunction r;
    r.channelName = name;
    r.mirrorCurve = false;
    return r;
}

} // namespace

AnimationTimelineFormState::AnimationTimelineFormState(RowPtr row, ShowConfig showConfig,
                                                       FramePtr frame,
                                                       std::shared_ptr<DmxOutputService> dmx,
                                                       std::shared_ptr<EditorDmxSession> session,
                                                       QObject* parent)
    : QObject(parent), _row(std::move(row)), _config(std::move(showConfig)),
      _frame(std::move(frame)), _dmx(std::move(dmx)), _session(std::move(session)) {
    // These role names must match the keys of the maps built in channels(), which supply the row
    // values.
    _rows = std::make_unique<FaderRowsModel>(
        QList<QByteArray>{"name", "subtitle", "expanded", "hasCurve", "curveName", "loopSeconds",
                          "loopText", "mirror", "min", "max", "canClear", "sliderValue"});
    // Connected before the constructor's closing emit, which gives the model its first rows. Later
    // edits reach the model by the same signal.
    connect(this, &AnimationTimelineFormState::channelsChanged, this, [this] {
        QList<QVariantMap> rows;
        for (const QVariant& v : channels())
            rows << v.toMap();
        _rows->setRows(rows);
    });
    if (_row) _fixtures = _row->fixtures();
    const EffectPtr effect = _frame ? _frame->effect : nullptr;
    // The channel list: each name once over all fixtures, in profile order. Records are the
    // editor's own copies, so a change that is not saved never reaches the frame.
    for (const auto& fixture : _fixtures) {
        if (!fixture || !fixture->activeProfile) continue;
        for (const auto& ch : fixture->activeProfile->channels) {
            const bool listed = std::any_of(_records.begin(), _records.end(), [&](const auto& r) {
                return r.channelName == ch.name;
            });
            if (listed) continue;
            std::optional<AnimationChannelFunction> found;
            if (effect)
                for (const auto& u : effect->channelUpdates)
                    if (u.channelName == ch.name) {
                        // The first update with this name decides: if it has no animation, the
                        // search still ends and the channel gets a new record.
                        if (u.animation) found = *u.animation;
                        break;
                    }
            _records.push_back(found ? *found : newRecord(ch.name));
        }
    }
    if (_frame) {
        // Must be set before the loop below, since repeatCountFor() divides this hold time.
        _holdTimeMs = _frame->duration;
        for (const auto& u : effect ? effect->channelUpdates : ChannelUpdates{}) {
            // A stored animation without a curve cannot run: it is kept as its fixed value.
            if (!u.animation || !u.animation->curve) {
                // The first stored value of a repeated channel wins, and a value such as 300 is
                // kept as 255.
                if (!_fixed.count(u.channelName))
                    _fixed[u.channelName] = std::clamp(u.value, 0, 255);
                continue;
            }
            const auto& a = *u.animation;
            auto t = std::make_unique<EZAnimation>(ms(a.loopTime), *a.curve);
            t->min = a.minValue;
            t->max = a.maxValue;
            t->loop = true;
            t->repeatCount = repeatCountFor(a.loopTime);
            // Both flags follow the one mirror setting, as in rebuildTemplate(). Keep the two
            // places alike, or a loaded channel would play differently from an edited one.
            t->halfDuration = a.mirrorCurve;
            t->mirror = a.mirrorCurve;
            if (!_templates.count(u.channelName)) _templateOrder.push_back(u.channelName);
            _templates[u.channelName] = std::move(t);
            _mirror[u.channelName] = a.mirrorCurve;
        }
    }
    emit channelsChanged();
}

AnimationTimelineFormState::~AnimationTimelineFormState() {
    // Needed when the page never called close(): running animations hold callbacks to this object.
    // After an earlier close() it does nothing.
    close();
}

QStringList AnimationTimelineFormState::curveNames() const {
    QStringList out;
    for (const auto& c : KLCurves::curves())
        out << c.name;
    return out;
}

// The pointer is borrowed and ends with the next rebuild or disposal of the channel's template, or
// with close(). Null means the channel has no animation.
const EZAnimation* AnimationTimelineFormState::templateOf(const QString& channel) const {
    const auto it = _templates.find(channel);
    return it == _templates.end() ? nullptr : it->second.get();
}

// An empty result means no value was set, which differs from a set value of 0.
std::optional<int> AnimationTimelineFormState::fixedValue(const QString& channel) const {
    const auto it = _fixed.find(channel);
    if (it == _fixed.end()) return std::nullopt;
    return it->second;
}

bool AnimationTimelineFormState::mirrorOf(const QString& channel) const {
    const auto it = _mirror.find(channel);
    return it != _mirror.end() && it->second;
}

// The list is filled only in the constructor, so the pointer stays good while the editor lives. An
// unlisted name gives null.
AnimationChannelFunction* AnimationTimelineFormState::record(const QString& channel) {
    for (auto& r : _records)
        if (r.channelName == channel) return &r;
    return nullptr;
}

int AnimationTimelineFormState::repeatCountFor(int loopTimeMs) const {
    if (loopTimeMs <= 0) return 0;
    // Rounds to the nearest whole number of loops. With a hold time of 1000 ms, a loop of 300 ms
    // gives 3, one of 600 ms gives 2 and one of 3000 ms gives 0.
    return int(std::lround(double(_holdTimeMs) / loopTimeMs));
}

QVariantList AnimationTimelineFormState::channels() const {
    QVariantList out;
    for (const auto& r : _records) {
        const auto fixed = fixedValue(r.channelName);
        QString subtitle = QStringLiteral("None");
        // A curve takes precedence over a fixed value, the same choice that buildEffect() makes
        // when saving.
        if (r.curve)
            subtitle = r.curve->name;
        else if (fixed)
            subtitle = QStringLiteral("Set to ") + QString::number(*fixed);
        const auto pos = _sliderPosition.find(r.channelName);
        // The dragged position keeps its fraction, so the handle stays at 100.7 while the fixed
        // value is 100. Without a drag position the slider stands at the fixed value, or at 0.
        const double slider = pos != _sliderPosition.end() ? pos->second : fixed.value_or(0);
        out << QVariantMap{{"name", r.channelName},
                           {"subtitle", subtitle},
                           {"expanded", r.isExpanded},
                           {"hasCurve", bool(r.curve)},
                           {"curveName", r.curve ? r.curve->name : QString()},
                           {"loopSeconds", r.loopTime / 1000.0},
                           {"loopText", loopText(r.loopTime)},
                           {"mirror", mirrorOf(r.channelName)},
                           {"min", r.minValue},
                           {"max", r.maxValue},
                           {"canClear", bool(r.curve) || fixed.has_value()},
                           {"sliderValue", slider}};
    }
    return out;
}

// ---- the session ----

void AnimationTimelineFormState::pageShown() {
    // The session begins at most once, and not after close(), so a repeated page signal has no
    // effect.
    if (_sessionBegun || _closed || !_session) return;
    _sessionBegun = true;
    std::vector<Fixture> fixtures;
    for (const auto& f : _fixtures)
        if (f) fixtures.push_back(*f);
    _session->beginSession(fixtures, _frame && _frame->effect ? _frame->effect.get() : nullptr);
}

void AnimationTimelineFormState::close() {
    if (_closed) return;
    _closed = true;
    _testTimer.cancel();
    // Erasing an animation object is how this class stops it. All runs go before endSession(), so
    // none of them writes to the output after the session has ended.
    _background.clear();
    _visualisers.clear();
    _templates.clear();
    // Only a session that pageShown() began is ended here.
    if (_sessionBegun && _session) _session->endSession();
}

// Takes effect at the next template build and the next test toggle. The saved length is the
// durationMs given to the create methods, not this value.
void AnimationTimelineFormState::setHoldTime(int ms) {
    if (ms == _holdTimeMs) return;
    _holdTimeMs = ms;
    emit holdTimeChanged();
}

// ---- the panels ----

void AnimationTimelineFormState::markEdited() {
    if (_edited) return;
    _edited = true;
    emit editedChanged();
}

// The common last step of the curve setters. The template is rebuilt before the signal, so
// listeners find it up to date. The null check matters for setMirror(), which passes on names it
// has not looked up.
void AnimationTimelineFormState::changed(const QString& channel) {
    markEdited();
    const AnimationChannelFunction* r = record(channel);
    if (r && r->isExpanded && r->curve) rebuildTemplate(channel);
    emit channelsChanged();
}

void AnimationTimelineFormState::toggleExpanded(const QString& channel) {
    AnimationChannelFunction* r = record(channel);
    if (!r) return;
    r->isExpanded = !r->isExpanded;
    if (r->isExpanded) {
        // The background run must stop before the visualiser starts, or two animations would write
        // the same channel.
        stopBackground(channel);
        if (r->curve) {
            // Rebuild first, because the visualiser plays a copy of the template.
            rebuildTemplate(channel);
            if (_testRunning) startVisualiser(channel);
        }
    } else {
        _visualisers.erase(channel);
        // During a test a closing panel hands its channel back to a background run, so the channel
        // keeps moving. A channel without a template has nothing to play.
        if (_testRunning && templateOf(channel)) startBackground(channel);
    }
    emit channelsChanged();
}

void AnimationTimelineFormState::selectCurve(const QString& channel, const QString& curveName) {
    AnimationChannelFunction* r = record(channel);
    // An unknown curve name leaves the record and its template as they were.
    const auto curve = KLCurves::named(curveName);
    if (!r || !curve) return;
    r->curve = *curve;
    changed(channel);
}

void AnimationTimelineFormState::setLoopSeconds(const QString& channel, double seconds) {
    AnimationChannelFunction* r = record(channel);
    // A NaN would pass through std::max unchanged, and converting it to int is undefined.
    if (!r || !std::isfinite(seconds)) return;
    // 0.2 seconds becomes 500 ms, and 0.75 becomes 750 ms.
    r->loopTime = int(std::max(seconds, 0.5) * 1000);
    changed(channel);
}

void AnimationTimelineFormState::setMirror(const QString& channel, bool on) {
    // The mirror setting lives in this map. Rows, templates and saving read it here, not from the
    // record's mirrorCurve.
    _mirror[channel] = on;
    changed(channel);
}

void AnimationTimelineFormState::toggleMirror(const QString& channel) {
    setMirror(channel, !mirrorOf(channel));
}

void AnimationTimelineFormState::setMin(const QString& channel, int value) {
    if (AnimationChannelFunction* r = record(channel)) {
        r->minValue = std::clamp(value, 0, 255);
        changed(channel);
    }
}

void AnimationTimelineFormState::setMax(const QString& channel, int value) {
    if (AnimationChannelFunction* r = record(channel)) {
        r->maxValue = std::clamp(value, 0, 255);
        changed(channel);
    }
}

void AnimationTimelineFormState::clearChannel(const QString& channel) {
    // The record stays listed with its loop time, minimum and maximum, so a curve chosen later
    // starts from those numbers.
    if (AnimationChannelFunction* r = record(channel)) r->curve.reset();
    _fixed.erase(channel);
    _sliderPosition.erase(channel);
    disposeTemplate(channel);
    markEdited();
    emit channelsChanged();
}

void AnimationTimelineFormState::sliderMoved(const QString& channel, double value) {
    if (!std::isfinite(value)) return;
    value = std::clamp(value, 0.0, 255.0);
    _sliderPosition[channel] = value;
    // The output takes whole steps: 100.7 is written and saved as 100. A curve on the channel is
    // left alone and still wins when saving.
    _fixed[channel] = int(value);
    markEdited();
    writeAndShow(channel, int(value));
    emit channelsChanged();
}

// ---- templates and previews ----

void AnimationTimelineFormState::rebuildTemplate(const QString& channel) {
    const AnimationChannelFunction* r = record(channel);
    if (!r || !r->curve) return;
    const bool mirror = mirrorOf(channel);
    auto t = std::make_unique<EZAnimation>(ms(r->loopTime), *r->curve);
    t->min = r->minValue;
    t->max = r->maxValue;
    t->loop = true;
    t->repeatCount = repeatCountFor(r->loopTime);
    t->halfDuration = mirror;
    t->mirror = mirror;
    // A channel joins the order once, with its first template, so later edits do not move it in
    // the saved effect.
    if (!_templates.count(channel)) _templateOrder.push_back(channel);
    _templates[channel] = std::move(t);
    // Forgets the drag position, so the slider falls back to the fixed value, or to 0 without one.
    _sliderPosition.erase(channel);
    // An open panel's visualiser shows the latest values.
    if (_visualisers.count(channel)) startVisualiser(channel);
}

void AnimationTimelineFormState::disposeTemplate(const QString& channel) {
    _templates.erase(channel);
    _background.erase(channel);
    _visualisers.erase(channel);
    // The name must leave the order too. Otherwise a channel that gets a curve again would keep
    // its old place instead of going to the end.
    _templateOrder.erase(std::remove(_templateOrder.begin(), _templateOrder.end(), channel),
                         _templateOrder.end());
}

void AnimationTimelineFormState::startBackground(const QString& channel) {
    const EZAnimation* t = templateOf(channel);
    if (!t) return;
    stopBackground(channel);
    // Plays a copy, so the endless repeat count below never touches the template.
    auto run = std::make_unique<EZAnimation>(*t);
    run->repeatCount = -1; // until the test stops
    EZAnimation* raw = run.get();
    _background[channel] = std::move(run);
    // The callback holds this object, so a run must not outlive the editor. The map owns the run,
    // and close() empties the map.
    raw->startAnimation([this, channel](int v) { writeAndShow(channel, v); });
}

void AnimationTimelineFormState::stopBackground(const QString& channel) {
    _background.erase(channel);
}

// Unlike a background run, this keeps the template's own repeat count. Storing the new run
// destroys the channel's previous one, so calling this again restarts the preview with the latest
// template.
void AnimationTimelineFormState::startVisualiser(const QString& channel) {
    const EZAnimation* t = templateOf(channel);
    if (!t) return;
    auto run = std::make_unique<EZAnimation>(*t);
    EZAnimation* raw = run.get();
    _visualisers[channel] = std::move(run);
    raw->startAnimation([this, channel](int v) { writeAndShow(channel, v); });
}

void AnimationTimelineFormState::stopVisualisers() {
    _visualisers.clear();
}

// Writes without flushing, so toggleTest() can set all fixed values and flush once. Fixtures
// without a universe are skipped.
void AnimationTimelineFormState::writeChannel(const QString& channel, int value) {
    if (!_dmx) return;
    for (const auto& f : _fixtures)
        if (f && f->universe) _dmx->setDMXByChannelNameOnFixture(channel, value, *f, false);
}

void AnimationTimelineFormState::writeAndShow(const QString& channel, int value) {
    writeChannel(channel, value);
    if (_dmx) _dmx->flush();
    // The level is recorded even without an output service, so the page still shows movement.
    _levels[channel] = value;
    emit levelsChanged();
}

// Leaves the timer and the testChanged signal to the callers.
void AnimationTimelineFormState::stopTest() {
    _background.clear();
    stopVisualisers();
    _testRunning = false;
}

void AnimationTimelineFormState::toggleTest() {
    if (_closed) return;
    // Fixed values are written on start and on stop alike, and go out in one flush.
    for (const auto& [name, value] : _fixed)
        writeChannel(name, value);
    if (_dmx) _dmx->flush();
    // An older timer must not end a newer run. With a hold time of 4000 ms, a test started at 0,
    // stopped at 3000 and started again at 3500 would otherwise end at 4000, after only 500 ms.
    _testTimer.cancel();
    if (!_testRunning) {
        _testRunning = true;
        for (const auto& name : _templateOrder) {
            const AnimationChannelFunction* r = record(name);
            // The same split as in toggleExpanded(): an open panel gets a visualiser and a closed
            // one a background run, so each channel has one writer.
            if (r && r->isExpanded)
                startVisualiser(name);
            else
                startBackground(name);
        }
    } else {
        stopTest();
    }
    _testTimer = clock().singleShot(ms(_holdTimeMs), [this] {
        // The timer is armed after a stop as well; it then finds no test running and returns.
        if (!_testRunning) return;
        stopTest();
        emit testChanged();
    });
    emit testChanged();
}

// ---- the number pads ----

void AnimationTimelineFormState::openLoopPad(QObject* context, const QString& channel) {
    const AnimationChannelFunction* r = record(channel);
    if (!r) return;
    // The pad keeps this callback and may answer after the editor has gone; the guarded pointer
    // then turns the answer into nothing.
    QPointer<AnimationTimelineFormState> self(this);
    NumberPadBottomDrawer pad(
        [self, channel](double v) {
            if (self) self->setLoopSeconds(channel, v);
        },
        QStringLiteral("Set loop speed"), r->loopTime / 1000.0);
    pad.isDouble = true;
    // The same lower bound that setLoopSeconds() applies. The pad works in seconds, so a loop of
    // 750 ms opens as 0.75.
    pad.min = 0.5;
    showNumberPad(context, std::move(pad));
}

void AnimationTimelineFormState::openMinPad(QObject* context, const QString& channel) {
    const AnimationChannelFunction* r = record(channel);
    if (!r) return;
    QPointer<AnimationTimelineFormState> self(this);
    NumberPadBottomDrawer pad(
        [self, channel](double v) {
            // The fraction is cut off before setMin() clamps, so 12.9 becomes 12.
            if (self) self->setMin(channel, int(v));
        },
        QStringLiteral("Set Minimum DMX Value"), r->minValue);
    pad.isDouble = false;
    pad.min = 0;
    pad.max = 255;
    showNumberPad(context, std::move(pad));
}

void AnimationTimelineFormState::openMaxPad(QObject* context, const QString& channel) {
    const AnimationChannelFunction* r = record(channel);
    if (!r) return;
    QPointer<AnimationTimelineFormState> self(this);
    NumberPadBottomDrawer pad(
        [self, channel](double v) {
            if (self) self->setMax(channel, int(v));
        },
        QStringLiteral("Set Maximum DMX Value"), r->maxValue);
    pad.isDouble = false;
    pad.min = 0;
    pad.max = 255;
    showNumberPad(context, std::move(pad));
}

// ---- saving ----

EffectPtr AnimationTimelineFormState::buildEffect(const QString& name, int durationMs) const {
    // Fixed values alone do not make an animation: a scene without any template gives null,
    // however many sliders were set.
    if (_templates.empty()) return nullptr;
    ChannelUpdates updates;
    for (const auto& channel : _templateOrder) {
        const EZAnimation* t = templateOf(channel);
        if (!t) continue;
        AnimationChannelFunction a;
        a.channelName = channel;
        a.curve = t->curve;
        a.isExpanded = false;
        // The settings come from the template, not the record, so what is saved is what the
        // preview played.
        a.loopTime = toMs(t->duration);
        a.minValue = t->min;
        a.maxValue = t->max;
        a.startValue = 0;
        a.mirrorCurve = mirrorOf(channel);
        updates.emplace_back(channel, 0, std::nullopt, a);
    }
    for (const auto& [channel, value] : _fixed)
        if (!_templates.count(channel)) updates.emplace_back(channel, value);
    // An edited frame keeps its effect's id; a new scene uses 0.
    const int id = _frame && _frame->effect ? _frame->effect->id : 0;
    return Effect::make(id, name, QStringLiteral("animation"), std::move(updates), durationMs);
}

FramePtr AnimationTimelineFormState::createTimelineItem(const QString& name, int durationMs) const {
    const EffectPtr effect = buildEffect(name, durationMs);
    if (!effect) {
        // Never returns null: the failure is a frame with an empty effect and the message as its
        // last argument, so a caller must check for that before saving.
        return std::make_shared<TimelineFrameData>(0, name, Effect::fromMap(Json::object()), false,
                                                   -1, durationMs, std::nullopt,
                                                   QString::fromLatin1(kNoAnimation));
    }
    auto f = std::make_shared<TimelineFrameData>(_frame ? _frame->id : 0, name, effect, false, -1,
                                                 durationMs);
    // The edited frame's own row comes first, then the row the editor was opened on, then 0.
    f->rowId = _frame ? _frame->rowId : (_row ? _row->id : 0);
    return f;
}

EffectPresetPtr AnimationTimelineFormState::createPreset(const QString& category,
                                                         const QString& name,
                                                         int durationMs) const {
    // The preset's own id is 0 even when an existing frame is being edited. On failure it carries
    // the same message as createTimelineItem(), with a full stop added.
    if (const EffectPtr effect = buildEffect(name, durationMs))
        return std::make_shared<EffectPreset>(0, name, category, effect, QString(), durationMs);
    return std::make_shared<EffectPreset>(0, name, category, Effect::fromMap(Json::object()),
                                          QString(), durationMs,
                                          QString::fromLatin1(kNoAnimation) + QStringLiteral("."));
}

} // namespace kl
