#pragma once
// The older key-value box store on disk: one append-only data file per box in one folder,
// with a lock file while the box is open. A box opened for reading never changes its data
// file: frames that are damaged are passed over and reported, a damaged tail stays where it
// is. A box opened for writing appends one frame per entry and, as the older versions did,
// cuts a damaged tail off. Boxes are read whole into memory. Not thread-safe: one thread uses
// a store and its boxes.
//
//   kl::CacheBoxStore store(documentsFolder);
//   auto box = store.openBox("offlineMutations", kl::CacheBoxStore::Mode::readOnly);
//   for (const auto& [key, value] : box->entries()) ...

#include "Controllers/Database/legacy/box_format.h"

#include <QFile>
#include <QString>
#include <functional>
#include <map>
#include <memory>

namespace kl {

class CacheBox {
public:
    ~CacheBox();
    const QString& name() const { return _name; }
    // Live entries in key order: integer keys ascending, then text keys.
    const std::map<BoxKey, BoxValue>& entries() const { return _entries; }
    std::vector<BoxValue> values() const;
    const BoxValue* get(const BoxKey& key) const;
    int length() const { return int(_entries.size()); }
    bool isNotEmpty() const { return !_entries.empty(); }
    int deletedCount() const { return _deleted; }
    qint64 highestIntKey() const { return _highestInt; }
    // Stretches of the data file that were passed over at open.
    const std::vector<box::DamagedRange>& damaged() const { return _damaged; }
    // Takes the entries that `fits` refuses out of this view of the box and gives their keys;
    // the data file stays as it is. For readers that expect one kind of record per box.
    std::vector<BoxKey> setAside(const std::function<bool(const BoxValue&)>& fits);

    // Writes (boxes opened for writing only). One operation is one append; a failed append
    // leaves the box and the file as they were.
    void put(const BoxKey& key, const BoxValue& value);
    void putAll(const std::vector<std::pair<BoxKey, BoxValue>>& entries);
    quint32 add(const BoxValue& value);
    int clear();
    void close();

private:
    friend class CacheBoxStore;
    CacheBox() = default;
    void requireWritable() const;
    void apply(const BoxKey& key, std::optional<BoxValue> value);

    QString _name;
    QString _dataPath;
    QString _lockPath;
    bool _writable = false;
    std::unique_ptr<QFile> _data;
    int _lockFd = -1;
    std::map<BoxKey, BoxValue> _entries;
    qint64 _highestInt = -1;
    int _deleted = 0;
    std::vector<box::DamagedRange> _damaged;
};

class CacheBoxStore {
public:
    enum class Mode { readOnly, readWrite };
    // The data files' extension, as the older versions named them.
    static QString dataExtension();

    explicit CacheBoxStore(QString directory);
    ~CacheBoxStore();

    const QString& directory() const { return _dir; }
    QString dataFilePath(const QString& boxName) const;
    QString lockFilePath(const QString& boxName) const;
    // Whether a data file (or a leftover compaction file) exists for the box.
    bool hasBox(const QString& boxName) const;

    // Opens (or returns the open) box. Fails (BoxFormatError for content it cannot read,
    // std::runtime_error for a locked or unreadable file) and leaves nothing open.
    std::shared_ptr<CacheBox> openBox(const QString& name, Mode mode);
    // Opens several boxes for reading at once, each parsed on a thread of its own; all or
    // none (the first failure is thrown and the others are closed again).
    void openBoxesForReading(const QStringList& names);
    // The open box of that name; fails when there is none.
    std::shared_ptr<CacheBox> box(const QString& name) const;
    // The open box of that name, or none.
    std::shared_ptr<CacheBox> openedBox(const QString& name) const;
    void closeAll();
    // The same, with the memory of the boxes' entries given back on a thread of the global
    // pool: a large store's records take a while to free, which its caller need not wait for.
    // Files and locks are released here, as closeAll() does. Boxes still held elsewhere are
    // freed by their last holder.
    void closeAllFreeingLater();

private:
    std::shared_ptr<CacheBox> load(const QString& lowerName, Mode mode) const;
    QString _dir;
    std::map<QString, std::shared_ptr<CacheBox>> _open;
};

} // namespace kl
