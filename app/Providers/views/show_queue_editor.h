#pragma once
// ShowQueueEditorNotifier: the model behind the show-queue page, one per show queue (stored as
// an effects panel of type "show-queue"). It loads the queue with its patch, its override
// tiles (with their effects) and its shows (without rows), publishes every edit at once and
// stores it through its PersistQueue, one single-transaction step per edit, in edit order.
//
// A failing step is rolled back as a whole, logged ("ShowQueue persist error"), fails its
// edit's future and is reported through persistFailed; once the queue is idle the queue is
// loaded again, so the page never keeps an edit the store did not receive.
// UI thread only.

#include "Controllers/Helpers/future_guard.h"
#include "Controllers/Helpers/show_store.h"
#include "Models/Data/effects_panel_data.h"
#include "Providers/views/persist_queue.h"

#include <QFuture>
#include <QObject>
#include <optional>

namespace kl {

class ShowQueueEditorNotifier : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool hasQueue READ hasQueue NOTIFY stateChanged)
    Q_PROPERTY(int tempo READ tempo NOTIFY stateChanged)
    Q_PROPERTY(int repeat READ repeat NOTIFY stateChanged)
    Q_PROPERTY(int showCount READ showCount NOTIFY stateChanged)
    Q_PROPERTY(int overrideCount READ overrideCount NOTIFY stateChanged)

public:
    ShowQueueEditorNotifier(ShowStore store, int queueId, std::optional<QString> userId,
                            QObject* parent = nullptr);
    ~ShowQueueEditorNotifier() override;

    EffectsPanelPtr queue() const { return _queue; }
    bool loading() const { return _loading; }
    bool hasQueue() const { return bool(_queue); }
    // Why the last load failed; empty after a load that ran (found or not).
    QString loadError() const { return _loadError; }
    int tempo() const { return _queue ? _queue->tempo : 0; }
    int repeat() const { return _queue ? _queue->repeat : 0; }
    int showCount() const { return _queue ? int(_queue->shows.size()) : 0; }
    int overrideCount() const { return _queue ? int(_queue->panelItems.size()) : 0; }

    QFuture<void> build();

    QFuture<void> addShow(const ShowPtr& show);
    QFuture<void> removeShow(int showId);
    QFuture<void> reorderShows(int oldIndex, int newIndex);
    QFuture<void> addOverride(const EffectsPanelItemPtr& item);
    QFuture<void> removeOverride(int itemId);
    QFuture<void> reorderOverrides(int a, int b);
    QFuture<void> updateTempo(int tempo);
    QFuture<void> updateRepeat(int repeat);
    // The show in full (rows, frames, effects) for playing; null before the queue is loaded.
    QFuture<ShowPtr> loadFullShow(int showId);
    QFuture<void> flushQueue() { return _steps_queue.flush(); }

    Q_INVOKABLE void setTempo(int tempo) { updateTempo(tempo); }
    Q_INVOKABLE void setRepeat(int repeat) { updateRepeat(repeat); }
    Q_INVOKABLE void moveShow(int oldIndex, int newIndex) { reorderShows(oldIndex, newIndex); }
    Q_INVOKABLE void dropShow(int showId) { removeShow(showId); }
    Q_INVOKABLE void swapOverrides(int a, int b) { reorderOverrides(a, b); }
    Q_INVOKABLE void dropOverride(int itemId) { removeOverride(itemId); }

signals:
    void stateChanged();
    void persistFailed(const QString& message);

private:
    using Body = std::function<std::function<void()>(SqlSession&)>;
    QFuture<void> publishAndQueue(EffectsPanelPtr next, Body body);
    QFuture<EffectsPanelPtr> load() const;
    void onStepFailed(std::exception_ptr e);

    ShowStore _store;
    int _queueId;
    std::optional<QString> _userId;
    EffectsPanelPtr _queue;
    bool _loading = true;
    QString _loadError;
    bool _reloadWhenIdle = false;
    PersistQueue _steps_queue;
    FutureGuard _guard; // last: its continuations never outlive the editor
};

} // namespace kl
