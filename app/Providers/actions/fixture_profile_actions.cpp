/*
 * Writes and deletes fixture profiles, checking the stored row's owner before an existing profile
 * is touched. Each operation sets the loading state, fetches the repository, and chains lookup,
 * check and write through the guard. The outcome goes into a promise that finishes with a result
 * value, so failures reach the caller as error text and not as an exception. The state is always
 * set before the promise finishes, so a caller's continuation already sees it.
 */
#include "Providers/actions/fixture_profile_actions.h"

#include "Providers/auth_provider.h"
#include "Providers/repos/database_provider.h"
#include "Providers/repos/repo_providers.h"

#include <QPromise>
#include <memory>

namespace kl {

namespace {

// Rethrows the stored exception to find its type. SqlError is tried first because catch clauses
// are matched in order and its text comes from message().
QString describeError(std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const sql::SqlError& err) {
        return err.message();
    } catch (const std::exception& err) {
        return QString::fromUtf8(err.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

} // namespace

// Refuses when in doubt: no signed-in user or no recorded creator means false. The "System"
// creator is refused even if a user id had that same text.
bool userMayModifyProfile(const std::optional<QString>& createdBy, bool verified,
                          const QString& userId) {
    if (userId.isEmpty() || verified || !createdBy) return false;
    return *createdBy != kSystemCreator && *createdBy == userId;
}

FixtureProfileActionsNotifier::FixtureProfileActionsNotifier(ProviderContainer& container,
                                                             QObject* parent)
    : QObject(parent), _container(container) {}

void FixtureProfileActionsNotifier::setStatus(Status s, const QString& error) {
    _status = s;
    _error = error;
    emit stateChanged();
}

QString FixtureProfileActionsNotifier::currentUserId() const {
    return _container.read(currentUserIdProvider)->userId();
}

QFuture<ProfileWriteResult>
FixtureProfileActionsNotifier::upsertProfile(const FixtureProfileSnapshot& snapshot) {
    setStatus(Status::loading);
    // Shared because several continuations hold the promise and QPromise can't be copied. Just one
    // path finishes it.
    auto promise = std::make_shared<QPromise<ProfileWriteResult>>();
    promise->start();
    auto future = promise->future();
    auto fail = [this, promise, snapshot](const QString& error) {
        setStatus(Status::failed, error);
        promise->addResult(ProfileWriteResult{snapshot, error});
        promise->finish();
    };
    std::shared_ptr<FixtureProfileRepository> repo;
    // An error while getting the database or repository becomes a failed result in a future that
    // is already finished.
    try {
        _container.read(databaseProvider);
        repo = _container.read(fixtureProfileRepoProvider);
    } catch (...) {
        fail(describeError(std::current_exception()));
        return future;
    }
    // Taken once, so the ownership check and the write use the same user even if the sign-in
    // changes in between.
    const QString user = currentUserId();
    // Used by both the new and the update path. The result carries the id the repository returned,
    // so a profile given with id 0 comes back with its real one.
    auto store = [this, repo, promise, snapshot, user, fail] {
        _guard
            .on(repo->upsert(snapshot, WriteSource::user,
                             user.isEmpty() ? std::nullopt : std::optional<QString>(user)))
            .then([this, promise, snapshot](std::int64_t id) {
                FixtureProfileSnapshot stored = snapshot;
                stored.localId = id;
                setStatus(Status::done);
                promise->addResult(ProfileWriteResult{stored, {}});
                promise->finish();
            })
            .onFailed([fail] { fail(describeError(std::current_exception())); });
    };
    // A new profile has no stored row to check, so it is written at once.
    if (snapshot.localId == 0) {
        store();
        return future;
    }
    // An update: the stored row decides who may change it.
    _guard.on(repo->getById(snapshot.localId))
        .then([store, fail, user](const std::optional<FixtureProfileSnapshot>& stored) {
            // The creator and flag come from the stored row, not from the caller's snapshot, which
            // could claim another owner. An id without a stored row is not refused and goes on to
            // the write.
            if (stored && !userMayModifyProfile(stored->createdById, stored->verified, user))
                fail(refusedText);
            else
                store();
        })
        .onFailed([fail] { fail(describeError(std::current_exception())); });
    return future;
}

QFuture<ProfileDeleteResult> FixtureProfileActionsNotifier::deleteProfile(std::int64_t localId) {
    setStatus(Status::loading);
    auto promise = std::make_shared<QPromise<ProfileDeleteResult>>();
    promise->start();
    auto future = promise->future();
    auto fail = [this, promise](const QString& error) {
        setStatus(Status::failed, error);
        promise->addResult(ProfileDeleteResult{0, error});
        promise->finish();
    };
    std::shared_ptr<FixtureProfileRepository> repo;
    try {
        _container.read(databaseProvider);
        repo = _container.read(fixtureProfileRepoProvider);
    } catch (...) {
        fail(describeError(std::current_exception()));
        return future;
    }
    const QString user = currentUserId();
    _guard.on(repo->getById(localId))
        .then([this, repo, promise, localId, user,
               fail](const std::optional<FixtureProfileSnapshot>& stored) {
            // A row that is already gone counts as success: deleted is 0 and the error stays
            // empty.
            if (!stored) {
                setStatus(Status::done);
                promise->addResult(ProfileDeleteResult{0, {}});
                promise->finish();
                return;
            }
            if (!userMayModifyProfile(stored->createdById, stored->verified, user)) {
                fail(refusedText);
                return;
            }
            // Needs its own failure handler: the outer continuation returns without waiting for
            // the delete, so the outer handler would not see its error.
            _guard.on(repo->deleteById(localId, WriteSource::user, user))
                .then([this, promise](int n) {
                    setStatus(Status::done);
                    promise->addResult(ProfileDeleteResult{n, {}});
                    promise->finish();
                })
                .onFailed([fail] { fail(describeError(std::current_exception())); });
        })
        .onFailed([fail] { fail(describeError(std::current_exception())); });
    return future;
}

Provider<FixtureProfileActionsNotifier> fixtureProfileActionsProvider{
    "fixtureProfileActionsProvider",
    [](Ref& ref) { return std::make_shared<FixtureProfileActionsNotifier>(ref.container()); }};

} // namespace kl
