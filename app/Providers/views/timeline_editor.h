#pragma once
// TimelineEditorNotifier: the model behind the timeline editor, one per show. It loads the
// show (patch, fixtures, groups, rows, frames, effects) from the local store, publishes each
// edit at once, and then stores it through its PersistQueue: one step per edit, each step one
// transaction, run one at a time in the order of the edits.
//
//   auto editor = std::make_unique<kl::TimelineEditorNotifier>(store, showId, userId);
//   editor->build();                                  // loading -> loaded
//   editor->addFrame(frame, 0, rowId);                // shown now, stored in the background
//
// Ids: every id in the held show is a local id of the store. New frames, copies and new
// sequences hold a provisional negative id of their own until their step has committed and
// they receive their stored ids (and their effects' ids); a later step that names a
// provisional id reaches the record that the earlier step made. A step that fails is rolled back as
// a whole; the editor then reloads the show from the store once its queue has drained (so the
// screen never keeps an edit that was not stored) and emits persistFailed with the error text for
// the page to show.
//
// A page may have the rows it shows read first (readRowsFirst, in the turn that built the editor):
// the editor then reads those rows' scenes alone, offers them as firstRows() while it is still
// loading, and reads the other rows once the page asks (readRest) or kRestAfter has passed; the
// first rows' scenes join them as they are, so that no scene is read or built twice. Only the
// whole show is ever held, edited, stored or played; firstRows() is for drawing.
//
// UI thread only. QML reaches the id-based edits through Q_INVOKABLE; frame objects are
// passed from C++.

#include "Controllers/Helpers/clock.h"
#include "Controllers/Helpers/effect_persistence.h"
#include "Controllers/Helpers/future_guard.h"
#include "Controllers/Helpers/show_store.h"
#include "Models/Data/show.h"
#include "Providers/views/persist_queue.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QPromise>
#include <map>
#include <mutex>
#include <optional>

namespace kl {

// The shared operations of the timeline steps (database worker, inside a step's transaction).
struct TimelineSteps {
    ShowStore store;
    int showId = 0;
    std::optional<QString> userId;
    // Provisional frame id -> the id its step stored it under.
    struct Provisional {
        std::mutex lock;
        std::map<int, int> stored;
    };
    std::shared_ptr<Provisional> provisional = std::make_shared<Provisional>();

    // The stored id of a frame id as the editor shows it (0 when it was never stored).
    int storedId(int frameId) const;
    void noteStored(int provisionalId, int storedId) const;
    // The stored ids of frame ids (those never stored are left out).
    std::vector<int> storedIds(const std::vector<int>& frameIds) const;

    TimelineFrameSnapshot frameSnapshot(int localId, int effectId, int rowId,
                                        const TimelineFrameData& f, int layoutIndex,
                                        std::optional<int> link) const;
    // Frames first, then their former effects, each only when no other frame or preset uses it.
    void deleteFramesAndEffectsIn(const std::vector<int>& frameIds) const;
    void deleteEffectIfUnusedIn(int effectId) const;
    // The show's stored total time follows its longest stored row (never below the default).
    void recalculateTotalTimeIn() const;
    void reindexRowIn(int rowId) const;
};

class TimelineEditorNotifier : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool hasShow READ hasShow NOTIFY stateChanged)
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
    Q_PROPERTY(int totalTime READ totalTime NOTIFY stateChanged)
    Q_PROPERTY(int rowCount READ rowCount NOTIFY stateChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    TimelineEditorNotifier(ShowStore store, int showId, std::optional<QString> userId,
                           QObject* parent = nullptr);
    ~TimelineEditorNotifier() override;

    int showId() const { return _showId; }
    // The held show; null while loading, after an error, or when the show is not stored.
    ShowPtr show() const { return _show; }
    bool loading() const { return _loading; }
    bool hasShow() const { return bool(_show); }
    QString error() const { return _error; }
    int totalTime() const { return _show ? _show->totalTime : 0; }
    int rowCount() const { return _show ? int(_show->timelineRows.size()) : 0; }
    bool busy() const { return _queue.processing() || _queue.pending() > 0; }

    // Loads the show; completes when the state is loaded (or failed). The read begins on the
    // next turn of the event loop, so that the page the editor was made for may first ask for
    // the rows it shows.
    QFuture<void> build();
    // The first `rows` rows (in layout order) are read before the rest; asked once the read has
    // begun, or with no rows, it changes nothing.
    void readRowsFirst(int rows);
    // The show with only the first rows' scenes (the other rows empty), while the whole show is
    // still read; null otherwise. For drawing only: edits wait for the whole show.
    ShowPtr firstRows() const { return _first; }
    // Reads the rest now, once the first rows are in (a page's first frame is drawn).
    void readRest();
    // Until then the rest is read this long after the first rows arrived, whatever the page does.
    static constexpr auto kRestAfter = std::chrono::milliseconds(250);
    // Replaces the held show by a fresh load, read once every edit queued so far is stored; a
    // failed load leaves the state as it was.
    QFuture<void> refreshFromDb();
    Q_INVOKABLE void reload() { refreshFromDb(); }

    QFuture<void> removeFrame(int frameId, int rowId);
    QFuture<void> updateFrame(const FramePtr& frame);
    QFuture<void> addFrame(const FramePtr& frame, int layoutIndex, int rowId);
    QFuture<void> copyFrames(const std::vector<FramePtr>& frames, int rowId);
    QFuture<void> createSequence(const std::vector<FramePtr>& frames);
    QFuture<void> deleteFrames(const QList<int>& frameIds);
    QFuture<void> updateFrameDurations(const QList<int>& frameIds, int durationMs);
    QFuture<void> deleteRow(int rowId);
    QFuture<void> clearRow(int rowId);
    // Completes when every step queued so far has been stored.
    QFuture<void> flushQueue();

    Q_INVOKABLE void removeFrameAt(int frameId, int rowId) { removeFrame(frameId, rowId); }
    Q_INVOKABLE void deleteFrameIds(const QList<int>& ids) { deleteFrames(ids); }
    Q_INVOKABLE void setFrameDurations(const QList<int>& ids, int ms) {
        updateFrameDurations(ids, ms);
    }
    Q_INVOKABLE void removeRow(int rowId) { deleteRow(rowId); }
    Q_INVOKABLE void emptyRow(int rowId) { clearRow(rowId); }

    // A frame id as the held show names it now: a scene drawn (or dragged) before its first
    // step had stored it still carries its provisional id, and has its stored id since.
    int currentFrameId(int frameId) const { return currentId(frameId); }

    // Equal channel values ignoring name case and order (addresses and animations ignored).
    static bool channelValuesEqual(const ChannelUpdates& a, const ChannelUpdates& b);

signals:
    void stateChanged();
    void busyChanged();
    void persistFailed(const QString& message);

private:
    using Body = std::function<std::function<void()>(SqlSession&)>;
    QFuture<void> publishAndQueue(ShowPtr next, Body body);
    void publish(ShowPtr next);
    struct Loaded {
        ShowPtr show;
        // The look of each preset a scene of the show is linked to, by preset id.
        std::map<int, ChannelUpdates> presetLooks;
    };
    QFuture<Loaded> load() const;
    // The show without the scenes of the `held` rows of `first` (the rows read first), with the
    // looks of every preset a scene comes from, the held rows' too; nothing is balanced: the held
    // rows' scenes join it on this thread.
    QFuture<Loaded> loadRest(const ShowData& first, std::vector<std::int64_t> held) const;
    QFuture<ShowPtr> loadFirstRows(int rows) const;
    // The read that build() begins: the first rows when asked for, then the whole show.
    void startBuild(std::shared_ptr<QPromise<void>> done);
    void buildWhole(std::shared_ptr<QPromise<void>> done);
    void take(Loaded loaded);
    ShowPtr copyHeld() const;
    void onStepFailed(std::exception_ptr e);
    void refreshWhenIdle(std::shared_ptr<QPromise<void>> done);
    // The held frame with the provisional id takes the stored id.
    void assignFrameId(int provisionalId, int newId);
    int nextProvisionalId() { return _nextProvisionalId--; }
    // A frame id as the held show names it now: a provisional id whose frame was stored since
    // gives the stored id.
    int currentId(int frameId) const;

    ShowStore _store;
    int _showId;
    std::optional<QString> _userId;
    ShowPtr _show;
    std::map<int, ChannelUpdates> _presetLooks; // as of the last load
    bool _loading = true;
    // The read of the first rows: asked for (rows), begun, and what it gave while the rest is
    // read; the rest waits for readRest or its timer.
    int _rowsFirst = 0;
    bool _readBegun = false;
    ShowPtr _first;
    std::shared_ptr<QPromise<void>> _restWaits;
    Timer _restTimer;
    QString _error;
    bool _reloadWhenIdle = false;
    int _nextProvisionalId = -1;
    std::map<int, int> _storedIds; // provisional -> stored, as the write-backs reported them
    // What the steps need on the database worker; shared so that a step still running when
    // the editor goes away finds it.
    std::shared_ptr<const TimelineSteps> _steps;
    PersistQueue _queue;
    FutureGuard _guard; // last: its continuations never outlive the editor
};

} // namespace kl
