#pragma once
// PanelUiWriter: the one serial writer of one queue playback panel's UI settings. Everyone
// who changes the panel's UI document (the panel MIDI map, the panel page) hands it a change
// of its own keys; the writer runs the changes one at a time, each on the row as it is stored
// at that moment, so a change never writes back another writer's stale copy of the document.
// Reading the row, applying the change and writing it back are one transaction, so a write of
// the panel by anyone else (a rename, the panel page's own save) lands before or after it,
// never in between to be written over. A change whose result equals the stored text writes
// nothing. The writes are user writes (they queue an outbox row). Called on the UI thread;
// the change itself runs on the database worker, so it may touch nothing but the document.
//
//   writer->change([](QueuePanelUIConfig& c) { c.tempo = 120; }).then(...);  // true: written

#include "Controllers/Helpers/future_guard.h"
#include "Models/Data/queue_panel_ui_config.h"
#include "Providers/core/state_container.h"

#include <QFuture>
#include <QObject>
#include <deque>
#include <functional>
#include <memory>

namespace kl {

class QueuePlaybackPanelRepository;
class AppDatabase;

class PanelUiWriter : public QObject, public std::enable_shared_from_this<PanelUiWriter> {
    Q_OBJECT
public:
    using Change = std::function<void(QueuePanelUIConfig&)>;

    // `db` is the database of `repo`; it must outlive the writer's jobs.
    PanelUiWriter(const AppDatabase* db, std::shared_ptr<QueuePlaybackPanelRepository> repo,
                  int panelLocalId);

    // Completes with whether the row was written; fails with the repository's error. A
    // missing panel writes nothing (false).
    QFuture<bool> change(Change change);
    // Sets (or, with none, removes) one extra key of the document.
    QFuture<bool> setExtraKey(const QString& key, std::optional<Json> value);

    bool busy() const { return _running || !_queue.empty(); }

private:
    struct Job {
        Change change;
        std::shared_ptr<QPromise<bool>> promise;
    };
    void runNext();

    const AppDatabase* _db;
    std::shared_ptr<QueuePlaybackPanelRepository> _repo;
    int _panel;
    std::deque<Job> _queue;
    bool _running = false;
    FutureGuard _guard; // last: its continuations go before the queue they run
};

// One writer per panel local id, kept for the run.
extern Family<PanelUiWriter, int> panelUiWriterProvider;

} // namespace kl
