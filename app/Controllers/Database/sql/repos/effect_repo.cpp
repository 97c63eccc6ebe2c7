#include "Controllers/Database/sql/repos/effect_repo.h"
#include "Controllers/Database/sql/repos/repo_support.h"

#include <algorithm>
#include <set>
#include <unordered_set>

namespace kl {

using sql::SqlSession;
using Ops = EntityOps<EffectTraits>;

namespace {

struct EffectTree {
    std::vector<EffectSnapshot> descendants; // pre-order
    std::vector<std::int64_t> fadeIds;       // insertion order, no repeats
    std::set<std::int64_t> inTree;

    void addFades(const EffectSnapshot& e) {
        for (const auto& id : {e.fadeFromLocalId, e.fadeToLocalId})
            if (id && std::find(fadeIds.begin(), fadeIds.end(), *id) == fadeIds.end())
                fadeIds.push_back(*id);
    }
    void collect(SqlSession& s, std::int64_t parentId) {
        for (const auto& child :
             Ops::select(s, sql::Where::eq(QStringLiteral("sequence_local_id"), qint64(parentId)),
                         {{QStringLiteral("sequence_index")}})) {
            // A damaged tree (a step that is its own ancestor) must not loop forever.
            if (!inTree.insert(child.localId).second) continue;
            descendants.push_back(child);
            addFades(child);
            collect(s, child.localId);
        }
    }
};

// The rows whose `column` is one of `ids`, in chunks of bound values.
void selectIn(SqlSession& s, const QString& column, const std::set<std::int64_t>& ids,
              std::vector<EffectSnapshot>& into) {
    std::vector<qint64> chunk;
    for (auto it = ids.begin(); it != ids.end();) {
        chunk.clear();
        for (; it != ids.end() && chunk.size() < repo::kInChunk; ++it)
            chunk.push_back(qint64(*it));
        auto rows = Ops::select(s, sql::Where::in(column, chunk), {});
        into.insert(into.end(), std::make_move_iterator(rows.begin()),
                    std::make_move_iterator(rows.end()));
    }
}

// `found` (the roots) and all they reach, level by level: a damaged tree (a step that is its
// own ancestor) ends where it loops. By local id, as a read of the whole table gives them.
// The effect of one stepped row, read in place: a long show's read makes no row record and no
// list of values for each of its scenes' effects.
EffectSnapshot effectOfRow(const sql::RawRow& r) {
    static const struct Columns {
        int localId, serverId, name, type, channelUpdates, duration, sequenceLocalId, sequenceIndex,
            fadeFromLocalId, fadeToLocalId, createdById;
    } c = [] {
        const auto& t = DriftEffectsTable::info();
        const auto at = [&](const char* name) { return t.columnIndex(QLatin1String(name)); };
        return Columns{at("local_id"),
                       at("server_id"),
                       at("name"),
                       at("type"),
                       at("channel_updates"),
                       at("duration"),
                       at("sequence_local_id"),
                       at("sequence_index"),
                       at("fade_from_local_id"),
                       at("fade_to_local_id"),
                       at("created_by_id")};
    }();
    EffectSnapshot s;
    s.localId = r.integer(c.localId);
    s.serverId = r.optionalInteger(c.serverId);
    s.name = r.text(c.name);
    s.type = r.text(c.type);
    s.channelUpdates = r.optionalText(c.channelUpdates);
    s.duration = int(r.integer(c.duration));
    s.sequenceLocalId = r.optionalInteger(c.sequenceLocalId);
    s.sequenceIndex = repo::toInt(r.optionalInteger(c.sequenceIndex));
    s.fadeFromLocalId = r.optionalInteger(c.fadeFromLocalId);
    s.fadeToLocalId = r.optionalInteger(c.fadeToLocalId);
    s.createdById = r.optionalText(c.createdById);
    return s;
}

std::vector<EffectSnapshot> withReachable(SqlSession& s, std::vector<EffectSnapshot> out) {
    // Kept in place: a long show's roots are nearly all it reaches, and a second list of them
    // would be as many megabytes again, written while the show opens.
    std::unordered_set<std::int64_t> seen;
    seen.reserve(out.size());
    std::set<std::int64_t> byId, byParent;
    for (std::size_t level = 0;;) {
        std::size_t kept = level;
        for (std::size_t i = level; i < out.size(); ++i) {
            EffectSnapshot& e = out[i];
            if (!seen.insert(e.localId).second) continue;
            if (e.type == QLatin1String("sequence")) byParent.insert(e.localId);
            for (const auto& fade : {e.fadeFromLocalId, e.fadeToLocalId})
                if (fade && !seen.contains(*fade)) byId.insert(*fade);
            if (kept != i) out[kept] = std::move(e);
            ++kept;
        }
        out.erase(out.begin() + std::ptrdiff_t(kept), out.end());
        if (byId.empty() && byParent.empty()) break;
        level = out.size();
        selectIn(s, QStringLiteral("local_id"), byId, out);
        selectIn(s, QStringLiteral("sequence_local_id"), byParent, out);
        byId.clear();
        byParent.clear();
    }
    // A show's scenes often come in the order of their effects already.
    const auto byLocalId = [](const auto& a, const auto& b) { return a.localId < b.localId; };
    if (!std::is_sorted(out.begin(), out.end(), byLocalId))
        std::sort(out.begin(), out.end(), byLocalId);
    return out;
}

} // namespace

QFuture<std::vector<EffectSnapshot>>
DriftEffectRepo::getReachableFrom(std::vector<std::int64_t> roots) const {
    return _db->run([roots = std::move(roots)](SqlSession& s) {
        std::vector<EffectSnapshot> found;
        found.reserve(roots.size());
        selectIn(s, QStringLiteral("local_id"), {roots.begin(), roots.end()}, found);
        return withReachable(s, std::move(found));
    });
}

QFuture<std::vector<EffectSnapshot>>
DriftEffectRepo::getReachableFromShow(std::int64_t showLocalId) const {
    // Asked for inside a show's read, it runs beside it (the frames are read meanwhile).
    return _db->readBeside([showLocalId](SqlSession& s) {
        // The show's scenes' effects in one join from the show's rows: the same read as
        // local_id IN (SELECT ...) costs three times as much on a long show, SQLite building
        // and probing a temporary index of every key first. A shared effect comes once per
        // scene here; withReachable keeps one of each.
        static const QString from =
            QStringLiteral("FROM \"%1\" AS r JOIN \"%2\" AS f ON f.\"timeline_row_local_id\" = "
                           "r.\"local_id\" JOIN \"%3\" AS e ON e.\"local_id\" = "
                           "f.\"effect_local_id\" WHERE r.\"show_local_id\" = ?")
                .arg(DriftTimelineRowsTable::info().name, DriftTimelineFramesTable::info().name,
                     DriftEffectsTable::info().name);
        std::vector<EffectSnapshot> found;
        s.selectRawFrom(DriftEffectsTable::info(), QStringLiteral("e"), from, {qint64(showLocalId)},
                        [&](const sql::RawRow& r) { found.push_back(effectOfRow(r)); });
        return withReachable(s, std::move(found));
    });
}

QFuture<std::vector<EffectSnapshot>>
DriftEffectRepo::getReachableFromRows(std::vector<std::int64_t> rowLocalIds) const {
    return _db->readBeside([rowLocalIds = std::move(rowLocalIds)](SqlSession& s) {
        std::vector<EffectSnapshot> found;
        // The same join as a show's, from its frames: only the placeholders of the bound ids are
        // written into the statement.
        for (std::size_t at = 0; at < rowLocalIds.size(); at += repo::kInChunk) {
            const std::size_t end = std::min(rowLocalIds.size(), at + repo::kInChunk);
            sql::SqlArgs args;
            QStringList marks;
            for (std::size_t i = at; i < end; ++i) {
                args.push_back(qint64(rowLocalIds[i]));
                marks << QStringLiteral("?");
            }
            const QString from = QStringLiteral("FROM \"%1\" AS f JOIN \"%2\" AS e ON "
                                                "e.\"local_id\" = f.\"effect_local_id\" WHERE "
                                                "f.\"timeline_row_local_id\" IN (%3)")
                                     .arg(DriftTimelineFramesTable::info().name,
                                          DriftEffectsTable::info().name, marks.join(u','));
            s.selectRawFrom(DriftEffectsTable::info(), QStringLiteral("e"), from, args,
                            [&](const sql::RawRow& r) { found.push_back(effectOfRow(r)); });
        }
        return withReachable(s, std::move(found));
    });
}

QFuture<int> DriftEffectRepo::deleteById(std::int64_t localId, WriteSource source,
                                         std::optional<QString> userId) const {
    return _db->transaction([=](SqlSession& s) -> int {
        const auto root = Ops::byId(s, localId);
        if (!root) return 0;
        EffectTree tree;
        tree.inTree.insert(localId);
        tree.addFades(*root);
        tree.collect(s, localId);
        // Fade effects that are part of the tree are deleted and queued as part of it.
        std::vector<EffectSnapshot> fades;
        for (std::int64_t id : tree.fadeIds) {
            if (tree.inTree.count(id)) continue;
            if (auto f = Ops::byId(s, id)) fades.push_back(*f);
        }

        const int n = int(s.deleteWhere<DriftEffectsTable>(Ops::byLocalId(localId)));
        for (const auto& d : tree.descendants)
            s.deleteWhere<DriftEffectsTable>(Ops::byLocalId(d.localId));
        for (const auto& f : fades)
            s.deleteWhere<DriftEffectsTable>(Ops::byLocalId(f.localId));

        if (source == WriteSource::user) {
            const QString type = Ops::entityType();
            auto queueDelete = [&](const EffectSnapshot& e) {
                repo::queue(s, type, op::remove, e.localId, e.serverId, e.toJsonText(), userId);
            };
            for (const auto& d : tree.descendants)
                queueDelete(d);
            queueDelete(*root);
            for (const auto& f : fades)
                queueDelete(f);
        }
        return n;
    });
}

} // namespace kl
