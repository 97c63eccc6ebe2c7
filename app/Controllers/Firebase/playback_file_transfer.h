#pragma once
// PlaybackFileTransfer: moves node recordings between the documents folder and cloud file
// storage ("playback_files/<uid>/<name>" for the user's own, "playback_files/public/<name>"
// for the shared library), through the host's file storage plugin. After every upload and
// download of a user recording the local file's modification time is set to the stored
// object's update time (whole milliseconds), so a later comparison finds them equal until
// the file is written again.
//
// Every transfer does nothing while offline. A file name is used only when it is a plain base
// name (no separators, "." or "..", drive letters or control characters): the names come from
// the server, and one must never write or read outside the documents folder.
// checkForOfflineUpdate uploads when the cloud copy is missing or older, and downloads it when
// it is newer (written on another device since the last transfer); a metadata read that
// fails for any other reason than "not found" uploads nothing, so an unreadable answer never
// replaces a newer cloud copy.
//
// UI thread only.

#include <QDateTime>
#include <QFuture>
#include <QString>
#include <functional>
#include <optional>

namespace kl {

// The cloud side of one object, as the plugin reports it.
struct StoredObject {
    std::optional<qint64> updatedMs;
};

class RecordingStorage {
public:
    virtual ~RecordingStorage() = default;
    virtual QFuture<StoredObject> putFile(QString path, QString localFile) = 0;
    // None when the object does not exist; fails on any other error.
    virtual QFuture<std::optional<StoredObject>> getMetadata(QString path) = 0;
    virtual QFuture<void> writeToFile(QString path, QString localFile) = 0;
};

// The host's file storage plugin ("plugins.kelvora/firebase_storage").
class PlatformRecordingStorage final : public RecordingStorage {
public:
    QFuture<StoredObject> putFile(QString path, QString localFile) override;
    QFuture<std::optional<StoredObject>> getMetadata(QString path) override;
    QFuture<void> writeToFile(QString path, QString localFile) override;
};

class PlaybackFileTransfer {
public:
    struct Services {
        std::function<bool()> online;
        std::function<QString()> uid; // empty while signed out
        std::function<RecordingStorage*()> storage;
    };
    explicit PlaybackFileTransfer(Services services) : _services(std::move(services)) {}

    static bool isPlainBaseName(const QString& name);
    // Whole milliseconds, truncated towards minus infinity.
    static qint64 modifiedMs(const QString& localFile);
    // A storage object's update time ("updated"), read as UTC when it names no zone.
    static std::optional<qint64> storageTimeMs(const QString& updated);

    // Completes when the upload has ended (callers that must not wait drop the future).
    QFuture<void> uploadPlaybackFile(QString localFile, QString fileName);
    // A download logs its failure and then fails, so that a caller can count it and try again
    // (a full disk, a transfer cut short, a server error, a refused name); the local copy is
    // as it was. An object the cloud does not hold is logged and completes: there is nothing
    // to fetch.
    QFuture<void> downloadPlaybackFile(QString fileName, QString localFile);
    QFuture<void> downloadPublicPlaybackFile(QString fileName, QString localFile);
    // Uploads (without waiting for it) when the cloud copy is missing or older; downloads it
    // when it is newer, and fails as a download does when that fails. A cloud copy that cannot
    // be read changes nothing and completes.
    QFuture<void> checkForOfflineUpdate(QString fileName, QString localFile);

    // The uploads started by checkForOfflineUpdate (for tests and diagnostics).
    const std::vector<QFuture<void>>& startedUploads() const { return _started; }

private:
    // Downloads into a temporary file of our own and puts it in place only once it is whole,
    // so a cut download or a killed run leaves the old copy as it was.
    QFuture<void> fetchTo(QString path, QString localFile);

    Services _services;
    std::vector<QFuture<void>> _started;
};

} // namespace kl
