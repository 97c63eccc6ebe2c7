#pragma once
// FixtureProfileActionsNotifier: stores and deletes fixture profiles as user writes (each with
// its outbox row, in one transaction), for the signed-in user (currentUserIdProvider).
//
//   auto actions = container.read(fixtureProfileActionsProvider);
//   _guard.on(actions->upsertProfile(toSnapshot(profile))).then([](ProfileWriteResult r) {
//       if (!r.ok()) toast("Error saving profile: " + r.error);
//   });
//
// Each operation sets the state to loading, then done or failed with the error; it never
// throws. upsertProfile yields the written snapshot with its local id, or the snapshot as it
// was given (for a new profile still with local id 0) together with the error.
//
// Ownership: a profile may be changed or deleted only by its creator, and never when it is the
// "System" library's or verified. The check runs here on the stored row, not only in the
// buttons; a refused write changes nothing and fails with refusedText. A new profile (local
// id 0) is the user's own and is always allowed.
//
// UI thread only; kept for the whole run.

#include "Controllers/Helpers/future_guard.h"
#include "Models/Data/flat/fixture_profile_snapshot.h"
#include "Providers/core/state_container.h"

#include <QFuture>
#include <QObject>
#include <QString>

namespace kl {

// The owner of the library's own rows.
inline const QString kSystemCreator = QStringLiteral("System");

// Whether the signed-in user may change or delete a profile with this creator and flag.
bool userMayModifyProfile(const std::optional<QString>& createdBy, bool verified,
                          const QString& userId);

struct ProfileWriteResult {
    FixtureProfileSnapshot snapshot;
    QString error; // empty: the write succeeded
    bool ok() const { return error.isEmpty(); }
};

struct ProfileDeleteResult {
    int deleted = 0;
    QString error; // empty: the delete ran (deleted is 0 when the row was already gone)
    bool ok() const { return error.isEmpty(); }
};

class FixtureProfileActionsNotifier : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
public:
    enum class Status { done, loading, failed };
    static inline const QString refusedText =
        QStringLiteral("You can only change profiles that you created.");

    explicit FixtureProfileActionsNotifier(ProviderContainer& container, QObject* parent = nullptr);

    Status status() const { return _status; }
    bool loading() const { return _status == Status::loading; }
    bool failed() const { return _status == Status::failed; }
    QString errorText() const { return _error; }

    QFuture<ProfileWriteResult> upsertProfile(const FixtureProfileSnapshot& snapshot);
    QFuture<ProfileDeleteResult> deleteProfile(std::int64_t localId);

signals:
    void stateChanged();

private:
    void setStatus(Status s, const QString& error = {});
    QString currentUserId() const;
    ProviderContainer& _container;
    Status _status = Status::done;
    QString _error;
    FutureGuard _guard; // last: its continuations go before the state they touch
};

extern Provider<FixtureProfileActionsNotifier> fixtureProfileActionsProvider;

} // namespace kl
