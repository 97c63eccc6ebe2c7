#pragma once
// PanelBackgroundStore: the photos shown behind the panels, one file per panel in the folder
// "panel_backgrounds" of the application support directory; nothing of them is stored in the
// database or synchronised. A file is named by its panel's prefix ("panel_s" + server id + "_"
// once the panel has a server id, "panel_l" + local id + "_" before), the save time in ms and
// the picked file's lower-case extension. A file saved under the local prefix is taken over
// under the server prefix by the first load that knows the server id (adoption).
//
//   PanelBackgroundStore store(&supportDir);
//   store.saveAsync(7, std::nullopt, picked).then(...);   // -> ".../panel_l7_1700000000000.jpg"
//   store.loadAsync(7, 42).then(...);                      // renamed to panel_s42_...
//
// What reaches the file system is built here alone: ids are whole numbers written in decimal,
// an extension is [a-z0-9]{1,5} from an image list, and renames and deletions act only on
// plain files (no links) that lie directly in the folder and carry the store's own name form.
// The synchronous calls run on any thread; the ...Async forms run them on the thread pool.
// Failures are logged (warnings) and give none; clear() reports them to its caller.

#include <QFuture>
#include <QImage>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>

namespace kl {

class PanelBackgroundStore {
public:
    using BaseDir = std::function<QString()>;
    // No base directory: the platform's application support directory.
    explicit PanelBackgroundStore(BaseDir baseDir = {});

    // The folder's name under the base directory.
    static QString folderName() { return QStringLiteral("panel_backgrounds"); }
    // The picked file's extension as stored (".jpg"), or none when it is not an accepted image
    // extension: [a-z0-9]{1,5} after lower-casing, from the image list.
    static std::optional<QString> storedExtension(const QString& pickedPath);
    // "panel_s42_" / "panel_l7_"; none for an id below 1.
    static std::optional<QString> prefix(std::int64_t localId,
                                         std::optional<std::int64_t> serverId);
    // A server id as some peers write it: a decimal integer text only ("42"), else none.
    static std::optional<std::int64_t> serverIdFromText(const QString& text);

    // The panel's newest photo, adopting a local one under the server prefix; none on failure.
    std::optional<QString> load(std::int64_t localId, std::optional<std::int64_t> serverId) const;
    // Copies the picked photo in under the panel's prefix and removes its other photos; none
    // (and the old photo kept) when the picked file is not an accepted image or the copy fails.
    std::optional<QString> save(std::int64_t localId, std::optional<std::int64_t> serverId,
                                const QString& pickedPath) const;
    // Removes every photo of the panel (server and local prefix); the text of the first
    // failure, or none when all went.
    std::optional<QString> clear(std::int64_t localId, std::optional<std::int64_t> serverId) const;

    QFuture<std::optional<QString>> loadAsync(std::int64_t localId,
                                              std::optional<std::int64_t> serverId) const;
    QFuture<std::optional<QString>> saveAsync(std::int64_t localId,
                                              std::optional<std::int64_t> serverId,
                                              const QString& pickedPath) const;
    QFuture<std::optional<QString>> clearAsync(std::int64_t localId,
                                               std::optional<std::int64_t> serverId) const;

    // The photo decoded to fit within 2048 x 2048 (aspect kept; smaller photos as they are);
    // a null image when it cannot be read.
    static QImage decode(const QString& path);
    static constexpr int kMaxDecodedSide = 2048;

    // The folder (created when missing); none when it cannot be made.
    std::optional<QString> dir() const;
    // The folder's files of this store's form starting with `prefix`, newest first.
    QStringList filesWith(const QString& prefix) const;

private:
    QStringList filesFor(std::int64_t localId, std::optional<std::int64_t> serverId) const;
    QString adopt(const QStringList& files, const QString& localPrefix,
                  const QString& serverPrefix) const;
    bool insideFolder(const QString& path) const;
    // Deletes each (inside the folder only); the first failure's text, or none.
    std::optional<QString> deleteAll(const QStringList& files) const;

    BaseDir _baseDir;
};

} // namespace kl
