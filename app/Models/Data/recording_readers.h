#pragma once
// Readers of recording files in the user's documents folder. The files are read on a worker
// thread; the futures finish there (use QFuture::then with a context to come back).

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QString>
#include <optional>

namespace kl {

// The folder the file names are relative to: the user's documents folder, unless replaced
// (tests). An empty path restores the documents folder.
QString recordingDocumentsFolder();
void setRecordingDocumentsFolder(const QString& path);

// The whole file; empty (after logging) when it cannot be read.
QFuture<QByteArray> readRecordingFileInto8Bit(const QString& fileName);

// The file as little-endian 16-bit values (ceil(bytes / 2) of them; with an odd byte count
// the last value is 0 and the fault is logged). None when the file cannot be read.
QFuture<std::optional<QList<quint16>>> readRecordingFileInto16Bit(const QString& fileName);

} // namespace kl
