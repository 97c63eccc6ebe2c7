#pragma once
// SequenceEditorNotifier: the small show of one row that the sequence editor edits, its child
// scenes laid end to end as frames. The sequence editor page builds that show when it opens and
// hands it over with initialize(); the timeline in its sequence mode and its frame sheet then
// insert, move and remove children here. Nothing is stored: the page reads the children back
// when the user saves, and leaving without saving simply lets the holder go.
//
//   kl::Watch<kl::SequenceEditorNotifier> seq = container.watch(kl::sequenceEditorProvider);
//   seq->initialize(show);                  // temporary ids, normalised, published
//   seq->addFrame(frame, 1, rowId);         // a copy goes in at index 1
//
// Temporary ids: a child never stored has id 0; the holder numbers such frames -1, -2, ... so
// that every child frame is distinct while it is edited. The counter only counts down for the
// life of the holder. These ids stay inside the editor: the saved sequence holds the children's
// effects, not their frames.
//
// Every edit copies the published show (rows and frames, effects shared) and publishes the
// copy at once; a show's `insideSequence` is true. addFrame and removeFrame with a row the show
// does not hold throw kl::KLException before anything is published. UI thread only.

#include "Models/Data/show.h"
#include "Providers/core/state_container.h"

#include <QObject>

namespace kl {

class SequenceEditorNotifier : public QObject {
    Q_OBJECT
public:
    explicit SequenceEditorNotifier(QObject* parent = nullptr);

    // The published show (the empty show until initialize).
    ShowPtr show() const { return _show; }
    // The frames of the first row.
    std::vector<FramePtr> children() const;

    // Takes the show object itself: numbers its unstored frames, normalises it, publishes it.
    void initialize(ShowPtr show);
    // Inserts a copy of the frame (sharing its effect) at `layoutIndex` of the row.
    void addFrame(const FramePtr& frame, int layoutIndex, int rowId);
    // Moves or replaces the frame with the same id; it goes to the row of its `rowId` at its
    // `layoutIndex`.
    void updateFrame(const FramePtr& frame);
    // Removes the frame; an id the row does not hold changes nothing.
    void removeFrame(int frameId, int rowId);
    // Stretches or shrinks the children (and the children of nested sequences) to a new total.
    void updateShowTime(int totalMs);

signals:
    void changed();

private:
    ShowPtr copyState() const;
    static RowPtr rowOf(const ShowData& show, int rowId);
    void publish(ShowPtr next);

    ShowPtr _show;
    int _nextId = -1;
};

// One for the whole application, discarded when nothing watches it.
extern Provider<SequenceEditorNotifier> sequenceEditorProvider;

} // namespace kl
