#pragma once
// LaunchSync (behind launchSyncProvider): once per run and signed-in user it runs the remote
// change check and turns its report into a state the home page watches; when the user agrees,
// syncNow uploads the outbox, downloads and ingests everything, deletes locally what the
// server deleted, and checks again so the watermarks move past what was just synced.
//
//   idle -> checking -> promptReady (report held) | quiet
//   promptReady -> syncing -> synced | syncFailed (error set; the report stays)
//   any -> idle when the signed-in user changes (flag cleared, report dropped)
//
// What it promises beyond that table:
// - nothing is downloaded while any local edit taken into the upload failed or is still
//   waiting for a parent: those rows are not on the server, and a download must not run over
//   them;
// - keepRemote withdraws only the pending rows of the colliding rows; keepLocal uploads this
//   device's versions, and then no remote deletion is applied (they are offered again);
// - the error text says what happened and that unsent edits stay queued.
// Progress: `phase` names the step under way, `step` of `steps`.
//
// UI thread only.

#include "Controllers/Database/sql/sql_cache.h"
#include "Controllers/Database/sync/remote_change_check_service.h"
#include "Models/Data/common/graphql_request.h"
#include "Providers/core/state_container.h"

#include <QFuture>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>

namespace kl {

class MutationUploadNotifier;
class InitialDownloadRunner;

enum class LaunchSyncStatus { idle, checking, promptReady, quiet, syncing, synced, syncFailed };
enum class ConflictResolution { keepLocal, keepRemote };

struct LaunchSyncState {
    LaunchSyncStatus status = LaunchSyncStatus::idle;
    std::optional<RemoteChangeReport> report;
    std::optional<QString> error;
};

class LaunchSync : public QObject {
    Q_OBJECT
    Q_PROPERTY(int status READ statusValue NOTIFY stateChanged)
    Q_PROPERTY(QString error READ errorText NOTIFY stateChanged)
    Q_PROPERTY(int remoteChangeCount READ remoteChangeCount NOTIFY stateChanged)
    Q_PROPERTY(int conflictCount READ conflictCount NOTIFY stateChanged)
    Q_PROPERTY(QString phase READ phase NOTIFY stateChanged)
    Q_PROPERTY(int step READ step NOTIFY stateChanged)
    Q_PROPERTY(int steps READ steps NOTIFY stateChanged)
public:
    struct Services {
        std::function<std::shared_ptr<GraphqlClient>()> client; // now, or null
        std::function<QString()> userId;                        // empty while signed out
        std::function<const SqlCache*()> cache;
        std::function<bool()> online;
        std::function<MutationUploadNotifier*()> uploader;
        std::function<InitialDownloadRunner*()> downloader;
    };
    explicit LaunchSync(Services services, QObject* parent = nullptr);

    // Call when the signed-in user's id changes.
    void userChanged();

    QFuture<void> runLaunchCheck();
    QFuture<bool> syncNow(std::optional<ConflictResolution> resolution = std::nullopt);
    Q_INVOKABLE void dismissPrompt();

    const LaunchSyncState& state() const { return _state; }
    int statusValue() const { return int(_state.status); }
    QString errorText() const { return _state.error.value_or(QString()); }
    int remoteChangeCount() const { return _state.report ? _state.report->remoteChangeCount() : 0; }
    int conflictCount() const { return _state.report ? int(_state.report->conflicts.size()) : 0; }
    QString phase() const { return _phase; }
    int step() const { return _step; }
    int steps() const { return 5; }

    static constexpr const char* kUploadFailedText =
        "Some local changes failed to upload — sync cancelled so nothing is lost. Try again from "
        "the menu.";
    static constexpr const char* kDownloadFailedText =
        "Download failed — check your connection and try again.";
    static constexpr const char* kUnexpectedFailureText =
        "Sync failed unexpectedly. Try again from the menu.";

signals:
    void stateChanged();

private:
    std::shared_ptr<RemoteChangeCheckService> buildService() const;
    QFuture<bool> syncSteps(std::optional<ConflictResolution> resolution,
                            RemoteChangeReport report);
    void setStatus(LaunchSyncStatus status, std::optional<QString> error = std::nullopt);
    void setPhase(const QString& phase, int step);

    Services _services;
    LaunchSyncState _state;
    bool _checkStarted = false;
    int _generation = 0;
    QString _phase;
    int _step = 0;
};

extern Provider<LaunchSync> launchSyncProvider;

class InitialDownloadNotifier;
// The download subsystem's full download behind the sync's runner interface: its result's
// totals, and whether every phase succeeded.
std::shared_ptr<InitialDownloadRunner>
adaptInitialDownload(std::shared_ptr<InitialDownloadNotifier> download);

} // namespace kl
