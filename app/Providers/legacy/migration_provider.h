#pragma once
// The one-time migration of the older box store as state of the container: whether it must
// be offered (checkIfNeeded), the run with its progress (runMigration) and the skip. The
// migration modal reads it through MigrationModalSource; the first-run start-up waits for
// "hive_migrated" and retries on every change. UI thread only; the run itself is one job on
// the database worker (legacy_import.h).
//
//   auto m = container.read(migrationProvider);
//   m->checkIfNeeded().then([](bool ask) { ... open the modal when ask ... });

#include "Controllers/Database/legacy/legacy_import.h"
#include "Controllers/Helpers/future_guard.h"
#include "Controllers/Helpers/migration_modal_source.h"
#include "Models/Data/common/graphql_request.h"
#include "Providers/core/state_container.h"

#include <QFuture>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace kl {

class SqlCache;

enum class MigrationStatus { idle, notNeeded, pendingUserAction, running, complete };
QString toString(MigrationStatus s); // "MigrationStatus.running"

struct MigrationProgress {
    QString message;
    int step = 0;
    int total = kMigrationSteps;
    QString toString() const; // "MigrationProgress(3/19: Importing Profiles...)"
    bool operator==(const MigrationProgress&) const = default;
};

struct MigrationState {
    MigrationStatus status = MigrationStatus::idle;
    std::optional<MigrationProgress> progress;
    // Only given arguments replace a field, so the progress is never cleared here.
    MigrationState copyWith(std::optional<MigrationStatus> s,
                            std::optional<MigrationProgress> p = std::nullopt) const {
        return {s ? *s : status, p ? p : progress};
    }
    bool operator==(const MigrationState&) const = default;
};

class MigrationNotifier : public MigrationModalSource {
    Q_OBJECT
public:
    // `folder`: where the older box files live (the documents folder).
    MigrationNotifier(std::shared_ptr<SqlCache> cache, QString folder, QObject* parent = nullptr);

    const MigrationState& state() const { return _state; }
    // Why the last check or run did not finish, empty when it did.
    const QString& lastError() const { return _lastError; }
    std::optional<LegacyMigrationReport> lastReport() const { return _report; }

    // True exactly when the user has to choose (status pendingUserAction). One check at a
    // time: overlapping calls share it; during a run it answers false and changes nothing. A
    // box that is locked or cannot be read records nothing, tells the user and answers false,
    // so the next start asks again; one whose content cannot be decoded is told and recorded
    // as done, so that the first download is not held back for good.
    QFuture<bool> checkIfNeeded();
    // Runs the migration unless one runs; ends at complete. With "hive_migrated" already
    // recorded it does nothing else. "hive_migrated" is written only by a run that read every
    // box; a failed run tells the user and leaves it to the next start.
    QFuture<void> run();
    // Records "hive_migrated" without importing; the older files stay as they are.
    QFuture<void> skip();

    // When online with a client, a run first replays the pending edits against the server
    // through the legacy save paths, on a working copy of the box files kept in
    // `replayFolder`; only when that does not go through completely does it import (from the
    // same copy, so what reached the server keeps its server id).
    void setOnlineReplay(std::shared_ptr<GraphqlClientHolder> legacyDb,
                         std::function<bool()> online, QString replayFolder);

    // MigrationModalSource
    MigrationModalStatus status() const override;
    std::optional<MigrationModalProgress> progress() const override;
    void runMigration() override { run(); }
    void skipMigration() override { skip(); }

private:
    void setState(MigrationState s);
    void tellUser(const QString& text);
    // A pending-edit box whose content cannot be decoded: recorded as done, with a message.
    void undecodable(const QString& error,
                     std::function<void(std::optional<bool>, std::exception_ptr)> finish);
    // The run once "hive_migrated" is known to be absent: the online replay, else the import.
    void start(const std::function<void()>& done);
    // The import (from `folder`), then the end of the run.
    void import(const QString& folder, std::optional<QString> outcome, std::function<void()> done);
    QString importFolder() const;
    void failed(const QString& error, const std::function<void()>& done);

    std::shared_ptr<SqlCache> _cache;
    QString _folder;
    MigrationState _state;
    QString _lastError;
    std::optional<LegacyMigrationReport> _report;
    std::optional<QFuture<bool>> _pendingCheck;
    std::shared_ptr<GraphqlClientHolder> _legacyDb;
    std::function<bool()> _online;
    QString _replayFolder;
    MigrationProgressFn _progress;
    FutureGuard _guard;
};

// The folder of the older box files: the documents folder unless replaced (tests; an empty
// path restores it).
QString legacyBoxFolder();
void setLegacyBoxFolder(const QString& path);

extern Provider<MigrationNotifier> migrationProvider;

} // namespace kl
