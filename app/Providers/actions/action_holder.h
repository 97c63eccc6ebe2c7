#pragma once
// ActionHolder: the base of the action holders of the show side (ShowActionsNotifier,
// EffectActionsNotifier, ... ActionsNotifier). Each operation sets the state to loading, runs
// its body as one job on the database worker (one transaction unless said otherwise), and
// ends done or failed; every write is a user write, so the outbox row lands in the same
// transaction as the change. The operations say how they complete after a failure:
//   status only      the future completes normally; the failure is in the state
//   snapshot/input   the future gives the input back unchanged
//   snapshot/error   the future fails with the error
// The signed-in user is asked for at every operation (a holder lives for the whole run, across
// sign-ins), unless the holder was made with a fixed user id.
// Continuations go through the holder's guard: one still pending when the holder is destroyed
// is dropped (a future giving a value then fails with ContinuationDropped).
// UI thread only. QML reads `status` and `error`.

#include "Controllers/Helpers/future_guard.h"
#include "Controllers/Helpers/show_store.h"

#include <QFuture>
#include <QObject>
#include <QString>
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>

namespace kl {

class ActionHolder : public QObject {
    Q_OBJECT
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(QString error READ error NOTIFY statusChanged)

public:
    enum class Status { loading, done, failed };
    Q_ENUM(Status)

    // The user id of every operation; none while signed out.
    using UserSource = std::function<std::optional<QString>()>;

    ActionHolder(ShowStore store, std::optional<QString> userId, QObject* parent = nullptr)
        : QObject(parent), _store(std::move(store)), _user([userId] { return userId; }) {}
    ActionHolder(ShowStore store, UserSource user, QObject* parent = nullptr)
        : QObject(parent), _store(std::move(store)), _user(std::move(user)) {}

    Status status() const { return _status; }
    QString error() const { return _error; }
    const ShowStore& store() const { return _store; }
    std::optional<QString> userId() const { return _user ? _user() : std::nullopt; }

signals:
    void statusChanged();

protected:
    // The body's result, or the body's error (the state holds it either way). Further
    // continuations attached to the result go through the holder's guard too.
    template <class R, class F> Guarded<R> guarded(F body, bool oneTransaction = true) {
        setStatus(Status::loading, {});
        QFuture<R> f =
            oneTransaction ? _store.batched(std::move(body)) : _store.reading(std::move(body));
        return _guard.on(f).then([this](QFuture<R> r) {
            try {
                if constexpr (std::is_void_v<R>) {
                    r.waitForFinished();
                    setStatus(Status::done, {});
                } else {
                    R value = r.result();
                    setStatus(Status::done, {});
                    return value;
                }
            } catch (const std::exception& e) {
                setStatus(Status::failed, QString::fromUtf8(e.what()));
                throw;
            } catch (...) {
                setStatus(Status::failed, QStringLiteral("unknown error"));
                throw;
            }
        });
    }
    // Status only: never fails.
    template <class F> QFuture<void> statusOnly(F body, bool oneTransaction = true) {
        return guarded<void>(std::move(body), oneTransaction).onFailed([](const std::exception&) {
        });
    }
    // Snapshot or input: the input back after a failure.
    template <class R, class F> QFuture<R> orInput(R input, F body) {
        return guarded<R>(std::move(body)).onFailed([input](const std::exception&) {
            return input;
        });
    }
    // For continuations a derived holder attaches to futures of its own.
    const FutureGuard& guard() const { return _guard; }

private:
    void setStatus(Status s, QString error) {
        _status = s;
        _error = std::move(error);
        emit statusChanged();
    }

    ShowStore _store;
    UserSource _user;
    Status _status = Status::done;
    QString _error;
    FutureGuard _guard; // last of the base: its continuations touch the state above
};

} // namespace kl
