#include "Providers/sync/playback_file_sync_provider.h"

#include "Controllers/Database/sql/repos/repositories.h"
#include "Controllers/Helpers/connection_status.h"
#include "Controllers/Helpers/logs.h"
#include "Models/Data/cloud/awaitable.h"
#include "Providers/auth_provider.h"
#include "Providers/repos/database_provider.h"

#include <QFile>
#include <QStandardPaths>

namespace kl {

namespace {
const QString kName = QStringLiteral("PlaybackFileSync");
const QString kSystem = QStringLiteral("System");
} // namespace

QFuture<void> PlaybackFileSync::syncAll() {
    if (!_services.online()) {
        Logs::warn.print(QStringLiteral("No network — skipping binary sync"), {.name = kName});
        co_return;
    }
    _state.status = PlaybackFileSyncStatus::syncing;
    emit stateChanged();
    try {
        const SqlCache* cache = _services.cache();
        auto all = cache->playbackFileRepo->getAll();
        const auto rows = co_await all;
        if (rows.empty()) {
            _state.status = PlaybackFileSyncStatus::complete;
            emit stateChanged();
            co_return;
        }
        const QString folder = _services.documentsFolder();
        if (folder.isEmpty()) throw std::runtime_error("The documents folder is unknown");
        PlaybackFileTransfer* transfer = _services.transfer();
        std::vector<PlaybackFileSnapshot> mine, shared;
        for (const auto& r : rows)
            (r.createdById == kSystem ? shared : mine).push_back(r);
        _state.total = int(rows.size());
        _state.failed = 0;
        _state.failedFiles.clear();
        emit stateChanged();
        auto failedRow = [this](const PlaybackFileSnapshot& r) {
            ++_state.failed;
            _state.failedFiles << r.filename;
            emit stateChanged();
        };
        int processed = 0;
        for (const auto& r : mine) {
            try {
                if (!PlaybackFileTransfer::isPlainBaseName(r.filename))
                    throw std::runtime_error("not a plain file name");
                const QString local = folder + '/' + r.filename;
                if (QFile::exists(local)) {
                    auto checked = transfer->checkForOfflineUpdate(r.filename, local);
                    co_await checked;
                } else {
                    auto fetched = transfer->downloadPlaybackFile(r.filename, local);
                    co_await fetched;
                    Logs::debug.print(QStringLiteral("Downloaded user file: ") + r.filename,
                                      {.name = kName});
                }
                _state.downloaded = ++processed;
                emit stateChanged();
            } catch (const std::exception& e) {
                Logs::warn.print(QStringLiteral("Failed to sync user file: ") + r.filename,
                                 {.error = QString::fromUtf8(e.what()), .name = kName});
                failedRow(r);
            }
        }
        for (const auto& r : shared) {
            try {
                if (!PlaybackFileTransfer::isPlainBaseName(r.filename))
                    throw std::runtime_error("not a plain file name");
                const QString local = folder + '/' + r.filename;
                if (!QFile::exists(local)) {
                    auto fetched = transfer->downloadPublicPlaybackFile(r.filename, local);
                    co_await fetched;
                    Logs::debug.print(QStringLiteral("Downloaded public file: ") + r.filename,
                                      {.name = kName});
                }
                _state.downloaded = ++processed;
                emit stateChanged();
            } catch (const std::exception& e) {
                Logs::warn.print(QStringLiteral("Failed to sync public file: ") + r.filename,
                                 {.error = QString::fromUtf8(e.what()), .name = kName});
                failedRow(r);
            }
        }
        _state.status = PlaybackFileSyncStatus::complete;
        emit stateChanged();
        QString summary = QStringLiteral("Binary sync complete: %1/%2 files processed")
                              .arg(processed)
                              .arg(_state.total);
        if (_state.failed > 0)
            summary += QStringLiteral(", %1 failed (%2)")
                           .arg(_state.failed)
                           .arg(_state.failedFiles.join(QStringLiteral(", ")));
        Logs::info.print(summary, {.name = kName});
    } catch (const std::exception& e) {
        _state.status = PlaybackFileSyncStatus::failed;
        _state.error = QString::fromUtf8(e.what());
        emit stateChanged();
        Logs::error.print(QStringLiteral("Binary sync failed"),
                          {.error = QString::fromUtf8(e.what()), .name = kName});
    }
}

Provider<PlaybackFileSync> playbackFileSyncProvider{
    "playbackFileSyncProvider", [](Ref& ref) {
        ProviderContainer* c = &ref.container();
        auto storage = std::make_shared<PlatformRecordingStorage>();
        auto users = ref.read(currentUserIdProvider);
        PlaybackFileTransfer::Services t;
        t.online = [] { return ConnectionStatusSingleton::instance().hasConnection(); };
        t.uid = [u = users.get()] { return u->userId(); };
        t.storage = [storage] { return storage.get(); };
        auto transfer = std::make_shared<PlaybackFileTransfer>(std::move(t));
        PlaybackFileSync::Services s;
        s.online = [] { return ConnectionStatusSingleton::instance().hasConnection(); };
        s.cache = [c]() -> const SqlCache* { return c->read(databaseProvider).get(); };
        s.documentsFolder = [] {
            return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        };
        s.transfer = [transfer] { return transfer.get(); };
        return std::make_shared<PlaybackFileSync>(std::move(s));
    }};

} // namespace kl
