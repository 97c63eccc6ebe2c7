#pragma once
// The animation configurator ("Build-A-Namation" dialog) and the two animation previews.
// The views (EZAnimationConfigurator.qml, EZAnimationVisualizer.qml,
// TimelineAnimationVisualizer.qml) are driven by the animation's own ticks through these
// state holders; they have no timers of their own.

#include "Models/Data/ez_animation.h"
#include "Views/Widgets/number_pad.h"

#include <QObject>
#include <QPointF>
#include <QQuickPaintedItem>
#include <memory>
#include <optional>
#include <vector>

namespace kl {

// The time in whole milliseconds as seconds with two significant digits and "s"
// (1500 -> "1.5s", 250 -> "0.25s", 1000 -> "1.0s", 120000 -> "1.2e+2s").
QString formatAnimationSeconds(Micros time);

// The preview of the configurator: the DMX level as a number and a dot tracing the curve.
class EZAnimationVisualizerState : public QObject {
    Q_OBJECT
    Q_PROPERTY(int level READ level NOTIFY frameChanged)
    Q_PROPERTY(QColor levelColor READ levelColor NOTIFY frameChanged)
    Q_PROPERTY(QColor levelTextColor READ levelTextColor NOTIFY frameChanged)
    Q_PROPERTY(double dotX READ dotX NOTIFY frameChanged)
    Q_PROPERTY(double dotY READ dotY NOTIFY frameChanged)
public:
    explicit EZAnimationVisualizerState(QObject* parent = nullptr);
    ~EZAnimationVisualizerState() override;

    // Shows (and runs) this animation: the previous run stops, the new one starts.
    void show(const EZAnimation& animation);
    void stop();
    bool isRunning() const { return _animation && _animation->isRunning(); }

    int level() const { return _level; }
    const EZAnimationFrameValue& frame() const { return _frame; }
    QColor levelColor() const { return QColor(_level, _level, _level); }
    QColor levelTextColor() const { return QColor(255 - _level, 255 - _level, 255 - _level); }
    // Alignments -1..1: forward t - 1, reverse 1 - t; high levels high.
    double dotX() const;
    double dotY() const;

signals:
    void frameChanged();

private:
    std::unique_ptr<EZAnimation> _animation;
    EZAnimationFrameValue _frame;
    int _level = 0;
};

class EZAnimationConfiguratorState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString curveName READ curveName NOTIFY animationChanged)
    Q_PROPERTY(QString durationText READ durationText NOTIFY animationChanged)
    Q_PROPERTY(QString startDelayText READ startDelayText NOTIFY animationChanged)
    Q_PROPERTY(int minValue READ minValue NOTIFY animationChanged)
    Q_PROPERTY(int maxValue READ maxValue NOTIFY animationChanged)
    Q_PROPERTY(bool loop READ loop NOTIFY animationChanged)
    Q_PROPERTY(bool inverse READ inverse NOTIFY animationChanged)
    Q_PROPERTY(QStringList curveNames READ curveNames CONSTANT)
    Q_PROPERTY(kl::EZAnimationVisualizerState* preview READ preview CONSTANT)
public:
    explicit EZAnimationConfiguratorState(const EZAnimation& animation, QObject* parent = nullptr);
    ~EZAnimationConfiguratorState() override;

    const EZAnimation& animation() const { return *_animation; }
    EZAnimationVisualizerState* preview() const { return _preview; }

    QString curveName() const { return _animation->curve.name; }
    QString durationText() const { return formatAnimationSeconds(_animation->duration); }
    QString startDelayText() const { return formatAnimationSeconds(_animation->startDelay); }
    int minValue() const { return _animation->min; }
    int maxValue() const { return _animation->max; }
    bool loop() const { return _animation->loop; }
    bool inverse() const { return _animation->inverse; }
    QStringList curveNames() const;

    // Edits: each makes a changed copy, stops the current one and restarts the preview.
    Q_INVOKABLE void setCurve(const QString& name);
    Q_INVOKABLE void setDurationSeconds(double seconds);
    Q_INVOKABLE void setStartDelaySeconds(double seconds);
    Q_INVOKABLE void setMin(double v);
    Q_INVOKABLE void setMax(double v);
    Q_INVOKABLE void toggleLoop();
    Q_INVOKABLE void toggleInverse();

    // The number pads of the bands.
    NumberPadBottomDrawer durationPad();
    NumberPadBottomDrawer startDelayPad();
    NumberPadBottomDrawer minPad();
    NumberPadBottomDrawer maxPad();
    Q_INVOKABLE void openCurvePicker(QObject* context);
    Q_INVOKABLE void openDurationPad(QObject* context);
    Q_INVOKABLE void openStartDelayPad(QObject* context);
    Q_INVOKABLE void openMinPad(QObject* context);
    Q_INVOKABLE void openMaxPad(QObject* context);

signals:
    void animationChanged();

private:
    void update(const EZAnimationChanges& changes);
    std::unique_ptr<EZAnimation> _animation;
    EZAnimationVisualizerState* _preview;
};

// The dialog's controller keeps the configurator; Save hands its animation to the owner.
class EZAnimationDialogState : public QObject {
    Q_OBJECT
    Q_PROPERTY(kl::EZAnimationConfiguratorState* configurator READ configurator CONSTANT)
public:
    EZAnimationDialogState(const EZAnimation& animation,
                           std::function<void(const EZAnimation&)> onSave,
                           QObject* parent = nullptr);
    EZAnimationConfiguratorState* configurator() const { return _configurator; }
    Q_INVOKABLE void save();
    Q_INVOKABLE void cancel();

signals:
    void closeRequested();

private:
    EZAnimationConfiguratorState* _configurator;
    std::function<void(const EZAnimation&)> _onSave;
};

// The animation scene editor's preview: a framed plot whose marker leaves a trail, every
// frame handed on to the owner (which sends it as DMX).
class TimelineAnimationVisualizerState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isPlaying READ isPlaying WRITE setIsPlaying NOTIFY playingChanged)
    Q_PROPERTY(double markerX READ markerX NOTIFY frameChanged)
    Q_PROPERTY(double markerY READ markerY NOTIFY frameChanged)
    Q_PROPERTY(int trailLength READ trailLength NOTIFY frameChanged)
public:
    explicit TimelineAnimationVisualizerState(QObject* parent = nullptr);
    ~TimelineAnimationVisualizerState() override;

    std::function<void(const EZAnimationFrameValue&)> onFrame;

    // A new description: the run stops; when playing the trail is cleared and it starts again,
    // otherwise the last trail and marker stay.
    void setAnimation(const EZAnimation& animation);
    bool isPlaying() const { return _playing; }
    void setIsPlaying(bool p);
    // The view appeared (first showing): starts when playing and marks the marker.
    Q_INVOKABLE void firstShown();
    void stop();

    // Alignment of the marker: reverse 1 - t, else t × k - 1 (k = 1 mirrored, 2 otherwise).
    double markerX() const;
    double markerY() const;
    int trailLength() const { return static_cast<int>(_trail.size()); }
    // Points (x, y) in 0..2; the painter tidies and sorts it in place.
    std::vector<QPointF>& trail() { return _trail; }
    // Appends the marker's point (each time the marker is shown). The trail holds one cycle:
    // it starts afresh when a new forward run begins, so a preview left looping does not
    // gather points (and paint time) without end.
    Q_INVOKABLE void markShown();
    // The painter's rule: drop leading points that lie right of their successor, sort by x.
    static void tidyTrail(std::vector<QPointF>& trail);

signals:
    void frameChanged();
    void playingChanged();
    void frame(double level);

private:
    void start();
    std::unique_ptr<EZAnimation> _animation;
    EZAnimationFrameValue _frame;
    std::vector<QPointF> _trail;
    // The frame behind the trail's last point, to see a new forward run begin.
    double _lastLinear = 0;
    bool _lastReversing = false;
    bool _playing = false;
    bool _shown = false;
};

// The trail of TimelineAnimationVisualizer, stroked blue, 1 wide.
class LinePainter : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(kl::TimelineAnimationVisualizerState* visualizer READ state WRITE setState NOTIFY
                   stateChanged)
public:
    explicit LinePainter(QQuickItem* parent = nullptr);
    TimelineAnimationVisualizerState* state() const { return _state; }
    void setState(TimelineAnimationVisualizerState* s);
    void paint(QPainter* p) override;
    // The positions of the trail in a box of this size, after tidying.
    static QList<QPointF> polyline(std::vector<QPointF>& trail, QSizeF size);

signals:
    void stateChanged();

private:
    QPointer<TimelineAnimationVisualizerState> _state;
};

} // namespace kl
