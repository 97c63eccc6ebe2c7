#pragma once
// WatchStream<T>: a query that is followed live.
//
//   kl::sql::Subscription sub = db.watchSelect<DriftShowsTable>(Where::eq("patch_local_id", 3))
//       .listen([](const std::vector<DriftShow>& shows) { ... },
//               [](const kl::sql::SqlError& e) { ... }, this);
//
// listen() emits on the calling thread (it needs a Qt event loop): once with the current
// result, then again after every committed write that touches a table the stream reads
// (declared by the write, widened by the foreign-key cascades of a delete), whether or not
// the result changed. Nothing is emitted for a write that rolls back, nor before its commit.
// The query runs on the database worker; map() adds a step that also runs there.
// An error is delivered to onError and the stream stays open: the next relevant write runs
// the query again. The subscription ends when the Subscription is cancelled or destroyed, or
// when `context` is destroyed; nothing is delivered after that.

#include "Controllers/Database/sql/connection.h"
#include "Controllers/Helpers/guarded_zone.h"

#include <QFuture>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QSet>
#include <atomic>
#include <functional>
#include <memory>

namespace kl::sql {

namespace detail {
// Converts whatever a job threw into the layer's error type.
SqlError toSqlError(std::exception_ptr e);
// A QObject on the calling thread that receives deliveries; destroyed with deleteLater so it
// may be released from any thread.
std::shared_ptr<QObject> makeReceiver();
} // namespace detail

class Subscription {
public:
    struct Control {
        std::atomic<bool> alive{true};
        std::weak_ptr<Connection> connection;
        quint64 id = 0;
    };

    Subscription() = default;
    explicit Subscription(std::shared_ptr<Control> c) : _control(std::move(c)) {}
    Subscription(Subscription&&) noexcept = default;
    Subscription& operator=(Subscription&& o) noexcept {
        if (this != &o) {
            cancel();
            _control = std::move(o._control);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { cancel(); }

    void cancel() {
        if (!_control) return;
        _control->alive = false;
        if (auto c = _control->connection.lock()) c->removeWatch(_control->id);
        _control.reset();
    }
    bool active() const { return _control && _control->alive; }

private:
    std::shared_ptr<Control> _control;
};

template <class T> class WatchStream {
public:
    using Query = std::function<T(SqlSession&)>;

    WatchStream(std::shared_ptr<Connection> connection, QSet<QString> reads, Query query)
        : _connection(std::move(connection)), _reads(std::move(reads)), _query(std::move(query)) {}

    const QSet<QString>& reads() const { return _reads; }

    // A stream of f(result); f runs on the worker after the query.
    template <class F> auto map(F f) const -> WatchStream<std::invoke_result_t<F&, const T&>> {
        using U = std::invoke_result_t<F&, const T&>;
        Query q = _query;
        return WatchStream<U>(_connection, _reads,
                              [q, f](SqlSession& s) mutable -> U { return f(q(s)); });
    }

    // One run of the query, without watching.
    QFuture<T> first() const {
        auto promise = std::make_shared<QPromise<T>>();
        promise->start();
        QFuture<T> future = promise->future();
        Query q = _query;
        _connection->post({[promise, q](SqlSession& s) {
                               try {
                                   promise->addResult(q(s));
                               } catch (...) {
                                   promise->setException(std::current_exception());
                               }
                               promise->finish();
                           },
                           [promise](std::exception_ptr e) {
                               promise->setException(e);
                               promise->finish();
                           }});
        return future;
    }

    [[nodiscard]] Subscription listen(std::function<void(const T&)> onData,
                                      std::function<void(const SqlError&)> onError = {},
                                      QObject* context = nullptr) const {
        struct Sink {
            std::function<void(const T&)> onData;
            std::function<void(const SqlError&)> onError;
            QPointer<QObject> context;
            bool hasContext = false;
        };
        auto control = std::make_shared<Subscription::Control>();
        control->connection = _connection;
        control->id = Connection::nextWatchId();
        auto sink = std::make_shared<Sink>(Sink{std::move(onData), std::move(onError),
                                                QPointer<QObject>(context), context != nullptr});
        std::shared_ptr<QObject> receiver = detail::makeReceiver();

        auto live = [control, sink]() {
            return control->alive.load() && (!sink->hasContext || sink->context);
        };
        auto deliverError = [receiver, sink, live](SqlError error) {
            QMetaObject::invokeMethod(
                receiver.get(),
                [sink, live, error]() {
                    if (!live() || !sink->onError) return;
                    kl::guarded([&] { sink->onError(error); });
                },
                Qt::QueuedConnection);
        };
        Query q = _query;
        auto rerun = [receiver, sink, live, q, deliverError](SqlSession& s) {
            if (!live()) return;
            std::optional<T> value;
            try {
                value.emplace(q(s));
            } catch (...) {
                deliverError(detail::toSqlError(std::current_exception()));
                return;
            }
            QMetaObject::invokeMethod(
                receiver.get(),
                [sink, live, value = std::move(*value)]() {
                    if (!live()) return;
                    kl::guarded([&] { sink->onData(value); });
                },
                Qt::QueuedConnection);
        };
        _connection->addWatch(
            control->id, _reads, std::move(rerun),
            [deliverError](std::exception_ptr e) { deliverError(detail::toSqlError(e)); });
        return Subscription(control);
    }

private:
    std::shared_ptr<Connection> _connection;
    QSet<QString> _reads;
    Query _query;
};

} // namespace kl::sql
