#include "Providers/midi/panel_ui_writer.h"

#include "Controllers/Database/sql/repos/queue_playback_panel_repo.h"
#include "Providers/repos/repo_providers.h"

#include <QPromise>

namespace kl {

PanelUiWriter::PanelUiWriter(std::shared_ptr<QueuePlaybackPanelRepository> repo, int panelLocalId)
    : _repo(std::move(repo)), _panel(panelLocalId) {}

QFuture<bool> PanelUiWriter::change(Change change) {
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    QFuture<bool> f = promise->future();
    _queue.push_back({std::move(change), promise});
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
    auto fail = [self, job](const std::exception_ptr& e) {
        job.promise->setException(e);
        job.promise->finish();
        self->runNext();
    };
    _guard.on(_repo->getById(_panel))
        .then([self, job, fail](const std::optional<QueuePlaybackPanelSnapshot>& row) {
            if (!row) {
                job.promise->addResult(false);
                job.promise->finish();
                return self->runNext();
            }
            QueuePanelUIConfig config = QueuePanelUIConfig::fromJsonString(row->panelUIJson);
            job.change(config);
            const QString text = config.toJsonString();
            if (row->panelUIJson && *row->panelUIJson == text) {
                job.promise->addResult(false);
                job.promise->finish();
                return self->runNext();
            }
            auto updated = row->copyWith(
                {.panelUIJson = std::optional<QString>(text), .updatedOn = DateTime::nowUtc()});
            self->_guard.on(self->_repo->upsert(updated, WriteSource::user))
                .then([self, job](int) {
                    job.promise->addResult(true);
                    job.promise->finish();
                    self->runNext();
                })
                .onFailed([fail] { fail(std::current_exception()); });
        })
        .onFailed([fail] { fail(std::current_exception()); });
}

Family<PanelUiWriter, int> panelUiWriterProvider{
    "panelUiWriterProvider", [](Ref& ref, const int& id) {
        return std::make_shared<PanelUiWriter>(ref.read(queuePlaybackPanelRepoProvider), id);
    }};

} // namespace kl
