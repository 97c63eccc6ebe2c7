#pragma once
// What the shell's pages (home, main menu, onboarding) need of the layers above and beside
// them, as small interfaces the root object fills at start-up; tests fill them with fakes.
//
//   kl::homeShell().pageUrl = [](const QString& route) { return Kelvora::pageUrl(route); };
//   kl::homeShell().saveRunner = std::make_shared<MyUploadRun>();
//
// - HomeShell: the frame's menu animation and the page file of a route name (a route whose
//   page this build lacks has an empty address; entries and cards for it stay hidden).
// - SaveRunner: the main menu's save run: the outbox's pending count, the run's progress and
//   the run itself (one run at a time; a second call joins the running one).
// - StartupSync: the first-run sequence after sign-in and the launch-time check for remote
//   changes with its sync, as the home page watches them.
// The root object installs adapters over the real upload run, first-run start-up and launch
// sync (Pages/Root/sync_ports.h). StandIn... classes are the least working forms for a page
// shown without the root (tests of one page): nothing to upload, a start-up that completes at
// once, and a check that finds nothing.
// Progress: a save run publishes rows done of total and the entity kind being sent (`phase`);
// a launch sync its step of steps and the step's name (`launchPhase`), with
// launchProgressChanged.
// UI thread only.

#include <QFuture>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace kl {

// ---- the save run ----

struct SaveRunResult {
    int uploaded = 0;
    int failed = 0;
    int skipped = 0;
    int deferred = 0;
    QStringList errors;
};

class SaveRunner : public QObject {
    Q_OBJECT
    Q_PROPERTY(int pendingCount READ pendingCount NOTIFY changed)
    Q_PROPERTY(bool running READ running NOTIFY changed)
    Q_PROPERTY(int processed READ processed NOTIFY changed)
    Q_PROPERTY(int total READ total NOTIFY changed)
    Q_PROPERTY(QString phase READ phase NOTIFY changed)
public:
    using QObject::QObject;
    // Outbox rows not yet in the cloud (the last known value while the count reloads).
    virtual int pendingCount() const = 0;
    virtual bool running() const = 0;
    virtual int processed() const = 0;
    virtual int total() const = 0;
    // What is being sent now (an entity kind), empty between runs.
    virtual QString phase() const { return {}; }
    // Uploads the pending rows; joins a run in progress.
    virtual QFuture<SaveRunResult> uploadAll() = 0;

signals:
    void changed();
};

// Nothing waits to be uploaded unless told; a run ends at once with nothing done.
class StandInSaveRunner final : public SaveRunner {
    Q_OBJECT
public:
    using SaveRunner::SaveRunner;
    int pendingCount() const override { return _pending; }
    bool running() const override { return false; }
    int processed() const override { return 0; }
    int total() const override { return 0; }
    QFuture<SaveRunResult> uploadAll() override;
    void setPendingCount(int n);

private:
    int _pending = 0;
};

// ---- the first-run sequence and the launch-time sync ----

enum class StartupStatus { idle, initializing, downloading, complete, failed };
enum class LaunchPromptStatus { idle, quiet, checking, promptReady, syncing, synced, syncFailed };
enum class ConflictChoice { keepLocal, keepRemote };

// One row changed on both sides.
struct SyncConflict {
    QString tableName;
    QString displayLabel;   // the table's label, such as "Patches"
    QString displayName;    // the row's name, or "#" and its server id
    QString kind;           // "local_deleted_remote_edited", "remote_deleted_local_edited", ...
    QStringList fieldNames; // the differing fields, such as "patch_id"
};

struct SyncReport {
    std::vector<SyncConflict> conflicts;
    int localChangeCount = 0;
    int remoteChangeCount = 0;
    // Table label and its number of remote changes, in the order of the change sets.
    std::vector<std::pair<QString, int>> displayBreakdown;
};

class StartupSync : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual StartupStatus startupStatus() const = 0;
    virtual QString startupError() const = 0;
    virtual LaunchPromptStatus launchStatus() const = 0;
    virtual std::optional<SyncReport> launchReport() const = 0;
    virtual QString launchError() const = 0;
    // The sync's progress while it runs: the step under way ("uploading", "downloading"...),
    // its number and the number of steps; empty and 0 otherwise.
    virtual QString launchPhase() const { return {}; }
    virtual int launchStep() const { return 0; }
    virtual int launchSteps() const { return 0; }
    // At most once per signed-in user and launch.
    virtual void runLaunchCheck() = 0;
    // True on success; false with launchError() set, or at once with unresolved conflicts.
    virtual QFuture<bool> syncNow(std::optional<ConflictChoice> choice) = 0;
    virtual void dismissPrompt() = 0;

signals:
    void startupChanged();
    // previous: the status before this change.
    void launchChanged(kl::LaunchPromptStatus previous);
    void launchProgressChanged();
};

class StandInStartupSync final : public StartupSync {
    Q_OBJECT
public:
    using StartupSync::StartupSync;
    StartupStatus startupStatus() const override { return _startup; }
    QString startupError() const override { return _startupError; }
    LaunchPromptStatus launchStatus() const override { return _launch; }
    std::optional<SyncReport> launchReport() const override { return _report; }
    QString launchError() const override { return _launchError; }
    void runLaunchCheck() override;
    QFuture<bool> syncNow(std::optional<ConflictChoice> choice) override;
    void dismissPrompt() override;

    // Test and wiring doors.
    void setStartup(StartupStatus s, const QString& error = {});
    void setLaunch(LaunchPromptStatus s, std::optional<SyncReport> report = {},
                   const QString& error = {});
    std::function<QFuture<bool>(std::optional<ConflictChoice>)> onSyncNow;
    int launchChecks = 0;

private:
    StartupStatus _startup = StartupStatus::complete;
    QString _startupError;
    LaunchPromptStatus _launch = LaunchPromptStatus::idle;
    std::optional<SyncReport> _report;
    QString _launchError;
};

// ---- the shell ----

struct HomeShell {
    // The page file of a route, empty when this build has no page for it.
    std::function<QUrl(const QString& routeName)> pageUrl;
    // The slide-out menu's animation: forward opens, reverse closes.
    std::function<void()> openMenu;
    std::function<void()> closeMenu;
    std::function<bool()> menuFullyOpen;
    // False while no root frame exists (tests of a single page).
    std::function<bool()> menuExists;
    std::shared_ptr<SaveRunner> saveRunner;
    std::shared_ptr<StartupSync> startupSync;
};

// QML's door to the app's navigator (singleton "KLNavigation"): the pages' back buttons.
class NavigationFace : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE void pop();
};

// The process-wide ports; parts left empty behave as "not there".
HomeShell& homeShell();
QUrl routePage(const QString& routeName);
SaveRunner& saveRunner();
StartupSync& startupSync();

} // namespace kl
