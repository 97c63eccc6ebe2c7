#pragma once
// AnimationTimelineFormState: the animation scene editor ("create-animation-frame",
// "edit-animation-frame"). It lists every channel name of the row's fixtures once; each channel
// either follows a curve (loop speed, mirror, minimum, maximum) or holds a fixed value set with
// a DMX slider. The play button previews the scene on the rig for the hold time.
//
// Preview: once the page is shown (pageShown) the editor DMX session makes the editor layer
// the only source of the output; every slider move, animation tick and test start writes into
// that layer by channel name and flushes. close() (and the destructor) end the session, which
// gives the output back to its other layers.
//
// Edits are made on the editor's own copies of the frame's animation records: nothing reaches
// the show unless the built frame is saved. One animation per curved channel (the template) is
// what is saved; it is rebuilt from its record after every change of an open panel.
// Animations tick on the application clock. UI thread only.

#include "Controllers/LiveControl/fader_rows_model.h"
#include "Models/Data/effect_preset.h"
#include "Models/Data/ez_animation.h"
#include "Models/Data/show.h"

#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <map>
#include <memory>

namespace kl {

class DmxOutputService;
class EditorDmxSession;

class AnimationTimelineFormState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList channels READ channels NOTIFY channelsChanged)
    // The same rows as a model whose rows stay while their number does: the panel (and the
    // slider) under a finger stays the same object through a drag.
    Q_PROPERTY(QAbstractItemModel* channelRows READ channelRows CONSTANT)
    Q_PROPERTY(QVariantMap levels READ levels NOTIFY levelsChanged)
    Q_PROPERTY(bool testRunning READ testRunning NOTIFY testChanged)
    Q_PROPERTY(int holdTimeMs READ holdTimeMs NOTIFY holdTimeChanged)
    Q_PROPERTY(QStringList curveNames READ curveNames CONSTANT)
    Q_PROPERTY(QString defaultName READ defaultName CONSTANT)
public:
    static constexpr auto kNoAnimation = "You must have at least one animation";

    // `frame` none: a new scene. `dmx` writes into the editor layer; either may be none (no
    // preview).
    AnimationTimelineFormState(RowPtr row, ShowConfig showConfig, FramePtr frame,
                               std::shared_ptr<DmxOutputService> dmx,
                               std::shared_ptr<EditorDmxSession> session,
                               QObject* parent = nullptr);
    ~AnimationTimelineFormState() override;

    QVariantList channels() const;
    QAbstractItemModel* channelRows() const { return _rows.get(); }
    QVariantMap levels() const { return _levels; }
    bool testRunning() const { return _testRunning; }
    int holdTimeMs() const { return _holdTimeMs; }
    QStringList curveNames() const;
    QString defaultName() const { return QStringLiteral("Animation"); }
    // A value that is saved changed (opening or closing a panel is not a change).
    bool edited() const { return _edited; }

    // The listed records, in list order (tests and the page).
    const std::vector<AnimationChannelFunction>& records() const { return _records; }
    const EZAnimation* templateOf(const QString& channel) const;
    std::optional<int> fixedValue(const QString& channel) const;
    bool mirrorOf(const QString& channel) const;

    Q_INVOKABLE void pageShown();
    Q_INVOKABLE void close();
    Q_INVOKABLE void setHoldTime(int ms);

    Q_INVOKABLE void toggleExpanded(const QString& channel);
    Q_INVOKABLE void selectCurve(const QString& channel, const QString& curveName);
    // Seconds, at least 0.5; the loop time becomes the value x 1000, truncated.
    Q_INVOKABLE void setLoopSeconds(const QString& channel, double seconds);
    Q_INVOKABLE void setMirror(const QString& channel, bool on);
    Q_INVOKABLE void toggleMirror(const QString& channel);
    // Whole DMX values, clamped to 0..255.
    Q_INVOKABLE void setMin(const QString& channel, int value);
    Q_INVOKABLE void setMax(const QString& channel, int value);
    // Removes the curve and the fixed value.
    Q_INVOKABLE void clearChannel(const QString& channel);
    Q_INVOKABLE void sliderMoved(const QString& channel, double value);
    // The play and stop button.
    Q_INVOKABLE void toggleTest();
    // The number pads "Set loop speed", "Set Minimum DMX Value" and "Set Maximum DMX Value".
    Q_INVOKABLE void openLoopPad(QObject* context, const QString& channel);
    Q_INVOKABLE void openMinPad(QObject* context, const QString& channel);
    Q_INVOKABLE void openMaxPad(QObject* context, const QString& channel);

    FramePtr createTimelineItem(const QString& name, int durationMs) const;
    EffectPresetPtr createPreset(const QString& category, const QString& name,
                                 int durationMs) const;

signals:
    void channelsChanged();
    void levelsChanged();
    void testChanged();
    void holdTimeChanged();
    void editedChanged();

private:
    AnimationChannelFunction* record(const QString& channel);
    int repeatCountFor(int loopTimeMs) const;
    void rebuildTemplate(const QString& channel);
    void disposeTemplate(const QString& channel);
    void startBackground(const QString& channel);
    void stopBackground(const QString& channel);
    void startVisualiser(const QString& channel);
    void stopVisualisers();
    void stopTest();
    void writeChannel(const QString& channel, int value);
    void writeAndShow(const QString& channel, int value);
    void changed(const QString& channel);
    void markEdited();
    // Null when no channel has a template.
    EffectPtr buildEffect(const QString& name, int durationMs) const;

    RowPtr _row;
    ShowConfig _config;
    FramePtr _frame;
    std::vector<FixturePtr> _fixtures;
    std::shared_ptr<DmxOutputService> _dmx;
    std::shared_ptr<EditorDmxSession> _session;
    bool _sessionBegun = false;
    bool _closed = false;

    int _holdTimeMs = 1000;
    std::vector<AnimationChannelFunction> _records;
    std::map<QString, bool> _mirror;
    // The saved animations, and the order in which the channels got them.
    std::map<QString, std::unique_ptr<EZAnimation>> _templates;
    std::vector<QString> _templateOrder;
    std::map<QString, std::unique_ptr<EZAnimation>> _background;
    std::map<QString, std::unique_ptr<EZAnimation>> _visualisers;
    std::map<QString, int> _fixed;
    std::map<QString, double> _sliderPosition;
    QVariantMap _levels;
    std::unique_ptr<FaderRowsModel> _rows;
    bool _testRunning = false;
    bool _edited = false;
    Timer _testTimer;
};

} // namespace kl
