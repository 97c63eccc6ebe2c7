#include "Providers/legacy/migration_provider.h"

#include "Controllers/Database/sql/repos/metadata_repo.h"
#include "Controllers/Database/sql/sql_cache.h"
#include "Controllers/Helpers/guarded_zone.h"
#include "Controllers/Helpers/logs.h"
#include "Controllers/Helpers/toast.h"
#include "Providers/repos/database_provider.h"

#include "Controllers/Database/legacy/box_format.h"
#include "Controllers/Database/legacy/database_controller.h"
#include "Controllers/Database/legacy/legacy_replay.h"
#include "Controllers/Helpers/connection_status.h"
#include "Controllers/Helpers/future_helpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QPromise>
#include <QStandardPaths>

namespace kl {

namespace {
const QString kLog = QStringLiteral("MigrationProvider");

QString& folderOverride() {
    static QString path;
    return path;
}

QString exceptionText(const std::exception& e) {
    return QString::fromUtf8(e.what());
}
} // namespace

QString legacyBoxFolder() {
    if (!folderOverride().isEmpty()) return folderOverride();
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

void setLegacyBoxFolder(const QString& path) {
    folderOverride() = path;
}

QString toString(MigrationStatus s) {
    static const char* const names[] = {"idle", "notNeeded", "pendingUserAction", "running",
                                        "complete"};
    return QStringLiteral("MigrationStatus.") + QLatin1String(names[int(s)]);
}

QString MigrationProgress::toString() const {
    return QStringLiteral("MigrationProgress(%1/%2: %3)").arg(step).arg(total).arg(message);
}

MigrationNotifier::MigrationNotifier(std::shared_ptr<SqlCache> cache, QString folder,
                                     QObject* parent)
    : MigrationModalSource(parent), _cache(std::move(cache)), _folder(std::move(folder)) {}

MigrationModalStatus MigrationNotifier::status() const {
    return MigrationModalStatus(int(_state.status));
}

std::optional<MigrationModalProgress> MigrationNotifier::progress() const {
    if (!_state.progress) return std::nullopt;
    return MigrationModalProgress{_state.progress->message, _state.progress->step,
                                  _state.progress->total};
}

void MigrationNotifier::setState(MigrationState s) {
    if (s == _state) return;
    _state = std::move(s);
    emit stateChanged();
}

void MigrationNotifier::tellUser(const QString& text) {
    try {
        toast(text, {.duration = Millis(6000)});
    } catch (...) {
        // No message area (a run without a window): the log line below is what remains.
    }
    Logs::warn.print(text, {.name = kLog});
}

QFuture<bool> MigrationNotifier::checkIfNeeded() {
    // A check during a run would move the status off running: the bar would stop, and the
    // modal would offer a second run of the same edits.
    if (_state.status == MigrationStatus::running) return QtFuture::makeReadyFuture(false);
    if (_pendingCheck) return *_pendingCheck;
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    QFuture<bool> future = promise->future();
    _pendingCheck = future;
    const auto finish = [this, promise](std::optional<bool> answer, std::exception_ptr error) {
        _pendingCheck.reset();
        if (error)
            promise->setException(error);
        else
            promise->addResult(*answer);
        promise->finish();
    };
    const QString folder = _folder;
    _guard.on(_cache->isHiveMigrated())
        .then([this, folder, finish](bool migrated) {
            if (migrated) {
                setState({MigrationStatus::notNeeded, std::nullopt});
                Logs::info.print("Migration already complete", {.name = kLog});
                finish(false, nullptr);
                return;
            }
            // The box is read on the database worker, off the UI thread.
            _guard
                .on(_cache->db().run(
                    [folder](sql::SqlSession&) { return countLegacyMutations(folder); }))
                .then([this, finish](int count) {
                    Logs::debug.print(QStringLiteral("Hive mutation box: %1 entries").arg(count),
                                      {.name = kLog});
                    if (count > 0) {
                        setState({MigrationStatus::pendingUserAction, std::nullopt});
                        Logs::info.print("Migration needed — pending mutations found, waiting "
                                         "for user action",
                                         {.name = kLog});
                        finish(true, nullptr);
                        return;
                    }
                    Logs::info.print("No pending Hive mutations — marking migration complete "
                                     "(cloud download will populate Drift)",
                                     {.name = kLog});
                    _guard.on(_cache->metadataRepo->setHiveMigrated())
                        .then([this, finish] {
                            setState({MigrationStatus::notNeeded, std::nullopt});
                            finish(false, nullptr);
                        })
                        .onFailed([finish](const std::exception&) {
                            finish(std::nullopt, std::current_exception());
                        });
                })
                .onFailed([this, finish](const std::exception& e) {
                    if (dynamic_cast<const BoxFormatError*>(&e)) {
                        undecodable(exceptionText(e), finish);
                        return;
                    }
                    // A locked or unreadable file may be fine at the next start (the older
                    // version still open): nothing is recorded, so that start asks again.
                    _lastError = exceptionText(e);
                    Logs::error.print("Failed to check Hive mutations",
                                      {.error = _lastError, .name = kLog});
                    tellUser(QStringLiteral("Your data from the older version could not be "
                                            "read. It will be tried again at the next start."));
                    finish(false, nullptr);
                });
        })
        .onFailed(
            [finish](const std::exception&) { finish(std::nullopt, std::current_exception()); });
    return future;
}

void MigrationNotifier::undecodable(
    const QString& error, std::function<void(std::optional<bool>, std::exception_ptr)> finish) {
    // Edits that this version cannot decode stay so at every start, and the first download
    // waits for "hive_migrated": waiting for them would keep the cloud data away for good.
    // The older files stay as they are.
    _lastError = error;
    Logs::error.print("Failed to check Hive mutations — assuming none",
                      {.error = _lastError, .name = kLog});
    tellUser(QStringLiteral("Your pending changes from the older version could not be read and "
                            "were not moved. The older files were left as they are."));
    _guard.on(_cache->metadataRepo->setHiveMigrated())
        .then([this, finish] {
            setState({MigrationStatus::notNeeded, std::nullopt});
            finish(false, nullptr);
        })
        .onFailed(
            [finish](const std::exception&) { finish(std::nullopt, std::current_exception()); });
}

QFuture<void> MigrationNotifier::run() {
    if (_state.status == MigrationStatus::running) return QtFuture::makeReadyFuture();
    setState(_state.copyWith(MigrationStatus::running));
    _lastError.clear();
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> future = promise->future();
    QPointer<MigrationNotifier> self(this);
    // Progress is reported on the database worker and published on the UI thread.
    MigrationProgressFn progress = [self](const QString& message, int step) {
        QMetaObject::invokeMethod(
            qApp,
            [self, message, step] {
                if (self && self->_state.status == MigrationStatus::running)
                    self->setState(
                        self->_state.copyWith(std::nullopt, MigrationProgress{message, step}));
            },
            Qt::QueuedConnection);
    };
    const auto done = [this, promise] {
        // Queued behind the last progress report, so that the bar never moves after the end.
        QMetaObject::invokeMethod(
            this,
            [this, promise] {
                setState(_state.copyWith(MigrationStatus::complete));
                Logs::success.print("Migration provider complete", {.name = kLog});
                promise->finish();
            },
            Qt::QueuedConnection);
    };
    _progress = progress;
    // A run after "hive_migrated" was recorded (a second tap, a second page that asked) must
    // not send the pending edits to the server again: the user's own files still hold them.
    _guard.on(_cache->isHiveMigrated())
        .then([this, done](bool migrated) {
            if (migrated) {
                Logs::info.print("Migration already completed",
                                 {.name = QStringLiteral("Migration")});
                done();
                return;
            }
            start(done);
        })
        .onFailed([this, done](const std::exception& e) { failed(exceptionText(e), done); });
    return future;
}

void MigrationNotifier::start(const std::function<void()>& done) {
    Logs::info.print("Starting Hive → Drift migration", {.name = QStringLiteral("Migration")});
    if (!_legacyDb || !_online || !_online() || !_legacyDb->graphqlClient() ||
        _replayFolder.isEmpty()) {
        import(importFolder(), std::nullopt, done);
        return;
    }
    // Online: the edits go to the server the legacy way first, on the working copy.
    _progress(QStringLiteral("Checking data..."), 0);
    _progress(QStringLiteral("Uploading local changes..."), 0);
    const QString from = _folder, to = _replayFolder;
    auto opened = runOnPool<std::shared_ptr<CacheBoxStore>>([from, to] {
        auto store = std::make_shared<CacheBoxStore>(prepareReplayCopy(from, to));
        openBoxesForReplay(*store);
        return store;
    });
    _guard.on(opened)
        .then([this, done](std::shared_ptr<CacheBoxStore> store) {
            _guard.on(flushMutationsToServer(LegacyOnline{*store, *_legacyDb, {}}))
                .then([this, done, store](bool flushed) {
                    store->closeAll();
                    if (!flushed) {
                        import(_replayFolder, QStringLiteral("imported_after_flush_failure"), done);
                        return;
                    }
                    _guard.on(_cache->metadataRepo->setHiveMigrated())
                        .then([this, done] {
                            LegacyMigrationReport r;
                            r.outcome = QStringLiteral("flushed_online");
                            _report = std::move(r);
                            QDir(_replayFolder).removeRecursively();
                            Logs::success.print("Migration finished: flushed_online",
                                                {.name = QStringLiteral("Migration")});
                            done();
                        })
                        .onFailed([this, done](const std::exception& e) {
                            failed(QString::fromUtf8(e.what()), done);
                        });
                })
                .onFailed([this, done, store](const std::exception&) {
                    store->closeAll();
                    import(_replayFolder, QStringLiteral("imported_after_flush_failure"), done);
                });
        })
        .onFailed([this, done](const std::exception& e) {
            // No working copy: the user's files are not replayed from in place.
            Logs::warn.print("Could not prepare the replay copy; importing instead",
                             {.error = QString::fromUtf8(e.what()), .name = kLog});
            import(importFolder(), std::nullopt, done);
        });
}

QString MigrationNotifier::importFolder() const {
    // A working copy left by an earlier replay holds the server ids it was given.
    if (!_replayFolder.isEmpty() && QDir(_replayFolder).exists() &&
        QFileInfo::exists(QDir(_replayFolder).filePath(QStringLiteral(".replay-copy-complete"))))
        return _replayFolder;
    return _folder;
}

void MigrationNotifier::failed(const QString& error, const std::function<void()>& done) {
    // Nothing of the run was kept (one transaction), and "hive_migrated" is not written: the
    // next start offers the migration again.
    _lastError = error;
    Logs::error.print("Migration failed from MigrationProvider",
                      {.error = _lastError, .name = kLog});
    tellUser(QStringLiteral("Your data from the older version could not be moved. It will be "
                            "tried again at the next start."));
    done();
}

void MigrationNotifier::import(const QString& folder, std::optional<QString> outcome,
                               std::function<void()> done) {
    _guard.on(runLegacyMigration(_cache->db(), folder, _progress))
        .then([this, done, outcome, folder](LegacyMigrationReport r) {
            if (outcome && r.outcome == QLatin1String("imported_offline")) r.outcome = *outcome;
            Logs::success.print(QStringLiteral("Migration finished: ") + r.outcome,
                                {.name = QStringLiteral("Migration")});
            if (r.stats.failed > 0 || !r.damaged.empty())
                tellUser(QStringLiteral("Your older data was moved, but %1 item(s) could not be "
                                        "read or stored.")
                             .arg(r.stats.failed + int(r.damaged.size())));
            _report = std::move(r);
            if (folder == _replayFolder) QDir(_replayFolder).removeRecursively();
            done();
        })
        .onFailed([this, done](const std::exception& e) { failed(exceptionText(e), done); });
}

void MigrationNotifier::setOnlineReplay(std::shared_ptr<GraphqlClientHolder> legacyDb,
                                        std::function<bool()> online, QString replayFolder) {
    _legacyDb = std::move(legacyDb);
    _online = std::move(online);
    _replayFolder = std::move(replayFolder);
}

QFuture<void> MigrationNotifier::skip() {
    if (_state.status == MigrationStatus::running) return QtFuture::makeReadyFuture();
    Logs::info.print("User chose to skip migration", {.name = kLog});
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> future = promise->future();
    _guard.on(_cache->metadataRepo->setHiveMigrated())
        .then([this, promise] {
            setState(_state.copyWith(MigrationStatus::complete));
            Logs::success.print("Migration skipped by user", {.name = kLog});
            promise->finish();
        })
        .onFailed([promise](const std::exception& e) {
            Logs::error.print("Could not record the skipped migration",
                              {.error = exceptionText(e), .name = kLog});
            promise->finish();
        });
    return future;
}

Provider<MigrationNotifier> migrationProvider{
    "migrationProvider", [](Ref& ref) {
        auto m = std::make_shared<MigrationNotifier>(ref.read(databaseProvider), legacyBoxFolder());
        std::shared_ptr<DatabaseController> legacy;
        try {
            legacy = ref.read(databaseControllerInstanceProvider);
        } catch (const std::exception&) {
            // A container without the legacy controller (a test): the run only imports.
        }
        if (legacy)
            m->setOnlineReplay(
                legacy, [] { return ConnectionStatusSingleton::instance().hasConnection(); },
                QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation))
                    .filePath(QStringLiteral("legacy_replay")));
        return m;
    }};

} // namespace kl
