#pragma once
// PlaybackFileSync (behind playbackFileSyncProvider): one pass over every recording the local
// database lists, bringing the documents folder and cloud storage in step: a user recording
// missing locally is downloaded, one present locally is uploaded when it is newer than the
// cloud copy (or the cloud has none); a shared ("System") recording missing locally is
// downloaded from the shared folder. Offline, a pass only logs. A row's failure (a download
// that could not be written or was cut short, a refused name) is logged, counted in `failed`
// with its file name, and the pass goes on; the row is not counted as processed, and since its
// local copy is as it was, the next pass fetches it again. The pass fails only when the rows or
// the documents folder cannot be read.
// UI thread only.

#include "Controllers/Database/sql/sql_cache.h"
#include "Controllers/Firebase/playback_file_transfer.h"
#include "Providers/core/state_container.h"

#include <QFuture>
#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>

namespace kl {

enum class PlaybackFileSyncStatus { idle, syncing, complete, failed };

struct PlaybackFileSyncState {
    PlaybackFileSyncStatus status = PlaybackFileSyncStatus::idle;
    int downloaded = 0; // rows processed in the current pass
    int total = 0;
    std::optional<QString> error;
    int failed = 0;          // rows of the current pass whose transfer failed
    QStringList failedFiles; // their file names, in the pass's order
};

class PlaybackFileSync : public QObject {
    Q_OBJECT
    Q_PROPERTY(int status READ statusValue NOTIFY stateChanged)
    Q_PROPERTY(int downloaded READ downloaded NOTIFY stateChanged)
    Q_PROPERTY(int total READ total NOTIFY stateChanged)
    Q_PROPERTY(int failed READ failed NOTIFY stateChanged)
public:
    struct Services {
        std::function<bool()> online;
        std::function<const SqlCache*()> cache;
        std::function<QString()> documentsFolder; // empty: unknown
        std::function<PlaybackFileTransfer*()> transfer;
    };
    explicit PlaybackFileSync(Services services, QObject* parent = nullptr)
        : QObject(parent), _services(std::move(services)) {}

    QFuture<void> syncAll();

    const PlaybackFileSyncState& state() const { return _state; }
    int statusValue() const { return int(_state.status); }
    int downloaded() const { return _state.downloaded; }
    int total() const { return _state.total; }
    int failed() const { return _state.failed; }

signals:
    void stateChanged();

private:
    Services _services;
    PlaybackFileSyncState _state;
};

extern Provider<PlaybackFileSync> playbackFileSyncProvider;

} // namespace kl
