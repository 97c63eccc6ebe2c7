#include "Controllers/ShowPlayback/show_buffer_cache.h"

#include "Controllers/Helpers/clock.h"
#include "Controllers/Helpers/logs.h"
#include "Models/Data/show_playback_buffer_codec.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <unistd.h>

namespace kl {
namespace {

const QString kLogger = QStringLiteral("ShowBufferCache");
const QString kFolder = QStringLiteral("playback_buffers");

void warn(const QString& message) {
    Logs::warn.print(message, {.name = kLogger});
}

void safeDelete(const QString& path) {
    QFile f(path);
    if (!f.exists()) return;
    if (!f.remove()) warn("Cache delete failed (" + path + "): " + f.errorString());
}

struct IoError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The header of the file, or none when it is not one of ours; IoError when it cannot be read.
std::optional<SpbHeader> probeHeader(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw IoError(f.errorString().toStdString());
    const QByteArray head = f.read(FileShowBufferCache::kHeaderProbeBytes);
    f.close();
    try {
        return readSpbHeader(head);
    } catch (const SpbCorruptError&) {
        return std::nullopt;
    }
}

bool currentVersions(const SpbHeader& h) {
    return h.formatVersion == ShowPlaybackBufferCodec::formatVersion &&
           h.codecVersion == ShowPlaybackBufferCodec::codecVersion;
}

} // namespace

QString platformDocumentsFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

FileShowBufferCache::FileShowBufferCache(std::function<QString()> documentsFolder)
    : _documents(std::move(documentsFolder)) {}

QString FileShowBufferCache::folder(bool create) const {
    const QString dir = QDir(_documents()).filePath(kFolder);
    if (create) QDir().mkpath(dir);
    return dir;
}

QString FileShowBufferCache::fileFor(std::int64_t id) const {
    return QDir(folder()).filePath(QStringLiteral("show_%1.spb").arg(id));
}

std::optional<ShowPlaybackBuffer> FileShowBufferCache::load(const ShowBufferCacheKey& key) {
    const QString path = fileFor(key.showLocalId);
    const QString id = QString::number(key.showLocalId);
    try {
        if (!QFileInfo::exists(path)) return std::nullopt;
        const auto header = probeHeader(path);
        if (!header || !currentVersions(*header) || header->showId != key.showLocalId ||
            header->fingerprint != key.fingerprint) {
            safeDelete(path);
            return std::nullopt;
        }
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) throw IoError(f.errorString().toStdString());
        const QByteArray bytes = f.readAll();
        f.close();
        try {
            return decodeSpb(bytes);
        } catch (const SpbCorruptError& e) {
            warn("Corrupt cache (show " + id + "): " + e.toString());
            safeDelete(path);
            return std::nullopt;
        }
    } catch (const std::exception& e) {
        warn("Cache load failed (show " + id + "): " + QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

void FileShowBufferCache::save(const ShowBufferCacheKey& key, const ShowPlaybackBuffer& buffer) {
    const QString id = QString::number(key.showLocalId);
    QString temp;
    try {
        const QDir dir(folder());
        const QByteArray bytes = encodeSpb(buffer, key.fingerprint, key.showLocalId);
        const auto micros =
            std::chrono::duration_cast<Micros>(clock().now().time_since_epoch()).count();
        temp = dir.filePath(QStringLiteral("show_%1.%2.tmp").arg(id).arg(micros));
        QFile f(temp);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw IoError(f.errorString().toStdString());
        if (f.write(bytes) != bytes.size() || !f.flush())
            throw IoError(f.errorString().toStdString());
        // The bytes reach the disk before the name does, so a crash leaves the old file or
        // the whole new one.
        if (::fsync(f.handle()) != 0) throw IoError("fsync failed");
        f.close();
        const QString target = fileFor(key.showLocalId);
        if (!QFile::rename(temp, target)) {
            // QFile::rename does not replace; the remove and rename leave a moment without a
            // file, which a load reads as a miss.
            QFile::remove(target);
            if (!QFile::rename(temp, target)) throw IoError("rename to " + target.toStdString());
        }
    } catch (const std::exception& e) {
        warn("Cache save failed (show " + id + "): " + QString::fromUtf8(e.what()));
        if (!temp.isEmpty()) safeDelete(temp);
    }
}

void FileShowBufferCache::sweepOrphans(const std::set<std::int64_t>& existing) {
    static const QRegularExpression own(
        QRegularExpression::anchoredPattern(QStringLiteral("show_([0-9]+)\\.spb")));
    try {
        const QDir dir(folder());
        const auto now = QDateTime::fromMSecsSinceEpoch(
            std::chrono::duration_cast<Millis>(clock().now().time_since_epoch()).count());
        for (const QFileInfo& entry : dir.entryInfoList(QDir::Files | QDir::Hidden)) {
            const QString name = entry.fileName();
            if (name.endsWith(QStringLiteral(".tmp"))) {
                // A save may be writing it right now: only leftovers of an old run go.
                if (entry.lastModified().secsTo(now) >= kTempGraceSeconds)
                    safeDelete(entry.filePath());
                continue;
            }
            const auto m = own.match(name);
            bool ok = false;
            const qint64 id = m.hasMatch() ? m.captured(1).toLongLong(&ok) : 0;
            if (!m.hasMatch() || !ok || !existing.count(id)) {
                safeDelete(entry.filePath());
                continue;
            }
            const auto header = probeHeader(entry.filePath());
            if (!header || !currentVersions(*header)) safeDelete(entry.filePath());
        }
    } catch (const std::exception& e) {
        warn("Cache sweep failed: " + QString::fromUtf8(e.what()));
    }
}

void FileShowBufferCache::clearAll() {
    const QString dir = folder(false);
    QDir d(dir);
    if (!d.exists()) return;
    if (!d.removeRecursively()) warn("Cache clearAll failed: could not remove " + dir);
}

void FileShowBufferCache::deleteFor(std::int64_t showLocalId) {
    safeDelete(fileFor(showLocalId));
}

} // namespace kl
