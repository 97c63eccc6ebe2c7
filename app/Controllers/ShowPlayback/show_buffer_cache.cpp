#include "Controllers/ShowPlayback/show_buffer_cache.h"

#include "Controllers/Helpers/clock.h"
#include "Controllers/Helpers/cpu_count.h"
#include "Controllers/Helpers/logs.h"
#include "Models/Data/show_playback_buffer_codec.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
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

// Reads up to n bytes; fewer only at the end of the file, -1 on an error.
qint64 readFully(QFile& f, char* into, qint64 n) {
    qint64 have = 0;
    while (have < n) {
        const qint64 got = f.read(into + have, n - have);
        if (got < 0) return -1;
        if (got == 0) break;
        have += got;
    }
    return have;
}

// Reads n bytes at `at` with pread, which moves no shared offset: the parts of a large file are
// read side by side.
qint64 readAt(int fd, char* into, qint64 at, qint64 n) {
    qint64 have = 0;
    while (have < n) {
        const ssize_t got = ::pread(fd, into + have, std::size_t(n - have), off_t(at + have));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return -1;
        if (got == 0) break;
        have += got;
    }
    return have;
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
        // One open and one buffer: the header is judged from the file's first bytes, and the
        // rest is read in behind them only when the file is the one asked for.
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            throw IoError(f.errorString().toStdString());
        const qint64 size = f.size();
        // The file is read, not mapped: a file cut short while a mapping of it is decoded ends
        // the process with SIGBUS, where a short read is only a cache miss.
        QByteArray bytes(std::min<qint64>(size, kHeaderProbeBytes), Qt::Uninitialized);
        const qint64 have = readFully(f, bytes.data(), bytes.size());
        if (have < 0) throw IoError(f.errorString().toStdString());
        bytes.truncate(have);
        std::optional<SpbHeader> header;
        try {
            header = readSpbHeader(bytes);
        } catch (const SpbCorruptError&) {
        }
        if (!header || !currentVersions(*header) || header->showId != key.showLocalId ||
            header->fingerprint != key.fingerprint) {
            f.close();
            safeDelete(path);
            return std::nullopt;
        }
        try {
            if (size <= have) return decodeSpb(bytes);
            // The rest is read through a small window and decoded as it comes, the frames'
            // building shared with helpers on the cores this process may use: the file is
            // never held whole, and building its diffs is most of a load.
            const int fd = f.handle();
            return readAndDecodeSpb(
                bytes, size,
                [fd](char* into, qint64 at, qint64 n) { return readAt(fd, into, at, n); },
                allowedCpuCount());
        } catch (const SpbReadError& e) {
            throw IoError(e.what());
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
        const auto micros =
            std::chrono::duration_cast<Micros>(clock().now().time_since_epoch()).count();
        temp = dir.filePath(QStringLiteral("show_%1.%2.tmp").arg(id).arg(micros));
        QFile f(temp);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
            throw IoError(f.errorString().toStdString());
        // Encoded piece by piece straight into the file: a show's tens of megabytes are
        // neither held twice nor copied through the file's own buffer.
        const bool written =
            writeSpb(buffer, key.fingerprint, key.showLocalId, [&f](const char* data, qsizetype n) {
                while (n > 0) {
                    const qint64 put = f.write(data, n);
                    if (put <= 0) return false;
                    data += put;
                    n -= put;
                }
                return true;
            });
        if (!written) throw IoError(f.errorString().toStdString());
        // The bytes reach the disk before the name does, so a crash leaves the old file or
        // the whole new one.
        if (::fsync(f.handle()) != 0) throw IoError("fsync failed");
        f.close();
        const QString target = fileFor(key.showLocalId);
        // Replaces the old file in one step, so a load running meanwhile reads the old file or
        // the whole new one, and of two saves of one show the last rename wins. (QFile::rename
        // refuses an existing target, and removing it first left a moment without a file, in
        // which a second save's rename failed and logged a save failure.)
        if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target).constData()) !=
            0)
            throw IoError("rename to " + target.toStdString() + ": " + std::strerror(errno));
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
