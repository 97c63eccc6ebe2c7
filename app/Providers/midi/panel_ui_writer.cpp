/*
 * Applies queued changes to one panel's stored UI settings, one database transaction at a time.
 * change adds a job and calls runNext if nothing is running; each job that ends, with a result or
 * an error, starts the next one until the queue is empty. The caller's future is completed from
 * the end of its own job's transaction.
 */
#include "Providers/midi/panel_ui_writer.h"

#include "Controllers/Database/sql/repos/queue_playback_panel_repo.h"
#include "Controllers/Database/sql/sql_cache.h"
#include "Providers/repos/database_provider.h"
#include "Providers/repos/repo_providers.h"

#include <QPromise>

namespace kl {

namespace {
// Inside a database job a repository call runs at once, nested in the job: its future is
// already finished, and taking its result rethrows its error.
template <class T> T inJob(QFuture<T> f) {
    return f.result();
}
} // namespace

PanelUiWriter::PanelUiWriter(const AppDatabase* db,
                             std::shared_ptr<QueuePlaybackPanelRepository> repo, int panelLocalId)
    : _db(db), _repo(std::move(repo)), _panel(panelLocalId) {}

QFuture<bool> PanelUiWriter::change(Change change) {
    // Shared because the job is copied into the continuations, and a QPromise can only be moved.
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    QFuture<bool> f = promise->future();
    _queue.push_back({std::move(change), promise});
    // While a job runs, a new one only joins the queue; the end of the running job picks it up.
    if (!_running) runNext();
    return f;
}

QFuture<bool> PanelUiWriter::setExtraKey(const QString& key, std::optional<Json> value) {
    return change([key = key.toStdString(), value = std::move(value)](QueuePanelUIConfig& c) {
        if (value)
            c.extraKeys[key] = *value;
        else
            c.extraKeys.erase(key);
    });
}

void PanelUiWriter::runNext() {
    if (_queue.empty()) {
        _running = false;
        return;
    }
    _running = true;
    Job job = std::move(_queue.front());
    _queue.pop_front();
    // The writer lives in the container for the run; a shared reference keeps it for a job
    // that outlives the container at exit.
    auto self = shared_from_this();
    // Taken when the job starts and not when it was queued, so a change that waited carries the
    // time of its own run.
    const auto now = DateTime::nowUtc();
    _guard
        .on(_db->transaction(
            [repo = _repo, panel = _panel, change = job.change, now](sql::SqlSession&) {
                const auto row = inJob(repo->getById(panel));
                if (!row) return false;
                QueuePanelUIConfig config = QueuePanelUIConfig::fromJsonString(row->panelUIJson);
                change(config);
                const QString text = config.toJsonString();
                if (row->panelUIJson && *row->panelUIJson == text) return false;
                inJob(repo->upsert(
                    row->copyWith({.panelUIJson = std::optional<QString>(text), .updatedOn = now}),
                    WriteSource::user));
                return true;
            }))
        .then([self, job](bool written) {
            // The result is handed out before the next job starts.
            job.promise->addResult(written);
            job.promise->finish();
            self->runNext();
        })
        .onFailed([self, job] {
            // The error goes to the caller of this one change; the queue carries on, so one
            // failure does not block later changes.
            job.promise->setException(std::current_exception());
            job.promise->finish();
            self->runNext();
        });
}

Family<PanelUiWriter, int> panelUiWriterProvider{
    "panelUiWriterProvider", [](Ref& ref, const int& id) {
        auto repo = ref.read(queuePlaybackPanelRepoProvider);
        return std::make_shared<PanelUiWriter>(&ref.read(sqlCacheProvider)->db(), std::move(repo),
                                               id);
    }};

} // namespace kl
