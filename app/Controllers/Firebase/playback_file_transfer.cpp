#include "Controllers/Firebase/playback_file_transfer.h"

#include "Controllers/Helpers/atomic_file.h"
#include "Controllers/Helpers/guarded_zone.h"
#include "Controllers/Helpers/logs.h"
#include "Controllers/Helpers/platform_channels.h"
#include "Models/Data/cloud/awaitable.h"

#include <QFile>
#include <QFileInfo>
#include <QVariantMap>
#include <cmath>

namespace kl {

namespace {

const QString kName = QStringLiteral("PlaybackFileSync");

StoredObject objectFrom(const QVariant& v) {
    StoredObject o;
    o.updatedMs =
        PlaybackFileTransfer::storageTimeMs(v.toMap().value(QStringLiteral("updated")).toString());
    return o;
}

void setModified(const QString& localFile, qint64 ms) {
    QFile f(localFile);
    if (!f.exists() || !f.open(QIODevice::ReadWrite)) return;
    f.setFileTime(QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC), QFileDevice::FileModificationTime);
}

QString channel() {
    return pluginChannel(QStringLiteral("firebase_storage"));
}

std::runtime_error badName(const QString& name) {
    return std::runtime_error("refused recording file name \"" + name.toStdString() +
                              "\": not a plain file name");
}

} // namespace

// ---- the plugin ----

QFuture<StoredObject> PlatformRecordingStorage::putFile(QString path, QString localFile) {
    return invokePlatform(channel(), QStringLiteral("putFile"),
                          QVariantMap{{"path", path},
                                      {"file", localFile},
                                      {"contentType", "application/octet-stream"},
                                      {"contentLanguage", "en"},
                                      {"customMetadata", QVariantMap{}}})
        .then([](const QVariant& v) { return objectFrom(v); });
}

QFuture<std::optional<StoredObject>> PlatformRecordingStorage::getMetadata(QString path) {
    std::optional<StoredObject> out;
    try {
        auto asked =
            invokePlatform(channel(), QStringLiteral("getMetadata"), QVariantMap{{"path", path}});
        out = objectFrom(co_await asked);
    } catch (const PlatformError& e) {
        if (e.code != QLatin1String("object-not-found")) throw;
    }
    co_return out;
}

QFuture<void> PlatformRecordingStorage::writeToFile(QString path, QString localFile) {
    return invokePlatform(channel(), QStringLiteral("writeToFile"),
                          QVariantMap{{"path", path}, {"file", localFile}})
        .then([](const QVariant&) {});
}

// ---- transfers ----

bool PlaybackFileTransfer::isPlainBaseName(const QString& name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
    for (const QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') ||
            c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    return !name.contains(QLatin1String(".."));
}

qint64 PlaybackFileTransfer::modifiedMs(const QString& localFile) {
    const QDateTime t = QFileInfo(localFile).fileTime(QFileDevice::FileModificationTime);
    return t.toMSecsSinceEpoch(); // Qt keeps milliseconds: already truncated
}

QFuture<void> PlaybackFileTransfer::fetchTo(QString path, QString localFile) {
    const QString temp = downloadTempPathFor(localFile);
    QFile::remove(temp);
    try {
        auto written = _services.storage()->writeToFile(path, temp);
        co_await written;
        if (!QFileInfo::exists(temp)) throw std::runtime_error("the download wrote no file");
        if (!replaceFile(temp, localFile))
            throw std::runtime_error("the download could not replace the local copy");
    } catch (...) {
        QFile::remove(temp);
        throw;
    }
}

QFuture<void> PlaybackFileTransfer::uploadPlaybackFile(QString localFile, QString fileName) {
    if (!_services.online()) co_return;
    const QString uid = _services.uid();
    if (uid.isEmpty()) throw std::runtime_error("No user is signed in");
    if (!isPlainBaseName(fileName)) throw badName(fileName);
    auto put = _services.storage()->putFile(
        QStringLiteral("playback_files/") + uid + '/' + fileName, localFile);
    const StoredObject stored = co_await put;
    if (stored.updatedMs && QFile::exists(localFile)) setModified(localFile, *stored.updatedMs);
}

QFuture<void> PlaybackFileTransfer::downloadPlaybackFile(QString fileName, QString localFile) {
    if (!_services.online()) co_return;
    const QString uid = _services.uid();
    if (uid.isEmpty()) throw std::runtime_error("No user is signed in");
    std::optional<StoredObject> object;
    try {
        if (!isPlainBaseName(fileName)) throw badName(fileName);
        const QString path = QStringLiteral("playback_files/") + uid + '/' + fileName;
        auto meta = _services.storage()->getMetadata(path);
        object = co_await meta;
        if (object) {
            auto written = fetchTo(path, localFile);
            co_await written;
            if (object->updatedMs && QFile::exists(localFile))
                setModified(localFile, *object->updatedMs);
        }
    } catch (const std::exception& e) {
        Logs::error.print(QStringLiteral("Failed to download playback file: ") + fileName,
                          {.error = QString::fromUtf8(e.what()), .name = kName});
        throw;
    }
    // Nothing in the cloud to fetch: not a failed transfer.
    if (!object)
        Logs::error.print(QStringLiteral("Failed to download playback file: ") + fileName,
                          {.error = QStringLiteral("object-not-found"), .name = kName});
}

QFuture<void> PlaybackFileTransfer::downloadPublicPlaybackFile(QString fileName,
                                                               QString localFile) {
    if (!_services.online()) co_return;
    try {
        if (!isPlainBaseName(fileName)) throw badName(fileName);
        auto written = fetchTo(QStringLiteral("playback_files/public/") + fileName, localFile);
        co_await written;
    } catch (const std::exception& e) {
        Logs::error.print(QStringLiteral("Failed to download public playback file: ") + fileName,
                          {.error = QString::fromUtf8(e.what()), .name = kName});
        throw;
    }
}

std::optional<qint64> PlaybackFileTransfer::storageTimeMs(const QString& updated) {
    QDateTime t = QDateTime::fromString(updated, Qt::ISODateWithMs);
    if (!t.isValid()) return std::nullopt;
    // Storage dates are UTC; one written without its zone must not be read in the machine's.
    if (t.timeSpec() == Qt::LocalTime) t.setTimeSpec(Qt::UTC);
    return t.toMSecsSinceEpoch();
}

QFuture<void> PlaybackFileTransfer::checkForOfflineUpdate(QString fileName, QString localFile) {
    if (!_services.online()) co_return;
    if (!isPlainBaseName(fileName)) {
        Logs::warn.print(QStringLiteral("Refused recording file name: ") + fileName,
                         {.name = kName});
        co_return;
    }
    const QString uid = _services.uid();
    bool upload = false;
    bool fetch = false;
    std::optional<qint64> cloudTime;
    try {
        auto meta = _services.storage()->getMetadata(QStringLiteral("playback_files/") + uid + '/' +
                                                     fileName);
        const auto object = co_await meta;
        if (!object || !object->updatedMs) {
            upload = true;
        } else if (QFile::exists(localFile)) {
            const qint64 local = modifiedMs(localFile);
            upload = *object->updatedMs < local;
            // Written on another device since this copy was transferred.
            fetch = *object->updatedMs > local;
            cloudTime = object->updatedMs;
        }
    } catch (const std::exception& e) {
        // Unknown state of the cloud copy: it may be newer, so nothing replaces it.
        Logs::warn.print(QStringLiteral("Could not read the cloud copy of ") + fileName +
                             QStringLiteral(" — not uploading"),
                         {.error = QString::fromUtf8(e.what()), .name = kName});
    }
    if (fetch) {
        const QString path = QStringLiteral("playback_files/") + uid + '/' + fileName;
        try {
            auto written = fetchTo(path, localFile);
            co_await written;
            if (cloudTime) setModified(localFile, *cloudTime);
        } catch (const std::exception& e) {
            Logs::error.print(QStringLiteral("Failed to download playback file: ") + fileName,
                              {.error = QString::fromUtf8(e.what()), .name = kName});
            throw;
        }
        co_return;
    }
    if (!upload) co_return;
    QFuture<void> started = uploadPlaybackFile(localFile, fileName);
    _started.push_back(started);
    // Nobody waits for it: a failure goes to the guarded zone.
    started.onFailed([fileName](const std::exception& e) {
        reportError(std::make_exception_ptr(std::runtime_error(
            "Upload of recording " + fileName.toStdString() + " failed: " + e.what())));
    });
}

} // namespace kl
