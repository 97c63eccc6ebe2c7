#pragma once
// StoreQuery<T>: a read-side holder of the state container that follows some snapshot streams
// (its triggers) and answers with one read job on the database worker, such as a patch with
// its hydrated fixtures and groups.
//
//   auto patch = container.read(patchProvider(7));        // loading until the first answer
//   connect(patch.get(), &StoreQueryBase::changed, ...);   // again after every write it sees
//   if (patch->hasData() && patch->value()->has_value()) show(**patch->value());
//
// The first job runs once every trigger has its first value. A trigger's later value asks
// for the job again; requests that arrive while a job runs, or in the same turn of the event
// loop, are served by one further job, so a batch write of a hundred rows re-reads a handful
// of times, not a hundred. A trigger's error, or the job's, becomes the holder's error; the
// last value is kept meanwhile. UI thread only; the job runs on the database worker.

#include "Controllers/Helpers/future_guard.h"
#include "Controllers/Helpers/show_store.h"
#include "Providers/snapshots/snapshot_stream.h"

#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kl {

using StreamTrigger = std::shared_ptr<SnapshotStreamNotifier>;

class StoreQueryBase : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool hasError READ hasError NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
public:
    bool loading() const { return !_hasValue && _error.isEmpty(); }
    bool hasError() const { return !_error.isEmpty(); }
    bool hasData() const { return _hasValue && _error.isEmpty(); }
    QString errorText() const { return _error; }
    // Jobs run so far (tests and diagnostics).
    int runCount() const { return _runs; }

signals:
    void changed();

protected:
    explicit StoreQueryBase(std::vector<StreamTrigger> triggers);
    // Starts the job; the subclass calls finished() or failed() when it ends.
    virtual void startJob() = 0;
    void finished();
    void failed(const QString& error);
    // Called by the subclass's constructor, once its job can run.
    void arm();
    FutureGuard _guard;

private:
    void triggerChanged();
    void request();
    std::vector<StreamTrigger> _triggers;
    bool _armed = false;
    bool _running = false;
    bool _dirty = false;
    bool _scheduled = false;
    bool _hasValue = false;
    int _runs = 0;
    QString _error;
};

template <class T> class StoreQuery final : public StoreQueryBase {
public:
    using Job = std::function<T(const ShowStore&)>;
    StoreQuery(ShowStore store, Job job, std::vector<StreamTrigger> triggers)
        : StoreQueryBase(std::move(triggers)), _store(std::move(store)), _job(std::move(job)) {
        arm();
    }
    // The latest answer; none before the first.
    const std::optional<T>& value() const { return _value; }

private:
    void startJob() override {
        const ShowStore st = _store;
        const Job job = _job;
        _guard.on(st.reading([st, job](SqlSession&) { return job(st); }))
            .then([this](QFuture<T> f) {
                try {
                    _value = f.result();
                } catch (const std::exception& e) {
                    failed(QString::fromUtf8(e.what()));
                    return;
                }
                finished();
            });
    }
    ShowStore _store;
    Job _job;
    std::optional<T> _value;
};

// StreamJoin<T>: a StoreQuery whose answer is made on the UI thread from the latest values of
// its triggers, for a view that only combines streams the screens already follow (no second
// read of what a stream holds). Loading, errors and batching are the StoreQuery's.
template <class T> class StreamJoin final : public StoreQueryBase {
public:
    using Join = std::function<T()>;
    StreamJoin(Join join, std::vector<StreamTrigger> triggers)
        : StoreQueryBase(std::move(triggers)), _join(std::move(join)) {
        arm();
    }
    const std::optional<T>& value() const { return _value; }

private:
    void startJob() override {
        try {
            _value = _join();
        } catch (const std::exception& e) {
            failed(QString::fromUtf8(e.what()));
            return;
        }
        finished();
    }
    Join _join;
    std::optional<T> _value;
};

} // namespace kl
