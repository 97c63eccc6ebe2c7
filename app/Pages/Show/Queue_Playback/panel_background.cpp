/*
 * Stores a panel's background photo as a file whose name holds the panel's id and a time stamp in
 * milliseconds, so no separate index is kept. Loading takes the newest stamp, and moves a photo
 * saved under the local id to the server id once the panel has one. Saving writes the new photo
 * before it removes the old ones. Files are renamed or deleted only after their name and place
 * have been checked. The async methods run the same steps on the pool with a copy of the store.
 */
#include "Pages/Show/Queue_Playback/panel_background.h"

#include "Controllers/Helpers/atomic_file.h"
#include "Controllers/Helpers/clock.h"
#include "Controllers/Helpers/future_helpers.h"
#include "Controllers/Helpers/logs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>
#include <QStandardPaths>
#include <algorithm>
#include <chrono>

namespace kl {

namespace {
// Photo formats the picker hands over and the decoder reads.
const QStringList kImageExtensions = {
    QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),  QStringLiteral("gif"),
    QStringLiteral("bmp"), QStringLiteral("webp"), QStringLiteral("heic"), QStringLiteral("heif"),
    QStringLiteral("tif"), QStringLiteral("tiff")};

// The only names this store writes, renames or deletes.
const QRegularExpression& ownName() {
    // For example, panel_s12_1700000000000.jpg matches (server id 12) and
    // panel_l3_1700000000000.png matches (local id 3), while a file with any other form of name is
    // left alone.
    static const QRegularExpression re(QStringLiteral("^panel_[sl][0-9]+_[0-9]+\\.[a-z0-9]{1,5}$"));
    return re;
}

void warn(const QString& text, const QString& error = {}) {
    Logs::warn.print(text, {.error = error});
}
} // namespace

PanelBackgroundStore::PanelBackgroundStore(BaseDir baseDir) : _baseDir(std::move(baseDir)) {
    // Without a callback the application's data location is used. The callback is asked again on
    // each dir() call, so a changed base takes effect at once.
    if (!_baseDir)
        _baseDir = [] { return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation); };
}

// Goes by the file name alone, not the content. Lower case matters because ownName() accepts no
// capitals: "IMG.JPG" gives ".jpg".
std::optional<QString> PanelBackgroundStore::storedExtension(const QString& pickedPath) {
    const QString suffix = QFileInfo(pickedPath).suffix().toLower();
    static const QRegularExpression form(QStringLiteral("^[a-z0-9]{1,5}$"));
    if (!form.match(suffix).hasMatch() || !kImageExtensions.contains(suffix)) return std::nullopt;
    return QLatin1Char('.') + suffix;
}

// The closing underscore keeps ids apart: "panel_s1_" does not match the files of panel 12. A
// server id below 1 gives nullopt and does not fall back to the local id.
std::optional<QString> PanelBackgroundStore::prefix(std::int64_t localId,
                                                    std::optional<std::int64_t> serverId) {
    if (serverId) {
        if (*serverId < 1) return std::nullopt;
        return QStringLiteral("panel_s") + QString::number(*serverId) + QLatin1Char('_');
    }
    if (localId < 1) return std::nullopt;
    return QStringLiteral("panel_l") + QString::number(localId) + QLatin1Char('_');
}

std::optional<std::int64_t> PanelBackgroundStore::serverIdFromText(const QString& text) {
    // Eighteen digits always fit a signed 64-bit integer, so the conversion cannot overflow. "007"
    // gives 7, "0" is refused below.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,18}$"));
    if (!digits.match(text).hasMatch()) return std::nullopt;
    bool ok = false;
    const qlonglong v = text.toLongLong(&ok, 10);
    if (!ok || v < 1) return std::nullopt;
    return std::int64_t(v);
}

// Creates the folder when it is missing, so even a load can make it.
std::optional<QString> PanelBackgroundStore::dir() const {
    const QString base = _baseDir ? _baseDir() : QString();
    if (base.isEmpty()) return std::nullopt;
    const QString path = QDir(base).filePath(folderName());
    if (!QDir().mkpath(path)) return std::nullopt;
    return QDir(path).absolutePath();
}

// Throws when the folder cannot be used, so that an empty list means "no photo" and not "could not
// look". The public load, save and clear catch it.
QStringList PanelBackgroundStore::filesWith(const QString& pfx) const {
    const auto folder = dir();
    if (!folder) throw std::runtime_error("the folder cannot be made");
    QDir d(*folder);
    if (!d.isReadable()) throw std::runtime_error("the folder cannot be read");
    QStringList out;
    for (const QFileInfo& fi : d.entryInfoList(QDir::Files | QDir::NoSymLinks | QDir::Hidden)) {
        const QString name = fi.fileName();
        if (name.startsWith(pfx) && ownName().match(name).hasMatch()) out << fi.absoluteFilePath();
    }
    // Descending by path: the newest time stamp first (names of one prefix differ in it only).
    std::sort(out.begin(), out.end(), [](const QString& a, const QString& b) {
        // Without the extension, a longer name means a longer number: stamp 1000 must come before
        // 999, which plain text order would reverse, and ".jpeg" against ".jpg" must not count.
        const QString ta = QFileInfo(a).completeBaseName(), tb = QFileInfo(b).completeBaseName();
        if (ta.size() != tb.size()) return ta.size() > tb.size();
        return a > b;
    });
    return out;
}

// True only for a regular file directly in the store's folder with a name of the store's form.
// Canonical paths are compared, so links in the folder's own path do no harm. A file that is
// already gone fails too, and deleteAll() then reports it.
bool PanelBackgroundStore::insideFolder(const QString& path) const {
    const auto folder = dir();
    if (!folder) return false;
    const QFileInfo fi(path);
    if (fi.isSymLink() || !fi.isFile()) return false;
    const QString canonicalFolder = QDir(*folder).canonicalPath();
    return !canonicalFolder.isEmpty() &&
           QFileInfo(fi.canonicalFilePath()).absolutePath() == canonicalFolder &&
           ownName().match(fi.fileName()).hasMatch();
}

// With a server id the local id's files are added as well: local 3 and server 12 give the
// "panel_s12_" files, then the "panel_l3_" ones. Saving and clearing thus also remove a photo not
// yet adopted.
QStringList PanelBackgroundStore::filesFor(std::int64_t localId,
                                           std::optional<std::int64_t> serverId) const {
    QStringList out;
    if (const auto p = prefix(localId, serverId)) out << filesWith(*p);
    if (serverId)
        if (const auto l = prefix(localId, std::nullopt)) out << filesWith(*l);
    return out;
}

// Goes on after a failure and returns the first one; nullopt means that nothing failed, also for
// an empty list.
std::optional<QString> PanelBackgroundStore::deleteAll(const QStringList& files) const {
    std::optional<QString> first;
    for (const QString& f : files) {
        const QString name = QFileInfo(f).fileName();
        if (!insideFolder(f) || !QFile::remove(f)) {
            warn(QStringLiteral("Panel background: could not remove ") + name);
            if (!first) first = QStringLiteral("could not remove ") + name;
        }
    }
    return first;
}

// Needs a non-empty list, newest first. Only the prefix changes: panel_l3_1700.jpg becomes
// panel_s12_1700.jpg, keeping its stamp. If the rename fails, the old path is returned and nothing
// is deleted, so the photo still shows and the next load tries again.
QString PanelBackgroundStore::adopt(const QStringList& files, const QString& localPrefix,
                                    const QString& serverPrefix) const {
    const QString newest = files.front();
    const QFileInfo fi(newest);
    QString name = fi.fileName();
    name.replace(name.indexOf(localPrefix), localPrefix.size(), serverPrefix);
    const QString target = fi.absoluteDir().filePath(name);
    if (!insideFolder(newest) || !ownName().match(name).hasMatch() ||
        !QFile::rename(newest, target)) {
        warn(QStringLiteral("Panel background: could not adopt ") + name);
        return newest;
    }
    deleteAll(files.mid(1));
    return target;
}

// Gives nullopt both when there is no photo and when reading failed; only the failure is logged.
std::optional<QString> PanelBackgroundStore::load(std::int64_t localId,
                                                  std::optional<std::int64_t> serverId) const {
    try {
        const auto mine = prefix(localId, serverId);
        if (!mine) return std::nullopt;
        const QStringList current = filesWith(*mine);
        if (!current.isEmpty()) return current.front();
        if (!serverId) return std::nullopt;
        const auto local = prefix(localId, std::nullopt);
        if (!local) return std::nullopt;
        const QStringList old = filesWith(*local);
        if (old.isEmpty()) return std::nullopt;
        return adopt(old, *local, *mine);
    } catch (const std::exception& e) {
        warn(QStringLiteral("Panel background: could not read the store"), e.what());
        return std::nullopt;
    }
}

std::optional<QString> PanelBackgroundStore::save(std::int64_t localId,
                                                  std::optional<std::int64_t> serverId,
                                                  const QString& pickedPath) const {
    try {
        const auto ext = storedExtension(pickedPath);
        if (!ext) {
            warn(QStringLiteral("Panel background: not an image file"), pickedPath);
            return std::nullopt;
        }
        const auto p = prefix(localId, serverId);
        const auto folder = dir();
        if (!p || !folder) return std::nullopt;
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(clock().now().time_since_epoch())
                .count();
        // Listed before the copy, so an unreadable folder ends the save before anything is
        // written.
        const QStringList existing = filesFor(localId, serverId);
        const QString target = QDir(*folder).filePath(*p + QString::number(ms) + *ext);
        // Copied under a temporary name and renamed, so the folder never holds a half photo;
        // a second save within one ms replaces the first.
        if (!copyFileAtomically(pickedPath, target)) {
            warn(QStringLiteral("Panel background: saving the photo failed"), pickedPath);
            return std::nullopt;
        }
        // The old photos go only after the copy succeeded, so a failed save keeps them. A target
        // that replaced a file of the same stamp is in the list too and must be left out, or the
        // new photo would be deleted.
        QStringList others;
        for (const QString& f : existing)
            if (QFileInfo(f).absoluteFilePath() != QFileInfo(target).absoluteFilePath())
                others << f;
        deleteAll(others);
        return target;
    } catch (const std::exception& e) {
        warn(QStringLiteral("Panel background: saving the photo failed"), e.what());
        return std::nullopt;
    }
}

// Here nullopt means success and a text is the error, unlike load() and save().
std::optional<QString> PanelBackgroundStore::clear(std::int64_t localId,
                                                   std::optional<std::int64_t> serverId) const {
    try {
        return deleteAll(filesFor(localId, serverId));
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
}

QFuture<std::optional<QString>>
PanelBackgroundStore::loadAsync(std::int64_t localId, std::optional<std::int64_t> serverId) const {
    // The task holds a copy, so it may outlive this object. The base folder callback is then
    // called on the pool's thread.
    PanelBackgroundStore self = *this;
    return runOnPool<std::optional<QString>>(
        [self, localId, serverId] { return self.load(localId, serverId); });
}

QFuture<std::optional<QString>>
PanelBackgroundStore::saveAsync(std::int64_t localId, std::optional<std::int64_t> serverId,
                                const QString& pickedPath) const {
    PanelBackgroundStore self = *this;
    return runOnPool<std::optional<QString>>(
        [self, localId, serverId, pickedPath] { return self.save(localId, serverId, pickedPath); });
}

QFuture<std::optional<QString>>
PanelBackgroundStore::clearAsync(std::int64_t localId, std::optional<std::int64_t> serverId) const {
    PanelBackgroundStore self = *this;
    return runOnPool<std::optional<QString>>(
        [self, localId, serverId] { return self.clear(localId, serverId); });
}

QImage PanelBackgroundStore::decode(const QString& path) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    // The size is read before decoding, so a large photo is scaled while it is read. A photo twice
    // the limit wide and as high as the limit is halved on both sides. It is the size before
    // rotation, which does not matter as both sides have the same limit. If the format reports no
    // size, the image is read unscaled.
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > kMaxDecodedSide || size.height() > kMaxDecodedSide))
        reader.setScaledSize(size.scaled(kMaxDecodedSide, kMaxDecodedSide, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull())
        warn(QStringLiteral("Panel background: could not decode the photo"), reader.errorString());
    return image;
}

} // namespace kl
