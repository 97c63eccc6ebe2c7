#pragma once
// SnapshotStream<T>: a state holder that follows one watch stream of the repositories.
//
// Its state is loading until the first value, then the latest value, or the stream's error
// (a later value replaces an error; the last value is kept meanwhile). `changed` tells the
// readers: after every list value (each write to the table produces a new list), and for a
// single snapshot (or none) only when it differs from the one before, so a by-id holder stays
// quiet when another row of its table is written. An error is always told.
//
// The providers of these holders (patch_snapshot_provider.h and its siblings) dispose them
// when the last reader lets go; the stream's query stops with them.

#include "Controllers/Database/sql/watch_stream.h"
#include "Providers/core/state_container.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace kl {

class SnapshotStreamNotifier : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool hasError READ hasError NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
public:
    enum class Status { loading, data, error };

    Status status() const { return _status; }
    bool loading() const { return _status == Status::loading; }
    bool hasError() const { return _status == Status::error; }
    bool hasData() const { return _status == Status::data; }
    QString errorText() const { return _error ? _error->message() : QString(); }
    const std::optional<sql::SqlError>& error() const { return _error; }
    // Number of values received (tests and diagnostics).
    int valueCount() const { return _values; }

signals:
    void changed();

protected:
    void takeError(const sql::SqlError& e) {
        _status = Status::error;
        _error = e;
        emit changed();
    }
    Status _status = Status::loading;
    std::optional<sql::SqlError> _error;
    int _values = 0;
};

template <class T> class SnapshotStream final : public SnapshotStreamNotifier {
public:
    explicit SnapshotStream(const sql::WatchStream<T>& stream) {
        _subscription = stream.listen([this](const T& v) { take(v); },
                                      [this](const sql::SqlError& e) { takeError(e); }, this);
    }

    // The latest value; none while loading.
    const std::optional<T>& value() const { return _value; }

private:
    static constexpr bool isList = !std::is_same_v<T, std::optional<typename T::value_type>>;

    void take(const T& v) {
        ++_values;
        const bool same = !isList && _status == Status::data && _value && *_value == v;
        _value = v;
        _status = Status::data;
        _error.reset();
        if (!same) emit changed();
    }

    std::optional<T> _value;
    sql::Subscription _subscription;
};

} // namespace kl

// ---- provider makers ------------------------------------------------------------------------

namespace kl {

template <class S> struct WatchStreamValue;
template <class T> struct WatchStreamValue<sql::WatchStream<T>> { using type = T; };

// A provider of the stream `op(repository)`, disposed when unwatched.
template <class Repo, class F>
auto snapshotStreamProvider(std::string name, const Provider<Repo>& repoProvider, F op) {
    using T = typename WatchStreamValue<std::invoke_result_t<F&, const Repo&>>::type;
    const Provider<Repo>* rp = &repoProvider;
    return Provider<SnapshotStream<T>>(
        std::move(name),
        [rp, op](Ref& ref) { return std::make_shared<SnapshotStream<T>>(op(*ref.read(*rp))); },
        true);
}

// A family of the streams `op(repository, localId)`, one member per id, disposed when
// unwatched.
template <class Repo, class F>
auto snapshotStreamFamily(std::string name, const Provider<Repo>& repoProvider, F op) {
    using T = typename WatchStreamValue<std::invoke_result_t<F&, const Repo&, std::int64_t>>::type;
    const Provider<Repo>* rp = &repoProvider;
    return Family<SnapshotStream<T>, std::int64_t>(
        std::move(name),
        [rp, op](Ref& ref, const std::int64_t& id) {
            return std::make_shared<SnapshotStream<T>>(op(*ref.read(*rp), id));
        },
        true);
}

// The text form of a family member: the family's name and the argument in parentheses.
template <class T> std::string memberName(const Family<T, std::int64_t>& family, std::int64_t id) {
    return family.name() + "(" + std::to_string(id) + ")";
}

} // namespace kl
