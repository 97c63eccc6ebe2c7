#pragma once
// The shared list of channel names, offered as suggestions by the profile editor. The download
// and the migration replace it as a whole; it has no server ids and queues nothing.

#include "Controllers/Database/sql/app_database.h"

#include <QFuture>
#include <QString>
#include <vector>

namespace kl {

class DriftChannelNameRepo {
public:
    explicit DriftChannelNameRepo(const AppDatabase& db) : _db(&db) {}

    // Every name, in the database's order.
    QFuture<std::vector<QString>> getAll() const;
    sql::WatchStream<std::vector<QString>> watchAll() const;
    // In one transaction: deletes every name, then inserts the given ones in order; a name
    // given twice is stored once, at its first position.
    QFuture<void> replaceAll(std::vector<QString> names) const;

private:
    const AppDatabase* _db;
};

} // namespace kl
