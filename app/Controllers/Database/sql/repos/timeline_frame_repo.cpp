/*
 * Reads timeline frames in bulk for a whole show or a set of rows, and edits a single column of
 * one frame. Both bulk reads step raw rows straight into snapshots and then order them in memory
 * by row and layout index. The two public edits go through one shared method, which changes the
 * row and, for a user write, queues the outbox record in the same transaction.
 */
#include "Controllers/Database/sql/repos/timeline_frame_repo.h"
#include "Controllers/Database/sql/repos/repo_support.h"

#include <algorithm>
#include <tuple>

namespace kl {

using sql::SqlSession;

namespace {
// The frame of one stepped row, read in place: a long show's read makes no row record, no list
// of values and no local date-time for each of its frames.
TimelineFrameSnapshot frameOfRow(const sql::RawRow& r) {
    // The column positions are looked up by name once, on the first call, and kept for later rows.
    // They are positions in the table's own column list, so the read must pass rows selected with
    // this same table info.
    static const struct Columns {
        int localId, serverId, effectLocalId, rowLocalId, name, layoutIndex, duration,
            sourcePresetLocalId, createdById, updatedOn;
    } c = [] {
        const auto& t = DriftTimelineFramesTable::info();
        const auto at = [&](const char* name) {
            const int i = t.columnIndex(QLatin1String(name));
            // Q_ASSERT is compiled out of release builds, so a misspelled or renamed column is
            // caught here only in a debug build.
            Q_ASSERT(i >= 0);
            return i;
        };
        return Columns{at("local_id"),
                       at("server_id"),
                       at("effect_local_id"),
                       at("timeline_row_local_id"),
                       at("name"),
                       at("layout_index"),
                       at("duration"),
                       at("source_preset_local_id"),
                       at("created_by_id"),
                       at("updated_on")};
    }();
    // The plain reads below are for columns that must hold a value; server_id,
    // source_preset_local_id and created_by_id go through the optional reads, so NULL stays
    // distinct from 0 or an empty text. A NULL updated_on leaves the field at its default.
    TimelineFrameSnapshot s;
    s.localId = r.integer(c.localId);
    s.serverId = r.optionalInteger(c.serverId);
    s.effectLocalId = r.integer(c.effectLocalId);
    s.timelineRowLocalId = r.integer(c.rowLocalId);
    s.name = r.text(c.name);
    s.layoutIndex = int(r.integer(c.layoutIndex));
    s.duration = int(r.integer(c.duration));
    s.sourcePresetLocalId = r.optionalInteger(c.sourcePresetLocalId);
    s.createdById = r.optionalText(c.createdById);
    // Stored dates read back as local time, as every other read gives them.
    if (const auto ms = r.optionalEpochMSecs(c.updatedOn))
        s.updatedOn = DateTime::fromMillisecondsSinceEpoch(*ms, false);
    return s;
}
} // namespace

QFuture<std::vector<TimelineFrameSnapshot>>
DriftTimelineFrameRepo::getFramesForShow(std::int64_t showLocalId) const {
    return _db->run([showLocalId](SqlSession& s) {
        using sql::Where;
        // The subquery picks the show's rows and the outer filter picks their frames, so one
        // statement covers the show. A show without rows gives an empty list.
        const Where rows =
            Where::inSelect(QStringLiteral("timeline_row_local_id"), DriftTimelineRowsTable::info(),
                            QStringLiteral("local_id"),
                            Where::eq(QStringLiteral("show_local_id"), qint64(showLocalId)));
        // Put in order here, not by ORDER BY: SQLite would copy every whole row into a sorter
        // first, which is most of the read's cost on a long show.
        std::vector<TimelineFrameSnapshot> frames;
        s.selectRaw(DriftTimelineFramesTable::info(), rows,
                    [&](const sql::RawRow& r) { frames.push_back(frameOfRow(r)); });
        // Compares the row first and the layout index second: (row 7, index 0) comes after (row 5,
        // index 9) and before (row 7, index 2).
        const auto before = [](const auto& a, const auto& b) {
            return std::tie(a.timelineRowLocalId, a.layoutIndex) <
                   std::tie(b.timelineRowLocalId, b.layoutIndex);
        };
        // Frames that already arrive in order cost one pass and no sort. The stable sort keeps
        // frames with an equal row and layout index in the order they were read.
        if (!std::is_sorted(frames.begin(), frames.end(), before))
            std::stable_sort(frames.begin(), frames.end(), before);
        return frames;
    });
}

QFuture<std::vector<TimelineFrameSnapshot>>
DriftTimelineFrameRepo::getFramesForRows(std::vector<std::int64_t> rowLocalIds) const {
    // The id list is moved into the job, because the job may run after the caller's own vector is
    // gone.
    return _db->run([rowLocalIds = std::move(rowLocalIds)](SqlSession& s) {
        std::vector<TimelineFrameSnapshot> frames;
        std::vector<qint64> chunk;
        // SQLite limits how many values one statement can bind, so the ids go out in slices of at
        // most kInChunk. With a slice size of 500, for example, 1200 ids would make reads of 500,
        // 500 and 200. Pass distinct ids: a repeat within one slice matches once, but a repeat in
        // another slice reads its frames again.
        for (std::size_t at = 0; at < rowLocalIds.size(); at += repo::kInChunk) {
            chunk.assign(rowLocalIds.begin() + std::ptrdiff_t(at),
                         rowLocalIds.begin() +
                             std::ptrdiff_t(std::min(rowLocalIds.size(), at + repo::kInChunk)));
            s.selectRaw(DriftTimelineFramesTable::info(),
                        sql::Where::in(QStringLiteral("timeline_row_local_id"), chunk),
                        [&](const sql::RawRow& r) { frames.push_back(frameOfRow(r)); });
        }
        const auto before = [](const auto& a, const auto& b) {
            return std::tie(a.timelineRowLocalId, a.layoutIndex) <
                   std::tie(b.timelineRowLocalId, b.layoutIndex);
        };
        // Ordering waits until all slices are in, so the result does not follow the order of the
        // ids: for {9, 4}, the frames of row 4 come first.
        if (!std::is_sorted(frames.begin(), frames.end(), before))
            std::stable_sort(frames.begin(), frames.end(), before);
        return frames;
    });
}

// Gives the number of rows changed, which is 0 when no frame has this local id.
QFuture<int> DriftTimelineFrameRepo::updateColumn(std::int64_t localId, bool layout, int value,
                                                  WriteSource source,
                                                  std::optional<QString> userId) const {
    return _db->transaction([=](SqlSession& s) -> int {
        // Read before the update because the outbox record needs the cloud id and the fields that
        // this edit leaves alone.
        const auto snap = Ops::byId(s, localId);
        if (!snap) return 0;
        // One time value serves both the column and the queued JSON, so the two agree.
        const DateTime now = repo::nowUtcWholeSecond();
        // Only the edited column and updated_on are set; columns left absent in the companion are
        // not written.
        DriftTimelineFramesCompanion c;
        if (layout)
            c.layoutIndex = qint64(value);
        else
            c.duration = qint64(value);
        c.updatedOn = repo::dateValue(now);
        const int n = int(s.update(c, Ops::byLocalId(localId)));
        if (source == WriteSource::user && n > 0) {
            // The payload is the whole frame with the edit applied, not just the changed column: a
            // frame with layout index 3 and duration 500 that is set to duration 750 is queued
            // with index 3 and duration 750.
            const TimelineFrameSnapshot changed =
                layout ? snap->copyWith({.layoutIndex = value, .updatedOn = now})
                       : snap->copyWith({.duration = value, .updatedOn = now});
            repo::queue(s, Ops::entityType(), op::update, localId, snap->serverId,
                        changed.toJsonText(), userId);
        }
        return n;
    });
}

QFuture<int> DriftTimelineFrameRepo::updateLayoutIndex(std::int64_t localId, int layoutIndex,
                                                       WriteSource source,
                                                       std::optional<QString> userId) const {
    // The flag true selects layout_index; false, as in the method below, selects duration.
    return updateColumn(localId, true, layoutIndex, source, std::move(userId));
}

QFuture<int> DriftTimelineFrameRepo::updateDuration(std::int64_t localId, int duration,
                                                    WriteSource source,
                                                    std::optional<QString> userId) const {
    return updateColumn(localId, false, duration, source, std::move(userId));
}

} // namespace kl
