#pragma once
// The home page's and the main menu's sync ports over the real cloud sync: the menu's save
// runs the outbox upload (MutationUploadNotifier), and the home page's start-up and launch
// prompt follow the first-run start-up (AppStartup) and the launch sync (LaunchSync).
//
//   auto save = std::make_shared<UploadSaveRunner>(uploader, pendingCount);
//   auto sync = std::make_shared<CloudStartupSync>(startup, launchSync);
//   homeShell().saveRunner = save; homeShell().startupSync = sync;
//
// What the pages read of a run's result: `deferred` counts the rows still waiting for a
// parent after the last pass and `skipped` the dead letters left out of the run (both still
// wait in the outbox), so "Changes saved!" shows only when nothing waits. Rows skipped because
// their local row is gone need nothing more and are not counted as waiting.
//
// The holders behind the ports live for the whole run (the provider container keeps them);
// the ports only hold guarded pointers. UI thread only.

#include "Pages/Home/home_ports.h"

#include "Controllers/Helpers/future_guard.h"

#include <QPointer>

namespace kl {

class AppStartup;
class LaunchSync;
class MutationUploadNotifier;
class PendingMutationCountNotifier;

class UploadSaveRunner final : public SaveRunner {
    Q_OBJECT
public:
    UploadSaveRunner(MutationUploadNotifier* uploader, PendingMutationCountNotifier* pending,
                     QObject* parent = nullptr);
    int pendingCount() const override;
    bool running() const override;
    int processed() const override;
    int total() const override;
    QString phase() const override;
    QFuture<SaveRunResult> uploadAll() override;

private:
    QPointer<MutationUploadNotifier> _uploader;
    QPointer<PendingMutationCountNotifier> _pending;
    FutureGuard _guard; // last: its continuations go first
};

class CloudStartupSync final : public StartupSync {
    Q_OBJECT
public:
    CloudStartupSync(AppStartup* startup, LaunchSync* launch, QObject* parent = nullptr);
    StartupStatus startupStatus() const override;
    QString startupError() const override;
    LaunchPromptStatus launchStatus() const override;
    std::optional<SyncReport> launchReport() const override;
    QString launchError() const override;
    QString launchPhase() const override;
    int launchStep() const override;
    int launchSteps() const override;
    void runLaunchCheck() override;
    QFuture<bool> syncNow(std::optional<ConflictChoice> choice) override;
    void dismissPrompt() override;

private:
    void launchStateChanged();

    QPointer<AppStartup> _startup;
    QPointer<LaunchSync> _launch;
    LaunchPromptStatus _lastStatus = LaunchPromptStatus::idle;
    QString _lastPhase;
    int _lastStep = 0;
};

} // namespace kl
