#pragma once
// TimelineMultipleSelectionOptions: the bar under the timeline's rows while multiple selection
// is on ("Edit Selections", "Clear") and the options sheet it opens for the selected scenes:
// copy them into a row, give them one hold time, group them into a sequence, delete them.
// Every change goes to the show's TimelineEditorNotifier (shown at once, stored on its queue);
// afterwards the selection is emptied and multiple selection ends.
//
// The QML bar and sheet bind to this state and call its operations; `closeRequested` asks the
// sheet to close. A hold time is kept as given in whole milliseconds (0.0015 s is 1 ms), but
// for 0, which is kept at 1 ms (see kShortestHoldMs). UI thread only.

#include "Providers/core/state_container.h"

#include <QObject>
#include <QVariantList>

namespace kl {

class TimelineEditorNotifier;
class TimelineSelectionsNotifier;
class TimelineFlagNotifier;
class TimelineZoomNotifier;
class TimelineFrameData;

class TimelineMultipleSelectionState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
    // "default", "copy" or "duration".
    Q_PROPERTY(QString optionsMode READ optionsMode NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(bool copyAllowed READ copyAllowed NOTIFY changed)
    Q_PROPERTY(bool durationAllowed READ durationAllowed NOTIFY changed)
    Q_PROPERTY(bool sequenceAllowed READ sequenceAllowed NOTIFY changed)
    // {id, name} of every row of the edited show, in row order.
    Q_PROPERTY(QVariantList rowChoices READ rowChoices NOTIFY changed)
    Q_PROPERTY(int copyTargetRowId READ copyTargetRowId NOTIFY changed)
    Q_PROPERTY(QString durationText READ durationText NOTIFY changed)
public:
    // A hold time of no length is kept at 1 ms: a scene of 0 ms is drawn 0 pixels wide at every
    // zoom, so it can never be seen or tapped again, and the bake gives it no frame, so it never
    // plays. Every other time is kept as given.
    static constexpr int kShortestHoldMs = 1;

    TimelineMultipleSelectionState(ProviderContainer& container, int showId,
                                   QObject* parent = nullptr);
    ~TimelineMultipleSelectionState() override;

    bool shown() const;
    int count() const;
    QString optionsMode() const { return _mode; }
    QString title() const;
    // All selected scenes lie in the row of the first (and there is one).
    bool copyAllowed() const;
    // No selected scene is a sequence.
    bool durationAllowed() const;
    bool sequenceAllowed() const { return durationAllowed() && copyAllowed(); }
    QVariantList rowChoices() const;
    int copyTargetRowId() const { return _copyTarget; }
    QString durationText() const { return _durationText; }

    // "Edit Selections": the copy target, the selection sorted, the preview stopped; the page
    // then opens the sheet. False when the selection is empty.
    Q_INVOKABLE bool openOptions();
    // The sheet closed by whatever road.
    Q_INVOKABLE void sheetClosed();
    // "Clear" in the bar.
    Q_INVOKABLE void clear();
    // The sheet's close button: back to the list of options; the selection stays.
    Q_INVOKABLE void closeSheet();
    Q_INVOKABLE void chooseCopy();
    Q_INVOKABLE void chooseDuration();
    Q_INVOKABLE void groupIntoSequence();
    Q_INVOKABLE void deleteSelected();
    Q_INVOKABLE void setCopyTarget(int rowId);
    Q_INVOKABLE void applyCopy();
    // The number pad's value, written as the shortest decimal text with a decimal point.
    Q_INVOKABLE void applyDurationSeconds(double seconds);
    // The field's text as seconds (1 when it does not read as a number).
    Q_INVOKABLE double durationSeconds() const;
    // The hold-time field's tap: the number pad "Set Frame Time" over `context`'s window.
    Q_INVOKABLE void openNumberPad(QObject* context);
    Q_INVOKABLE void saveDuration();

    // "2.0" for 2, "2.5" for 2.5.
    static QString secondsText(double seconds);
    // The hold time the "Save" button stores for the field's text.
    static int holdMsForText(const QString& text);

signals:
    void changed();
    void closeRequested();

private:
    void finish();

    ProviderContainer& _container;
    int _showId;
    Watch<TimelineEditorNotifier> _editor;
    Watch<TimelineSelectionsNotifier> _selections;
    Watch<TimelineFlagNotifier> _multiSelect;
    Watch<TimelineFlagNotifier> _killSwitch;
    Watch<TimelineZoomNotifier> _zoom;
    QString _mode = QStringLiteral("default");
    int _copyTarget = 0; // 0: none yet
    QString _durationText = QStringLiteral("1.0");
};

} // namespace kl
