#pragma once
// The page states of the sliders, colour and pan and tilt scene editors: each makes its body,
// hands the scene editor frame (TimelineFormWrapperState) its two builders, and answers the
// request that opened it through the frame. Routes:
//   sliders "create-custom-frame", "edit-sliders-frame" (and any type without an editor)
//   colour  "create-color-frame", "edit-color-frame"
//   pan/tilt "create-pt-frame", "edit-graph-frame"
//   all three "edit-preset" (chosen by the preset's effect type)
// The frames they build carry no preset link of the edited frame: saving detaches. Each
// previews on the rig through the editor layer, except while a preset is edited.
// UI thread only.

#include "Pages/Show/Building_Block_Forms/editor_preview.h"
#include "Pages/Show/Building_Block_Forms/sliders_editor_body.h"
#include "Pages/Show/Building_Block_Forms/timeline_form_wrapper.h"
#include "Pages/Show/editor_requests.h"

#include <QColor>
#include <QObject>
#include <QVariantList>
#include <memory>

namespace kl {

class ProviderContainer;

// What every editor page is opened with, taken from the request.
struct SceneEditorInput {
    std::vector<FixturePtr> fixtures;
    ShowConfig settings;
    FramePtr frame;
    EffectPresetPtr preset;
};
SceneEditorInput sceneEditorInput(const FrameEditorRequest& request);

class SlidersTimelineFormState : public QObject {
    Q_OBJECT
    Q_PROPERTY(kl::TimelineFormWrapperState* frame READ frame CONSTANT)
    Q_PROPERTY(kl::SlidersEditorBody* body READ body CONSTANT)
public:
    SlidersTimelineFormState(SceneEditorInput input, std::unique_ptr<EditorPreview> preview,
                             TimelineFormServices services, QObject* parent = nullptr);
    TimelineFormWrapperState* frame() const { return _frame; }
    SlidersEditorBody* body() const { return _body; }
    Effect buildEffect(const QString& name, int durationMs) const;

private:
    SceneEditorInput _in;
    SlidersEditorBody* _body;
    TimelineFormWrapperState* _frame;
};

// The colour scene: one hue, saturation and lightness and a dimmer for all its fixtures.
class ColorTimelineFormState : public QObject {
    Q_OBJECT
    Q_PROPERTY(kl::TimelineFormWrapperState* frame READ frame CONSTANT)
    Q_PROPERTY(bool colorTools READ colorTools CONSTANT)
    Q_PROPERTY(bool showExtendedSwitch READ showExtendedSwitch CONSTANT)
    Q_PROPERTY(bool extendedMixing READ extendedMixing NOTIFY changed)
    Q_PROPERTY(bool showDimmer READ showDimmer CONSTANT)
    Q_PROPERTY(double hue READ hue NOTIFY changed)
    Q_PROPERTY(double saturation READ saturation NOTIFY changed)
    Q_PROPERTY(double lightness READ lightness NOTIFY changed)
    Q_PROPERTY(double dimmer READ dimmer NOTIFY changed)
    Q_PROPERTY(bool dimmerIncluded READ dimmerIncluded NOTIFY changed)
    Q_PROPERTY(bool percent READ percent NOTIFY changed)
    Q_PROPERTY(QColor color READ color NOTIFY changed)
    // The swatches of the basic palette, in its order.
    Q_PROPERTY(QVariantList palette READ palette CONSTANT)
    // The wheel's starting hue (0..360), saturation and lightness (0..1).
    Q_PROPERTY(double initialHue READ initialHue CONSTANT)
    Q_PROPERTY(double initialSaturation READ initialSaturation CONSTANT)
    Q_PROPERTY(double initialLightness READ initialLightness CONSTANT)
public:
    ColorTimelineFormState(SceneEditorInput input, std::unique_ptr<EditorPreview> preview,
                           TimelineFormServices services, QObject* parent = nullptr);
    TimelineFormWrapperState* frame() const { return _frame; }
    bool colorTools() const { return _colorTools; }
    bool showExtendedSwitch() const;
    bool extendedMixing() const;
    bool showDimmer() const;
    double hue() const { return _hue; }
    double saturation() const { return _saturation; }
    double lightness() const { return _lightness; }
    double dimmer() const { return _dimmer; }
    bool dimmerIncluded() const { return _dimmerIncluded; }
    bool percent() const { return _percent; }
    QColor color() const;
    double initialHue() const { return _initial.hue; }
    double initialSaturation() const { return _initial.saturation; }
    double initialLightness() const { return _initial.lightness; }

    Q_INVOKABLE void firstShown();
    // The wheel: hue 0..360, saturation and lightness 0..1.
    Q_INVOKABLE void colorChanged(double hue, double saturation, double lightness);
    // Touches on the wheel: the hue ring of a box w x h, and the lightness and saturation
    // tracks `width` long.
    Q_INVOKABLE void touchRing(double x, double y, double w, double h);
    Q_INVOKABLE void touchLightness(double x, double width);
    Q_INVOKABLE void touchSaturation(double x, double width);
    QVariantList palette() const;
    // A tap on swatch `index` of the palette: its colour's hue, saturation and lightness.
    Q_INVOKABLE void pickSwatch(int index);
    Q_INVOKABLE void dimmerMoved(double value);
    Q_INVOKABLE void setDimmerIncluded(bool on);
    Q_INVOKABLE void setExtendedMixing(bool on);
    Effect buildEffect(const QString& name, int durationMs) const;

    // Stores the standard-RGB preference (the "Extended LED mixing" switch is its opposite);
    // none: only the conversion's switch is set.
    std::function<void(bool standardRgb)> setStandardRgb;

signals:
    void changed();

private:
    void loadColorFrom(const ChannelUpdates& updates);
    void setIntensity(int value);

    SceneEditorInput _in;
    std::unique_ptr<EditorPreview> _preview;
    TimelineFormWrapperState* _frame;
    Hsl _initial{0, 1, 0.5};
    double _hue = 0;
    double _saturation = 1;
    double _lightness = 0.5;
    double _dimmer = 255;
    bool _dimmerIncluded = true;
    bool _colorTools = true;
    bool _hasIntensity = false;
    bool _percent = false;
    bool _shown = false;
};

// The pan and tilt scene: one position of the moving heads, picked on a pad.
class GraphTimelineFormState : public QObject {
    Q_OBJECT
    Q_PROPERTY(kl::TimelineFormWrapperState* frame READ frame CONSTANT)
    Q_PROPERTY(bool showPad READ showPad NOTIFY changed)
    Q_PROPERTY(int pan READ pan NOTIFY changed)
    Q_PROPERTY(int tilt READ tilt NOTIFY changed)
    Q_PROPERTY(int startPan READ startPan CONSTANT)
    Q_PROPERTY(int startTilt READ startTilt CONSTANT)
    // The dot on the pad, each -1..1 (left or top edge: full pan or tilt).
    Q_PROPERTY(double dotX READ dotX NOTIFY changed)
    Q_PROPERTY(double dotY READ dotY NOTIFY changed)
public:
    GraphTimelineFormState(SceneEditorInput input, std::unique_ptr<EditorPreview> preview,
                           TimelineFormServices services, QObject* parent = nullptr);
    TimelineFormWrapperState* frame() const { return _frame; }
    bool showPad() const { return _toolsPt || _in.preset; }
    int pan() const { return static_cast<int>(_pan); }
    int tilt() const { return static_cast<int>(_tilt); }
    int startPan() const { return _startPan; }
    int startTilt() const { return _startTilt; }

    Q_INVOKABLE void firstShown();
    // The pad's report (0..255 each).
    Q_INVOKABLE void panTiltChanged(int pan, int tilt);
    // A tap or drag at (x, y) on a pad `side` pixels square.
    Q_INVOKABLE void touchPad(double x, double y, double side);
    // The pad's reset button: the centre, 128 and 128.
    Q_INVOKABLE void reset() { panTiltChanged(128, 128); }
    double dotX() const;
    double dotY() const;
    Effect buildEffect(const QString& name, int durationMs) const;

signals:
    void changed();

private:
    SceneEditorInput _in;
    std::unique_ptr<EditorPreview> _preview;
    TimelineFormWrapperState* _frame;
    double _pan = 0;
    double _tilt = 0;
    int _startPan = 0;
    int _startTilt = 0;
    bool _toolsPt = false;
    bool _shown = false;
};

} // namespace kl
