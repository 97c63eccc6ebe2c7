#include "Models/Data/recording_readers.h"

#include "Controllers/Helpers/future_helpers.h"
#include "Controllers/Helpers/logs.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <exception>
#include <memory>
#include <mutex>

namespace kl {
namespace {

std::mutex g_folderMutex;
QString g_folderOverride;

const QString kReading = QStringLiteral("Exception Error while reading data from: ");

// Far past the longest recording a node holds; a larger file (or a sparse one that only says
// it is) is refused before anything is read, so no input can take the memory it claims.
constexpr qint64 kMaxRecordingFileBytes = 64 * 1024 * 1024;
const QString kParsing = QStringLiteral("Exception Error while parsing data from: ");

struct ReadResult {
    QByteArray bytes;
    QString error; // empty when the read worked
};

// Reads the file below the documents folder. A name that leads out of the folder is
// refused like a missing file.
ReadResult readBelowFolder(const QString& fileName) {
    const QString folder = QDir::cleanPath(recordingDocumentsFolder());
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    const QString path = QDir::cleanPath(prefix + fileName);
    if (fileName.isEmpty() || !path.startsWith(prefix))
        return {{}, QStringLiteral("File name leads out of the documents folder: ") + fileName};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {{}, QStringLiteral("Cannot open file: %1 (%2)").arg(path, file.errorString())};
    if (file.size() > kMaxRecordingFileBytes)
        return {{},
                QStringLiteral("File too large to be a recording: %1 (%2 bytes)")
                    .arg(path)
                    .arg(file.size())};
    ReadResult r;
    r.bytes = file.read(kMaxRecordingFileBytes + 1);
    if (r.bytes.size() > kMaxRecordingFileBytes)
        return {{}, QStringLiteral("File too large to be a recording: %1").arg(path)};
    if (file.error() != QFileDevice::NoError)
        return {{}, QStringLiteral("Cannot read file: %1 (%2)").arg(path, file.errorString())};
    return r;
}

} // namespace

QString recordingDocumentsFolder() {
    {
        std::lock_guard lock(g_folderMutex);
        if (!g_folderOverride.isEmpty()) return g_folderOverride;
    }
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

void setRecordingDocumentsFolder(const QString& path) {
    std::lock_guard lock(g_folderMutex);
    g_folderOverride = path;
}

QFuture<QByteArray> readRecordingFileInto8Bit(const QString& fileName) {
    return runOnPool<QByteArray>([fileName]() -> QByteArray {
        QString error;
        try {
            ReadResult r = readBelowFolder(fileName);
            if (r.error.isEmpty()) return std::move(r.bytes);
            Logs::error.print(kReading + fileName);
            error = r.error;
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        } catch (...) {
            error = QStringLiteral("unknown error");
        }
        Logs::error.print(kParsing + fileName, {.error = error});
        return {};
    });
}

QFuture<std::optional<QList<quint16>>> readRecordingFileInto16Bit(const QString& fileName) {
    using Result = std::optional<QList<quint16>>;
    return runOnPool<Result>([fileName]() -> Result {
        try {
            ReadResult r = readBelowFolder(fileName);
            if (!r.error.isEmpty()) {
                Logs::error.print(kReading + fileName, {.error = r.error});
                return std::nullopt;
            }
            const auto* bytes = reinterpret_cast<const quint8*>(r.bytes.constData());
            const qsizetype n = r.bytes.size();
            QList<quint16> values((n + 1) / 2, 0);
            for (qsizetype i = 0; i + 1 < n; i += 2)
                values[i / 2] = static_cast<quint16>(bytes[i] | (bytes[i + 1] << 8));
            if (n % 2 != 0) {
                Logs::error.print(kReading + fileName,
                                  {.error = QStringLiteral("Odd number of bytes (%1); the last "
                                                           "value is missing its high byte")
                                                .arg(n)});
            }
            return values;
        } catch (const std::exception& e) {
            Logs::error.print(kParsing + fileName, {.error = QString::fromUtf8(e.what())});
        } catch (...) {
            Logs::error.print(kParsing + fileName, {.error = QStringLiteral("unknown error")});
        }
        return QList<quint16>();
    });
}

} // namespace kl
