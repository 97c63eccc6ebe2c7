#pragma once
// Atomic file writes: a target holds its old bytes or all of the new ones, never a short file.
// The bytes go to a temporary file beside the target, which replaces it in one rename only
// once every byte was written and flushed. A full disk, a file-size limit or a cut write
// leaves the target as it was and reports why.
//
// QSaveFile alone is not enough here: it buffers small writes, and its commit() renames the
// file even when flushing that buffer failed, so a full disk swaps a good file for a short one
// and reports success. These helpers check the flush themselves.
//
// Thread: any; each call owns its files.

#include <QByteArray>
#include <QDateTime>
#include <QFileDevice>
#include <QString>

namespace kl {

// Writes bytes to path; false (with *error set) when the target was left as it was. With
// permissions, the new file has exactly those from its first byte (a file of secrets is never
// readable by others, not even while it is written).
bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr,
                         QFileDevice::Permissions permissions = {});

// Copies the file at from to path the same way, reading it piece by piece.
bool copyFileAtomically(const QString& from, const QString& path, QString* error = nullptr);

// The name a download writes to before it is renamed over its target, and the suffix every such
// name ends with. A run killed mid-download leaves one behind; removeStaleDownloads clears them.
QString downloadTempPathFor(const QString& target);
inline constexpr const char* kDownloadSuffix = ".download";

// Removes the download temporaries in folder (not in its subfolders) last written before
// `before`, so a transfer this run started meanwhile keeps its own; returns how many went.
int removeStaleDownloads(const QString& folder, const QDateTime& before);

// Renames from over path in one step, replacing what was there.
bool replaceFile(const QString& from, const QString& path);

} // namespace kl
