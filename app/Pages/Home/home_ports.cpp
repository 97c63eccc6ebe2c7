#include "Pages/Home/home_ports.h"

#include "Controllers/Helpers/app_navigator.h"

namespace kl {

QFuture<SaveRunResult> StandInSaveRunner::uploadAll() {
    return QtFuture::makeReadyFuture(SaveRunResult{});
}

void StandInSaveRunner::setPendingCount(int n) {
    if (n == _pending) return;
    _pending = n;
    emit changed();
}

// Counts each call, but only idle moves to quiet, so a second check emits nothing.
void StandInStartupSync::runLaunchCheck() {
    ++launchChecks;
    if (_launch == LaunchPromptStatus::idle) setLaunch(LaunchPromptStatus::quiet);
}

QFuture<bool> StandInStartupSync::syncNow(std::optional<ConflictChoice> choice) {
    if (onSyncNow) return onSyncNow(choice);
    return QtFuture::makeReadyFuture(true);
}

void StandInStartupSync::dismissPrompt() {
    // Passes report and error again, since setLaunch's defaults would clear both.
    setLaunch(LaunchPromptStatus::quiet, _report, _launchError);
}

void StandInStartupSync::setStartup(StartupStatus s, const QString& error) {
    _startup = s;
    _startupError = error;
    emit startupChanged();
}

void StandInStartupSync::setLaunch(LaunchPromptStatus s, std::optional<SyncReport> report,
                                   const QString& error) {
    const LaunchPromptStatus previous = _launch;
    _launch = s;
    _report = std::move(report);
    _launchError = error;
    // Emitted last, so listeners reading the getters find status, report and error already
    // updated.
    emit launchChanged(previous);
}

void NavigationFace::pop() {
    if (auto* nav = AppNavigator::instance()) nav->pop();
}

HomeShell& homeShell() {
    static HomeShell shell;
    return shell;
}

QUrl routePage(const QString& routeName) {
    return homeShell().pageUrl ? homeShell().pageUrl(routeName) : QUrl();
}

SaveRunner& saveRunner() {
    auto& s = homeShell().saveRunner;
    if (!s) s = std::make_shared<StandInSaveRunner>();
    return *s;
}

StartupSync& startupSync() {
    auto& s = homeShell().startupSync;
    if (!s) s = std::make_shared<StandInStartupSync>();
    return *s;
}

} // namespace kl
