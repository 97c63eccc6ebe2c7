/*
 * Adapts the cloud sync's holders to the interfaces the pages use, translating their states,
 * counts and reports into the pages' own types. Signals travel from the holders through the ports
 * to the pages, while commands such as an upload or a sync go the other way. Apart from the launch
 * values remembered to detect changes, the ports store no sync state and ask the holder on each
 * read. Since a holder can be absent or gone, the reads fall back to idle, zero or empty values.
 */
#include "Pages/Root/sync_ports.h"

#include "Providers/sync/app_startup_provider.h"
#include "Providers/sync/launch_sync_provider.h"
#include "Providers/sync/mutation_upload_provider.h"

namespace kl {

// ---- the menu's save ----

UploadSaveRunner::UploadSaveRunner(MutationUploadNotifier* uploader,
                                   PendingMutationCountNotifier* pending, QObject* parent)
    : SaveRunner(parent), _uploader(uploader), _pending(pending) {
    // Either holder may be null at construction; its signal is then left unconnected. Progress and
    // the waiting count are both passed on as the one changed signal.
    if (_uploader)
        connect(_uploader, &MutationUploadNotifier::stateChanged, this, &SaveRunner::changed);
    if (_pending)
        connect(_pending, &PendingMutationCountNotifier::countChanged, this, &SaveRunner::changed);
}

int UploadSaveRunner::pendingCount() const {
    return _pending ? _pending->count() : 0;
}

bool UploadSaveRunner::running() const {
    return _uploader && _uploader->running();
}

int UploadSaveRunner::processed() const {
    return _uploader ? _uploader->done() : 0;
}

int UploadSaveRunner::total() const {
    return _uploader ? _uploader->total() : 0;
}

QString UploadSaveRunner::phase() const {
    return _uploader ? _uploader->phase() : QString();
}

QFuture<SaveRunResult> UploadSaveRunner::uploadAll() {
    // Without an uploader the caller still gets a finished future, with the reason in its errors,
    // so it needs no separate path for this case.
    if (!_uploader)
        return QtFuture::makeReadyFuture(
            SaveRunResult{.errors = {QStringLiteral("GraphQL client unavailable")}});
    // The continuation runs later and the notifier may be gone by then, so it gets its own guarded
    // pointer instead of reaching through this object.
    QPointer<MutationUploadNotifier> uploader = _uploader;
    // The guard ties the continuation to this object; being the last member, it is destroyed
    // before the pointers above it.
    return _guard.on(_uploader->uploadAll())
        .then([uploader](const MutationUploadResult& r) {
            // Read after the run, so letters that became dead during it are included. A notifier
            // that has gone counts as none.
            const int deadLetters =
                uploader ? int(uploader->state().deadLetterMutations.size()) : 0;
            // The run's skipped figure mixes dead letters with rows whose local row is gone, and
            // the cap keeps the latter out: 5 skipped with 2 dead letters reports 2, while 1
            // skipped with 3 dead letters stays 1.
            return SaveRunResult{.uploaded = r.uploaded,
                                 .failed = r.failed,
                                 .skipped = std::min(r.skipped, deadLetters),
                                 .deferred = r.stillDeferred,
                                 .errors = r.errors};
        })
        .future();
}

// ---- the start-up and the launch prompt ----

namespace {

StartupStatus startupOf(AppStartupStatus s) {
    // There is no default case, so a compiler with switch warnings on can point out a status added
    // later. The return after the switch covers values outside the enum.
    switch (s) {
    case AppStartupStatus::idle:
        return StartupStatus::idle;
    case AppStartupStatus::initializing:
        return StartupStatus::initializing;
    case AppStartupStatus::downloading:
        return StartupStatus::downloading;
    case AppStartupStatus::complete:
        return StartupStatus::complete;
    case AppStartupStatus::failed:
        return StartupStatus::failed;
    }
    return StartupStatus::idle;
}

LaunchPromptStatus promptOf(LaunchSyncStatus s) {
    switch (s) {
    case LaunchSyncStatus::idle:
        return LaunchPromptStatus::idle;
    case LaunchSyncStatus::checking:
        return LaunchPromptStatus::checking;
    case LaunchSyncStatus::promptReady:
        return LaunchPromptStatus::promptReady;
    case LaunchSyncStatus::quiet:
        return LaunchPromptStatus::quiet;
    case LaunchSyncStatus::syncing:
        return LaunchPromptStatus::syncing;
    case LaunchSyncStatus::synced:
        return LaunchPromptStatus::synced;
    case LaunchSyncStatus::syncFailed:
        return LaunchPromptStatus::syncFailed;
    }
    return LaunchPromptStatus::idle;
}

// Copies the report into the pages' types, so a page can keep the result without holding on to the
// sync's own objects.
SyncReport reportOf(const RemoteChangeReport& r) {
    SyncReport out;
    out.localChangeCount = r.localPendingCount;
    out.remoteChangeCount = r.remoteChangeCount();
    out.displayBreakdown = r.displayBreakdown();
    for (const ConflictEntry& c : r.conflicts) {
        SyncConflict s{.tableName = c.table,
                       .displayLabel = c.label,
                       .displayName = c.displayName,
                       .kind = c.kind};
        // Only the names of the differing fields are carried over, not the two values that differ.
        for (const FieldDiff& d : c.fieldDiffs)
            s.fieldNames << d.field;
        // The conflict is moved from here and must not be read afterwards.
        out.conflicts.push_back(std::move(s));
    }
    return out;
}

} // namespace

CloudStartupSync::CloudStartupSync(AppStartup* startup, LaunchSync* launch, QObject* parent)
    : StartupSync(parent), _startup(startup), _launch(launch) {
    if (_startup) connect(_startup, &AppStartup::stateChanged, this, &StartupSync::startupChanged);
    if (_launch) {
        // Takes the present status as the starting point; otherwise a launch sync already at
        // promptReady would show up at its next signal as a change from idle.
        _lastStatus = promptOf(_launch->state().status);
        connect(_launch, &LaunchSync::stateChanged, this, &CloudStartupSync::launchStateChanged);
    }
}

void CloudStartupSync::launchStateChanged() {
    const LaunchPromptStatus now = launchStatus();
    // The holder has one signal for everything, and this splits it in two. A move from checking to
    // promptReady emits launchChanged with checking as the previous status; a new phase or step
    // within syncing emits only the progress signal.
    if (now != _lastStatus) {
        const LaunchPromptStatus previous = _lastStatus;
        // Stored before emitting, because a listener may start a sync at once and bring control
        // back here; the nested call must compare with the new status.
        _lastStatus = now;
        emit launchChanged(previous);
    }
    if (launchPhase() != _lastPhase || launchStep() != _lastStep) {
        _lastPhase = launchPhase();
        _lastStep = launchStep();
        emit launchProgressChanged();
    }
}

StartupStatus CloudStartupSync::startupStatus() const {
    return _startup ? startupOf(_startup->state().status) : StartupStatus::idle;
}

QString CloudStartupSync::startupError() const {
    return _startup ? _startup->errorText() : QString();
}

LaunchPromptStatus CloudStartupSync::launchStatus() const {
    return _launch ? promptOf(_launch->state().status) : LaunchPromptStatus::idle;
}

std::optional<SyncReport> CloudStartupSync::launchReport() const {
    // Empty both without a launch sync and while it has no report yet.
    if (!_launch || !_launch->state().report) return std::nullopt;
    return reportOf(*_launch->state().report);
}

QString CloudStartupSync::launchError() const {
    return _launch ? _launch->errorText() : QString();
}

QString CloudStartupSync::launchPhase() const {
    return _launch ? _launch->phase() : QString();
}

int CloudStartupSync::launchStep() const {
    return _launch ? _launch->step() : 0;
}

int CloudStartupSync::launchSteps() const {
    return _launch ? _launch->steps() : 0;
}

void CloudStartupSync::runLaunchCheck() {
    // Its outcome arrives as state changes; the check catches its own failures.
    if (_launch) _launch->runLaunchCheck();
}

QFuture<bool> CloudStartupSync::syncNow(std::optional<ConflictChoice> choice) {
    // With nothing to sync through, the answer is false at once, not a future that never finishes.
    if (!_launch) return QtFuture::makeReadyFuture(false);
    // Stays empty when the user made no choice, which is passed on as such and not turned into a
    // default side.
    std::optional<ConflictResolution> resolution;
    if (choice)
        resolution = *choice == ConflictChoice::keepLocal ? ConflictResolution::keepLocal
                                                          : ConflictResolution::keepRemote;
    return _launch->syncNow(resolution);
}

void CloudStartupSync::dismissPrompt() {
    if (_launch) _launch->dismissPrompt();
}

} // namespace kl
