#pragma once
// The older box store as the legacy layer opens it: the seventeen typed boxes, one per record
// type, in the order the older versions opened them, plus one box of untyped values that
// nothing reads. Opened for the migration and the brand fallback; nothing here closes a box
// (the store does when it goes).
//
// The size log names each box with its record count and nothing else (no path, no content).
//
// UI thread only.
//
//   CacheController cache(folder);
//   cache.init([] { return sqlCacheReady(); }).then([&] { use(cache.store()); });

#include "Controllers/Database/legacy/box_store.h"

#include <QFuture>
#include <functional>

namespace kl::legacy {

class CacheController {
public:
    explicit CacheController(QString folder,
                             CacheBoxStore::Mode mode = CacheBoxStore::Mode::readOnly);

    // Registers the record codec, opens every box, logs their sizes, then waits for
    // `databaseReady` (the local database's start) when given. Any failure logs "Failed to
    // initialize Hive boxes" with its cause and fails with "The Hive has gone sour."; the
    // boxes opened before it stay open and the controller stays uninitialised.
    QFuture<void> init(std::function<QFuture<void>()> databaseReady = {});
    bool initialized() const { return _initialized; }

    // One debug line per box, "patchBox: 3", for fourteen of the boxes.
    void logSizes() const;

    CacheBoxStore& store() { return _store; }
    const CacheBoxStore& store() const { return _store; }

    // The box of untyped values (any fixed name; its contents are never read).
    static const QString& untypedBoxName();

private:
    CacheBoxStore _store;
    CacheBoxStore::Mode _mode;
    bool _initialized = false;
};

} // namespace kl::legacy
