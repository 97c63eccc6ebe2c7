#pragma once
// AppStartup (behind appStartupProvider): once per launch and again after each new sign-in,
// brings the local database in step with the cloud for the signed-in user. It starts itself
// when the user's GraphQL client is ready (and again when the client or the migration state
// changes), waits until the legacy store's migration is recorded ("hive_migrated"), makes
// sure the server holds the user's record (retry n after 2n s on the injectable clock, at most
// 10 retries), and then, unless "last_full_sync" is recorded: uploads the pending outbox, runs
// the full download and ingest, records the full sync, clears the legacy id map and starts the
// recording sync; the show-buffer cache is swept in both cases. clearAndResync wipes the
// user's local data and runs the sequence again.
//
//   idle -> initializing -> idle (migration pending; record missing, retry scheduled)
//                        -> complete (full sync recorded) | downloading -> complete | failed
//   any -> idle at sign-out
//
// A run belongs to the user it started for: after a sign-out (or a switch of user) its later
// steps write nothing and publish nothing, so the next user never sees the last user's rows
// or results. A full sync is recorded only when every download phase succeeded; otherwise
// the next start-up downloads again.
//
// UI thread only.

#include "Controllers/Database/sql/sql_cache.h"
#include "Controllers/Helpers/clock.h"
#include "Providers/core/state_container.h"
#include "Providers/sync/initial_download_runner.h"

#include <QFuture>
#include <QObject>
#include <functional>
#include <optional>
#include <set>

namespace kl {

class MutationUploadNotifier;

// The show-buffer cache belongs to the playback layer above this one, which provides what the
// start-up sweeps and wipes of it (a container setup, run before the start-up is first read).
// Empty: no cache.
struct AppStartupCacheHooks {
    std::function<QFuture<void>(std::set<std::int64_t>)> sweep;
    std::function<QFuture<void>()> clear;
};
extern Provider<AppStartupCacheHooks> appStartupCacheHooksProvider;

enum class AppStartupStatus { idle, initializing, downloading, complete, failed };

struct AppStartupState {
    AppStartupStatus status = AppStartupStatus::idle;
    std::optional<QString> error;
    std::optional<InitialDownloadOutcome> downloadResult;
};

class AppStartup : public QObject {
    Q_OBJECT
    Q_PROPERTY(int status READ statusValue NOTIFY stateChanged)
    Q_PROPERTY(QString error READ errorText NOTIFY stateChanged)
public:
    static constexpr int kMaxUserRecordRetries = 10;

    struct Services {
        std::function<QString()> userId; // empty while signed out
        // The signed-in user's client has finished building and exists.
        std::function<bool()> clientReady;
        std::function<const SqlCache*()> cache;
        // Whether the server holds the user's record (fails when it cannot be asked).
        std::function<QFuture<bool>(QString userId)> userRecordExists;
        std::function<MutationUploadNotifier*()> uploader;
        std::function<InitialDownloadRunner*()> downloader;
        std::function<void()> startRecordingSync;                        // may be empty
        std::function<QFuture<void>(std::set<std::int64_t>)> sweepCache; // may be empty
        std::function<QFuture<void>()> clearCache;                       // may be empty
        std::function<void()> loadColorPreference;                       // may be empty
    };
    explicit AppStartup(Services services, QObject* parent = nullptr);

    // The holder's first attempt (the provider calls it once its listeners are set up).
    void start() { tryTriggerStartup(); }
    // Listeners: the signed-in user, the client, the migration state.
    void userIdChanged(const QString& previous, const QString& current);
    void clientChanged() { tryTriggerStartup(); }
    void migrationChanged() { tryTriggerStartup(); }

    QFuture<void> clearAndResync();

    const AppStartupState& state() const { return _state; }
    int statusValue() const { return int(_state.status); }
    QString errorText() const { return _state.error.value_or(QString()); }
    int userRecordRetries() const { return _userRecordRetries; }

signals:
    void stateChanged();

private:
    void tryTriggerStartup();
    QFuture<void> runStartup(QString userId, int generation);
    QFuture<void> sweepBufferCache();
    void publish(AppStartupStatus status);
    bool current(int generation) const { return generation == _generation; }

    Services _services;
    AppStartupState _state;
    bool _started = false;
    int _userRecordRetries = 0;
    int _generation = 0;
    Timer _retry;
};

extern Provider<AppStartup> appStartupProvider;

} // namespace kl
