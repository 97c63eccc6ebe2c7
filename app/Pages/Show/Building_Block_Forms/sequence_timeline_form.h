#pragma once
// SequenceTimelineFormState: the sequence editor ("create-sequence-frame", "edit-sequence-frame").
// A sequence frame's children are edited as the frames of a small show of one row, held by
// SequenceEditorNotifier (sequenceEditorProvider) and drawn by the timeline in its sequence
// mode. The page builds that show when it opens and hands it over once the page is shown; on
// save it reads the children back into one sequence effect. It stores nothing.
//
// The children are deep copies of the edited frame's children (their effects too), so nothing
// the user does here reaches the show before a save, and the temporary ids the holder gives
// them stay on the copies.
//
// The hold time follows the children (their sum, the show's frame time for none); a hold time
// set by the user stretches or shrinks them all. UI thread only.

#include "Models/Data/effect_preset.h"
#include "Models/Data/show.h"
#include "Providers/core/state_container.h"

#include <QObject>

namespace kl {

class SequenceEditorNotifier;

class SequenceTimelineFormState : public QObject {
    Q_OBJECT
    Q_PROPERTY(int holdTimeMs READ holdTimeMs NOTIFY holdTimeChanged)
    Q_PROPERTY(QString defaultName READ defaultName CONSTANT)
public:
    // `frame` none: a new sequence.
    SequenceTimelineFormState(ProviderContainer& container, RowPtr row, ShowConfig showConfig,
                              FramePtr frame, QObject* parent = nullptr);
    ~SequenceTimelineFormState() override;

    int holdTimeMs() const { return _holdTimeMs; }
    QString defaultName() const { return QStringLiteral("New Sequence"); }
    // The sequence show built at opening (handed to the holder by pageShown).
    ShowPtr sequenceShow() const { return _sequenceShow; }
    const std::vector<FramePtr>& children() const { return _children; }
    SequenceEditorNotifier* editor() const { return _editor.get(); }

    // After the page's first frame: the holder takes the sequence show.
    Q_INVOKABLE void pageShown();
    // The hold time set on the frame's pad (ms).
    Q_INVOKABLE void setHoldTime(int ms);

    EffectPtr createEffect(const QString& name, int durationMs, bool creatingPreset = false) const;
    FramePtr createTimelineItem(const QString& name, int durationMs) const;
    EffectPresetPtr createPreset(const QString& category, const QString& name,
                                 int durationMs) const;

signals:
    void holdTimeChanged();

private:
    void onPublished();

    RowPtr _row;
    ShowConfig _config;
    FramePtr _frame;
    Watch<SequenceEditorNotifier> _editor;
    ShowPtr _sequenceShow;
    std::vector<FramePtr> _children;
    int _holdTimeMs = 0;
    bool _shown = false;
};

} // namespace kl
