#include "Pages/Show/Building_Block_Forms/scene_editor_forms.h"

#include "Controllers/Helpers/preferences.h"
#include "Controllers/LiveControl/colour_wheel_maths.h"
#include "Controllers/LiveControl/pan_tilt_maths.h"
#include "Models/Data/color_palette.h"
#include "Models/Data/color_to_dmx.h"
#include "Models/Data/timeline_row.h"
#include "Providers/network/fixture_dmx_service.h"
#include "Views/Decorations/kl_colors.h"

#include <cmath>

namespace kl {

namespace {
// Faders show percent after the preference "percentage-option-prefs".
bool percentPreference() {
    return preferences().value(QStringLiteral("percentage-option-prefs"), false).toBool();
}
} // namespace

SceneEditorInput sceneEditorInput(const FrameEditorRequest& request) {
    SceneEditorInput in;
    in.fixtures = request.row ? request.row->fixtures() : request.fixtures;
    if (in.fixtures.empty()) in.fixtures = request.fixtures;
    in.settings = request.settings;
    in.frame = request.frame;
    in.preset = request.existingBlock;
    return in;
}

namespace {
// The id of the effect being edited: the preset's, else the frame's, else 0.
int editedEffectId(const SceneEditorInput& in, bool presetFirst) {
    const EffectPtr& a = presetFirst ? (in.preset ? in.preset->effect : nullptr)
                                     : (in.frame ? in.frame->effect : nullptr);
    const EffectPtr& b = presetFirst ? (in.frame ? in.frame->effect : nullptr)
                                     : (in.preset ? in.preset->effect : nullptr);
    if (a) return a->id;
    if (b) return b->id;
    return 0;
}

FramePtr frameFrom(const SceneEditorInput& in, const QString& name, int ms, Effect effect) {
    const FramePtr& f = in.frame;
    auto out = std::make_shared<TimelineFrameData>(f ? f->id : 0, name,
                                                   std::make_shared<Effect>(std::move(effect)),
                                                   false, f ? f->layoutIndex : 0, ms);
    out->rowId = f ? f->rowId : 0;
    out->localId = f ? f->localId : std::nullopt;
    return out;
}

EffectPresetPtr presetFrom(const SceneEditorInput& in, const QString& category, const QString& name,
                           int ms, Effect effect) {
    const EffectPresetPtr& old = in.preset;
    return std::make_shared<EffectPreset>(
        old ? old->id : 0, name, category, std::make_shared<Effect>(std::move(effect)),
        old ? old->creatorId : QString(), ms, QString(), old ? old->localId : std::nullopt);
}

TimelineFormConfig frameConfig(const SceneEditorInput& in, const QString& defaultName) {
    TimelineFormConfig c;
    c.frame = in.frame;
    c.existingBlock = in.preset;
    c.defaultFrameTimeMs = in.settings.defaultFrameTime;
    c.defaultName = defaultName;
    return c;
}

// x 100, truncated; the nudge keeps 0.29 at 29 where the product reads 28.999...
int percentOf(double fraction) {
    return static_cast<int>(fraction * 100 + 1e-9);
}

const ChannelValueUpdateData* firstNamed(const ChannelUpdates& updates, const QString& key,
                                         bool exact) {
    for (const auto& u : updates)
        if (exact ? u.channelName == key : u.channelName.trimmed().toLower() == key) return &u;
    return nullptr;
}
} // namespace

// ---- sliders ----

SlidersTimelineFormState::SlidersTimelineFormState(SceneEditorInput input,
                                                   std::unique_ptr<EditorPreview> preview,
                                                   TimelineFormServices services, QObject* parent)
    : QObject(parent), _in(std::move(input)) {
    // Nothing is sent while a preset is edited.
    if (_in.preset) preview = std::make_unique<EditorPreview>();
    _body = new SlidersEditorBody(std::move(preview), this);
    if (_in.frame && _in.frame->effect)
        _body->openFrame(_in.fixtures, *_in.frame->effect);
    else if (_in.preset && _in.preset->effect)
        _body->openPreset(_in.fixtures, *_in.preset->effect);
    else
        _body->openNew(_in.fixtures);
    TimelineFormConfig c = frameConfig(_in, QStringLiteral("New Scene"));
    c.createTimelineItem = [this](const QString& name, int ms) {
        return frameFrom(_in, name, ms, buildEffect(name, ms));
    };
    c.createPreset = [this](const QString& category, const QString& name, int ms) {
        return presetFrom(_in, category, name, ms, buildEffect(name, ms));
    };
    _frame = new TimelineFormWrapperState(std::move(c), std::move(services), this);
    connect(_body, &SlidersEditorBody::changed, this,
            [this] { _frame->setBodyEdited(_body->edited()); });
}

Effect SlidersTimelineFormState::buildEffect(const QString& name, int durationMs) const {
    return Effect(editedEffectId(_in, true), name, QStringLiteral("sliders"), _body->sceneUpdates(),
                  durationMs);
}

// ---- colour ----

ColorTimelineFormState::ColorTimelineFormState(SceneEditorInput input,
                                               std::unique_ptr<EditorPreview> preview,
                                               TimelineFormServices services, QObject* parent)
    : QObject(parent), _in(std::move(input)),
      _preview(_in.preset || !preview ? std::make_unique<EditorPreview>() : std::move(preview)) {
    if (!_in.preset) {
        _colorTools = false;
        for (const auto& f : _in.fixtures)
            if (f && f->activeProfile &&
                f->activeProfile->colorChannelMode.contains(QLatin1String("rgb")))
                _colorTools = true;
        for (const auto& f : _in.fixtures)
            if (f &&
                !f->getDMXAddressesOfChannelWithName(QStringLiteral("intensity"), true).empty())
                _hasIntensity = true;
    }
    if (_in.frame && _in.frame->effect)
        loadColorFrom(_in.frame->effect->channelUpdates);
    else if (_in.preset && _in.preset->effect)
        loadColorFrom(_in.preset->effect->channelUpdates);
    else
        loadColorFrom({});
    TimelineFormConfig c = frameConfig(_in, QStringLiteral("New Color"));
    c.createTimelineItem = [this](const QString& name, int ms) {
        return frameFrom(_in, name, ms, buildEffect(name, ms));
    };
    c.createPreset = [this](const QString& category, const QString& name, int ms) {
        return presetFrom(_in, category, name, ms, buildEffect(name, ms));
    };
    _frame = new TimelineFormWrapperState(std::move(c), std::move(services), this);
}

void ColorTimelineFormState::loadColorFrom(const ChannelUpdates& updates) {
    const auto* color = firstNamed(updates, QStringLiteral("color"), false);
    const auto* brightness = firstNamed(updates, QStringLiteral("brightness"), false);
    const auto* dimmer = firstNamed(updates, QStringLiteral("dimmer"), false);
    const auto* saturation = firstNamed(updates, QStringLiteral("saturation"), false);
    if (!color || !brightness) {
        _initial = hslOf(KLColors::blue);
    } else {
        _initial = Hsl{double(color->value), saturation ? saturation->value / 100.0 : 1.0,
                       brightness->value / 100.0};
    }
    _hue = std::trunc(_initial.hue);
    _saturation = _initial.saturation;
    _lightness = _initial.lightness;
    if (dimmer) _dimmer = dimmer->value;
}

bool ColorTimelineFormState::showExtendedSwitch() const {
    for (const auto& f : _in.fixtures) {
        const QString mode =
            f && f->activeProfile ? f->activeProfile->colorChannelMode : QStringLiteral("rgb");
        // Every red-green-blue layout with an emitter more than the three.
        if (convertHueToDMXValues(mode, 0, 1, 0.5, false).size() > 3) return true;
    }
    return false;
}

bool ColorTimelineFormState::extendedMixing() const {
    return !useStandardRgbColor();
}

bool ColorTimelineFormState::showDimmer() const {
    return _in.preset || _hasIntensity;
}

QColor ColorTimelineFormState::color() const {
    return QColor::fromHslF(std::clamp(_hue / 360.0, 0.0, 1.0), std::clamp(_saturation, 0.0, 1.0),
                            std::clamp(_lightness, 0.0, 1.0));
}

void ColorTimelineFormState::setIntensity(int value) {
    if (auto* out = _preview->out()) {
        auto batch = out->batch();
        for (const auto& f : _in.fixtures)
            if (f) out->setDMXByChannelNameOnFixture(QStringLiteral("intensity"), value, *f, true);
    }
}

void ColorTimelineFormState::firstShown() {
    if (_shown) return;
    _shown = true;
    _percent = percentPreference();
    if (_preview->enabled()) {
        if (_in.frame && _in.frame->effect) {
            _preview->begin(_in.fixtures, _in.frame->effect.get());
            // The lights show the dimmer the fader shows and the scene saves (255 for a scene
            // stored without one), not a level of their own.
            setIntensity(static_cast<int>(_dimmer));
        } else {
            _preview->begin(_in.fixtures);
            _dimmer = 128;
            setIntensity(128);
        }
    }
    colorChanged(_initial.hue, _initial.saturation, _initial.lightness);
}

void ColorTimelineFormState::colorChanged(double hue, double saturation, double lightness) {
    if (!std::isfinite(hue) || !std::isfinite(saturation) || !std::isfinite(lightness)) return;
    if (auto* out = _preview->out()) {
        auto batch = out->batch();
        for (const auto& f : _in.fixtures)
            if (f) out->setColorDMXOnFixture(*f, hue, saturation, lightness);
    }
    _hue = std::trunc(hue);
    _saturation = std::clamp(saturation, 0.0, 1.0);
    _lightness = std::clamp(lightness, 0.0, 1.0);
    _preview->flush();
    emit changed();
}

void ColorTimelineFormState::touchRing(double x, double y, double w, double h) {
    if (w <= 0 || h <= 0) return;
    double deg = std::atan2(y - h / 2, x - w / 2) * 180.0 / M_PI;
    if (deg < 0) deg += 360;
    colorChanged(deg, _saturation, _lightness);
}

QVariantList ColorTimelineFormState::palette() const {
    QVariantList out;
    for (const KLColorSwatch& swatch : ColorPalette::basicPalette().swatches)
        out.push_back(swatch.color());
    return out;
}

void ColorTimelineFormState::pickSwatch(int index) {
    const std::vector<KLColorSwatch> swatches = ColorPalette::basicPalette().swatches;
    if (index < 0 || index >= int(swatches.size())) return;
    const QColor c = swatches[size_t(index)].color();
    // The wheel's own conversion, so a swatch lands where the ring and the tracks would put it.
    const Hsl hsl = rgbToHsl(Rgb8{c.red(), c.green(), c.blue()});
    colorChanged(hsl.hue, hsl.saturation, hsl.lightness);
}

void ColorTimelineFormState::touchLightness(double x, double width) {
    if (width <= 0) return;
    colorChanged(_hue, _saturation, std::clamp(x / width, 0.0, 1.0));
}

void ColorTimelineFormState::touchSaturation(double x, double width) {
    if (width <= 0) return;
    colorChanged(_hue, std::clamp(x / width, 0.0, 1.0), _lightness);
}

void ColorTimelineFormState::dimmerMoved(double value) {
    if (!std::isfinite(value)) return;
    _dimmerIncluded = true;
    _dimmer = std::clamp(value, 0.0, 255.0);
    setIntensity(static_cast<int>(_dimmer));
    _preview->flush();
    emit changed();
}

void ColorTimelineFormState::setDimmerIncluded(bool on) {
    // Only the switch: the dimmer is always saved.
    _dimmerIncluded = on;
    emit changed();
}

void ColorTimelineFormState::setExtendedMixing(bool on) {
    if (setStandardRgb)
        setStandardRgb(!on);
    else
        setUseStandardRgbColor(!on);
    colorChanged(_hue, _saturation, _lightness);
}

Effect ColorTimelineFormState::buildEffect(const QString& name, int durationMs) const {
    ChannelUpdates u{
        {QStringLiteral("color"), static_cast<int>(_hue)},
        {QStringLiteral("brightness"), percentOf(_lightness)},
        {QStringLiteral("saturation"), percentOf(_saturation)},
        {QStringLiteral("dimmer"), static_cast<int>(_dimmer)},
    };
    return Effect(editedEffectId(_in, false), name, QStringLiteral("color"), std::move(u),
                  durationMs);
}

// ---- pan and tilt ----

GraphTimelineFormState::GraphTimelineFormState(SceneEditorInput input,
                                               std::unique_ptr<EditorPreview> preview,
                                               TimelineFormServices services, QObject* parent)
    : QObject(parent), _in(std::move(input)),
      _preview(_in.preset || !preview ? std::make_unique<EditorPreview>() : std::move(preview)) {
    const EffectPtr source = _in.frame    ? _in.frame->effect
                             : _in.preset ? _in.preset->effect
                                          : nullptr;
    if (source) {
        if (const auto* p = firstNamed(source->channelUpdates, QStringLiteral("pan"), true))
            _pan = _startPan = p->value;
        if (const auto* t = firstNamed(source->channelUpdates, QStringLiteral("tilt"), true))
            _tilt = _startTilt = t->value;
    }
    TimelineFormConfig c = frameConfig(_in, QStringLiteral("Pan / Tilt"));
    c.createTimelineItem = [this](const QString& name, int ms) {
        auto f = frameFrom(_in, name, ms, buildEffect(name, ms));
        // The opener sets the place of every frame it inserts or updates.
        f->layoutIndex = -1;
        return f;
    };
    c.createPreset = [this](const QString& category, const QString& name, int ms) {
        return presetFrom(_in, category, name, ms, buildEffect(name, ms));
    };
    _frame = new TimelineFormWrapperState(std::move(c), std::move(services), this);
}

void GraphTimelineFormState::firstShown() {
    if (_shown) return;
    _shown = true;
    if (_in.preset) return;
    bool pan = false, tilt = false;
    for (const auto& f : _in.fixtures) {
        if (!f) continue;
        pan = pan || !f->getDMXAddressesOfChannelWithName(QStringLiteral("pan"), false).empty();
        tilt = tilt || !f->getDMXAddressesOfChannelWithName(QStringLiteral("tilt"), false).empty();
    }
    _toolsPt = pan && tilt;
    _preview->begin(_in.fixtures, _in.frame ? _in.frame->effect.get() : nullptr);
    // The pad reports its starting place once it is drawn.
    if (_toolsPt)
        panTiltChanged(_startPan, _startTilt);
    else
        emit changed();
}

void GraphTimelineFormState::touchPad(double x, double y, double side) {
    if (side <= 0 || !std::isfinite(x) || !std::isfinite(y)) return;
    const double h = std::clamp(x / side * 2 - 1, -1.0, 1.0);
    const double v = std::clamp(y / side * 2 - 1, -1.0, 1.0);
    panTiltChanged(padCoarseValue(h), padCoarseValue(v));
}

namespace {
// Where a coarse value sits on the pad: the inverse of padCoarseValue.
double padPlace(double value) {
    return std::clamp((256 - value) / 128.0 - 1, -1.0, 1.0);
}
} // namespace

double GraphTimelineFormState::dotX() const {
    return padPlace(_pan);
}

double GraphTimelineFormState::dotY() const {
    return padPlace(_tilt);
}

void GraphTimelineFormState::panTiltChanged(int pan, int tilt) {
    pan = std::clamp(pan, 0, 255);
    tilt = std::clamp(tilt, 0, 255);
    if (auto* out = _preview->out()) {
        auto batch = out->batch();
        for (const auto& f : _in.fixtures) {
            if (!f) continue;
            out->setDMXByChannelNameOnFixture(QStringLiteral("pan"), pan, *f, false);
            out->setDMXByChannelNameOnFixture(QStringLiteral("tilt"), tilt, *f, false);
        }
    }
    _pan = pan;
    _tilt = tilt;
    _preview->flush();
    emit changed();
}

Effect GraphTimelineFormState::buildEffect(const QString& name, int durationMs) const {
    ChannelUpdates u{{QStringLiteral("pan"), static_cast<int>(_pan)},
                     {QStringLiteral("tilt"), static_cast<int>(_tilt)}};
    return Effect(editedEffectId(_in, false), name, QStringLiteral("graph"), std::move(u),
                  durationMs);
}

} // namespace kl
