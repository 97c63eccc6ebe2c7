/*
 * Adds a debug log to the id lookup and implements the guarded change of universe for fixtures on
 * one node port.
 */
#include "Controllers/Database/sql/repos/fixture_repo.h"

#include "Controllers/Helpers/logs.h"

namespace kl {

// An empty list is only logged; the call still goes on to the base class.
QFuture<IdMap> DriftFixtureRepo::mapServerToLocalIds(std::vector<std::int64_t> serverIds) const {
    if (serverIds.empty())
        Logs::debug.print("mapServerToLocalIds called with empty serverIds",
                          {.name = QStringLiteral("FixtureRepo")});
    return DriftRepoBase::mapServerToLocalIds(std::move(serverIds));
}

QFuture<std::vector<int>>
DriftFixtureRepo::setUniverseOnNodePort(std::vector<int> localIds, QString deviceMac, int portIndex,
                                        int universe, WriteSource source,
                                        std::optional<QString> userId) const {
    return _db->transaction([ids = std::move(localIds), mac = std::move(deviceMac), portIndex,
                             universe, source, userId](SqlSession& s) {
        std::vector<int> written;
        for (int id : ids) {
            // The row as it is now: an edit made since the caller read its list stays.
            auto row = Ops::byId(s, id);
            // Skips rows that are gone, moved to another port or already right. For universe 3, a
            // row on 1 is written, while a row on 3 causes no write and no queue entry.
            if (!row || row->deviceMac != mac || row->devicePortIndex != portIndex ||
                row->universe == universe)
                continue;
            row->universe = universe;
            Ops::upsert(s, *row, source, userId, false);
            written.push_back(id);
        }
        // Holds just the changed ids, in the order given, and is empty if nothing needed changing.
        return written;
    });
}

} // namespace kl
