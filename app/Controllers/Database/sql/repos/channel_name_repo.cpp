/*
 * Reads, watches and replaces the stored channel names; reads and watches both turn rows into
 * plain strings through names().
 */
#include "Controllers/Database/sql/repos/channel_name_repo.h"

namespace kl {

using sql::SqlSession;

namespace {
std::vector<QString> names(const std::vector<DriftChannelName>& rows) {
    std::vector<QString> out;
    out.reserve(rows.size());
    for (const auto& r : rows)
        out.push_back(r.name);
    return out;
}
} // namespace

QFuture<std::vector<QString>> DriftChannelNameRepo::getAll() const {
    return _db->run([](SqlSession& s) { return names(s.select<DriftChannelNamesTable>()); });
}

sql::WatchStream<std::vector<QString>> DriftChannelNameRepo::watchAll() const {
    return _db->watchSelect<DriftChannelNamesTable>().map(&names);
}

QFuture<void> DriftChannelNameRepo::replaceAll(std::vector<QString> list) const {
    // The closure owns the list, since it may run after this call has returned.
    return _db->transaction([list = std::move(list)](SqlSession& s) {
        s.deleteAll<DriftChannelNamesTable>();
        // Ignoring conflicts lets a repeated name pass without failing the transaction: Red, Blue,
        // Red leaves two rows.
        for (const auto& name : list)
            s.insert(DriftChannelNamesCompanion{.name = name}, sql::InsertMode::insertOrIgnore);
    });
}

} // namespace kl
