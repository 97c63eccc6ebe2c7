#pragma once
// The show editors and the show-side working copies in the state container, one holder per
// show, show queue or recording, shared by every screen that watches it:
//
//   kl::Watch<kl::TimelineEditorNotifier> editor =
//       container.watch(kl::timelineEditorProvider(showId));   // built and loading
//   editor->addFrame(frame, 0, rowId);
//   editor.reset();   // the last watch: the holder leaves the container
//
// The editor families are auto-disposed: when the last watch of a member goes, the container
// drops it, and the holder lives on, out of the container, until every step it had queued
// has been stored (or has failed and been rolled back); only then is it destroyed. A new
// watch of the same member meanwhile gets a new holder that loads from the store once the
// old one has drained, so it never reads the store before an edit it did not see has landed.
//
// The families print as "timelineEditorProvider(12)" and the like (memberName).
// UI thread only.

#include "Models/Data/show.h"
#include "Models/Data/show_playback_file_info.h"
#include "Providers/core/state_container.h"
#include "Providers/forms/playback_file_form.h"
#include "Providers/forms/show_form.h"
#include "Providers/views/show_queue_editor.h"
#include "Providers/views/timeline_editor.h"

#include "Controllers/Helpers/future_guard.h"

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kl {

class SnapshotStreamNotifier;

// The editors that left their container with steps still queued, kept until those are
// stored. One per container. When the main window closes, the exit waits (within the exit
// hooks' limit) until every editor of the container, open or draining, has stored its steps.
class EditorDrains : public QObject {
    Q_OBJECT
public:
    explicit EditorDrains(ProviderContainer* container = nullptr);
    ~EditorDrains() override;
    // Completes when every editor of the container has stored what it had queued.
    QFuture<void> drainAll();
    // Completes when no holder of `key` is draining any more (at once when none is).
    QFuture<void> drained(const std::string& key);
    // Keeps `holder` until its queue has drained; `flushed` is its flushQueue().
    void keepUntil(const std::string& key, std::shared_ptr<QObject> holder, QFuture<void> flushed);
    // Runs `fn` once `key` has drained (at once when it has), unless this object goes first.
    void afterDrained(const std::string& key, std::function<void()> fn);
    // Runs `fn` once `done` has finished (at once when it has), unless this object goes first.
    void when(QFuture<void> done, std::function<void()> fn);
    // How many holders are draining (tests and diagnostics).
    int draining() const;

private:
    struct Key {
        std::vector<std::shared_ptr<QObject>> holders;
        std::vector<std::shared_ptr<QPromise<void>>> waiting;
    };
    void drainedOne(const std::string& key, QObject* holder);

    QPointer<ProviderContainer> _container;
    std::map<std::string, Key> _keys;
    FutureGuard _guard;
};

// The stored show with its patch, rows, frames and effects, followed as the show's record or
// what it is made of changes (a write to another show loads nothing); none when the show or
// its patch is not stored.
class ShowWithRelationsNotifier : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
public:
    // Loads once every one of `records` has its first value, and again whenever one changes
    // (the show's record, its contents).
    ShowWithRelationsNotifier(ShowStore store, int showId,
                              std::vector<std::shared_ptr<SnapshotStreamNotifier>> records,
                              QObject* parent = nullptr);
    bool loading() const { return !_loaded; }
    // The loaded show; null while loading, when it is not stored, or after a failed load.
    ShowPtr show() const { return _show; }
    QString error() const { return _error; }
    // A future of its own for each caller: the first loaded show (null when not stored), or
    // that load's failure.
    QFuture<ShowPtr> firstLoad();
    // How many loads began (tests and diagnostics).
    int loadCount() const { return _generation; }

signals:
    void changed();

private:
    void recordChanged();
    void reload();

    ShowStore _store;
    int _showId;
    std::vector<std::shared_ptr<SnapshotStreamNotifier>> _records;
    ShowPtr _show;
    bool _loaded = false;
    QString _error;
    int _generation = 0;
    std::vector<std::shared_ptr<QPromise<ShowPtr>>> _waiting;
    FutureGuard _guard;
};

// One node recording's stored record, followed as it changes; none when it is not stored.
class PlaybackFileNotifier : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
public:
    explicit PlaybackFileNotifier(std::shared_ptr<SnapshotStreamNotifier> record,
                                  QObject* parent = nullptr);
    bool loading() const;
    std::optional<ShowPlaybackFileInfo> file() const;

signals:
    void changed();

private:
    std::shared_ptr<SnapshotStreamNotifier> _record;
};

extern Provider<EditorDrains> editorDrainsProvider;
extern Family<TimelineEditorNotifier, int> timelineEditorProvider;
extern Family<ShowQueueEditorNotifier, int> showQueueEditorProvider;
extern Family<ShowWithRelationsNotifier, int> showWithRelationsProvider;
extern Family<ShowFormNotifier, std::optional<int>> showFormProvider;
extern Family<PlaybackFileNotifier, int> playbackFileProvider;
extern Family<PlaybackFileFormNotifier, std::optional<int>> playbackFileFormProvider;

// "timelineEditorProvider(12)", "showFormProvider(null)".
template <class T> std::string memberName(const Family<T, int>& family, int id) {
    return family.name() + "(" + std::to_string(id) + ")";
}
template <class T>
std::string memberName(const Family<T, std::optional<int>>& family, std::optional<int> id) {
    return family.name() + "(" + (id ? std::to_string(*id) : std::string("null")) + ")";
}

// The holders of every show's timeline editor load their show again, after what each had
// queued is stored (frames changed in the store under them).
void reloadTimelineEditors(ProviderContainer& container);

} // namespace kl
