#include "Controllers/Helpers/atomic_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdio>
#if defined(_WIN32)
#include <windows.h>
#endif

namespace kl {
namespace {

bool failWith(QString* error, const QString& why) {
    if (error) *error = why;
    return false;
}

// Writes all of data or reports the failure; a short write is a failure, not a partial success.
bool writeAll(QSaveFile& file, const char* data, qint64 size) {
    while (size > 0) {
        const qint64 put = file.write(data, size);
        if (put <= 0) return false;
        data += put;
        size -= put;
    }
    return true;
}

// The last steps every writer shares: the buffered tail must reach the file before the rename.
bool finish(QSaveFile& file, QString* error) {
    if (!file.flush() || file.error() != QFileDevice::NoError) {
        const QString why = file.errorString();
        file.cancelWriting();
        return failWith(error, why);
    }
    if (!file.commit()) return failWith(error, file.errorString());
    return true;
}

} // namespace

bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* error,
                         QFileDevice::Permissions permissions) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return failWith(error, file.errorString());
    if (permissions && !file.setPermissions(permissions)) {
        const QString why = file.errorString();
        file.cancelWriting();
        return failWith(error, why);
    }
    if (!writeAll(file, bytes.constData(), bytes.size())) {
        const QString why = file.errorString();
        file.cancelWriting();
        return failWith(error, why);
    }
    return finish(file, error);
}

bool copyFileAtomically(const QString& from, const QString& path, QString* error) {
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly)) return failWith(error, in.errorString());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return failWith(error, file.errorString());
    QByteArray block(64 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 got = in.read(block.data(), block.size());
        if (got < 0) {
            const QString why = in.errorString();
            file.cancelWriting();
            return failWith(error, why);
        }
        if (got == 0) break;
        if (!writeAll(file, block.constData(), got)) {
            const QString why = file.errorString();
            file.cancelWriting();
            return failWith(error, why);
        }
    }
    return finish(file, error);
}

QString downloadTempPathFor(const QString& target) {
    return target + QLatin1String(kDownloadSuffix);
}

int removeStaleDownloads(const QString& folder, const QDateTime& before) {
    const QDir dir(folder);
    if (folder.isEmpty() || !dir.exists()) return 0;
    int removed = 0;
    // The suffix is compared here, not given as a name filter: a filter is matched through a
    // regular expression, and this runs at every start, before the first frame, where nothing
    // else needs the expression engine loaded.
    const auto entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo& e : entries)
        if (e.fileName().endsWith(QLatin1String(kDownloadSuffix), Qt::CaseInsensitive) &&
            e.lastModified() < before && QFile::remove(e.absoluteFilePath()))
            ++removed;
    return removed;
}

bool replaceFile(const QString& from, const QString& path) {
#if defined(_WIN32)
    return MoveFileExW(reinterpret_cast<LPCWSTR>(from.utf16()),
                       reinterpret_cast<LPCWSTR>(path.utf16()),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
#else
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(path).constData()) ==
           0;
#endif
}

} // namespace kl
