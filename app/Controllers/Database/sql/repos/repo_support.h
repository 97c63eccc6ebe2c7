#pragma once
// Small helpers shared by the repositories: conversions between the snapshot
// field types (64-bit ids, kl::DateTime) and the generated row and companion types (qint64,
// QDateTime), and the id-pair lookups that bind their ids in chunks.

#include "Controllers/Database/sql/app_database.h"
#include "Controllers/Database/sql/util/chunked_iterable.h"
#include "Controllers/Helpers/future_helpers.h"
#include "Models/Data/common/date_time.h"

#include <QFuture>
#include <QPromise>
#include <exception>
#include <map>
#include <optional>
#include <vector>

namespace kl {

// Id translation result: only ids that have a counterpart are present.
using IdMap = std::map<std::int64_t, std::int64_t>;

namespace repo {

// Every IN list is cut into lists of this many ids, far below SQLite's limit on host
// parameters (32,766 in a stock build), whatever the size of the input.
inline constexpr std::size_t kInChunk = 500;

using kl::failedFuture;
using kl::readyFuture;

// ---- value conversions ----------------------------------------------------------------------

inline std::optional<int> toInt(const std::optional<qint64>& v) {
    return v ? std::optional<int>(int(*v)) : std::nullopt;
}
// Ids (local, server, references) stay 64-bit all the way: rows and the cloud count past 2^31.
inline std::optional<std::int64_t> toId(const std::optional<qint64>& v) {
    return v ? std::optional<std::int64_t>(*v) : std::nullopt;
}
// A stored local date-time's instant comes from the hour offsets the reading thread keeps, not
// from the calendar's C functions: a long show's rows each carry a moment of their own.
inline DateTime toDateTime(const QDateTime& v) {
    if (!v.isValid()) return DateTime::fromQDateTime(v);
    return DateTime::fromMillisecondsSinceEpoch(sql::epochMSecs(v), v.timeSpec() == Qt::UTC);
}
inline std::optional<DateTime> toDateTime(const std::optional<QDateTime>& v) {
    return v && v->isValid() ? std::optional<DateTime>(toDateTime(*v)) : std::nullopt;
}

// Companion members: a value, or NULL for none (never absent).
inline sql::Value<qint64> intValue(const std::optional<int>& v) {
    return v ? sql::Value<qint64>(qint64(*v)) : sql::Value<qint64>::null();
}
inline sql::Value<qint64> intValue(const std::optional<std::int64_t>& v) {
    return v ? sql::Value<qint64>(qint64(*v)) : sql::Value<qint64>::null();
}
inline sql::Value<qint64> intValue(std::int64_t v) {
    return sql::Value<qint64>(qint64(v));
}
inline sql::Value<QString> textValue(const std::optional<QString>& v) {
    return v ? sql::Value<QString>(*v) : sql::Value<QString>::null();
}
// The instant is what a row keeps (and what the text and JSON of a value show), so it is made
// in UTC: a local date-time would look the zone up in the C library (a stat of the zone file
// among it) for every value written.
inline sql::Value<QDateTime> dateValue(const DateTime& v) {
    return sql::Value<QDateTime>(
        QDateTime::fromMSecsSinceEpoch(v.millisecondsSinceEpoch(), Qt::UTC));
}
inline sql::Value<QDateTime> dateValue(const std::optional<DateTime>& v) {
    return v ? dateValue(*v) : sql::Value<QDateTime>::null();
}
// The local id slot: present for a stored snapshot, absent for a new one (id 0).
inline sql::Value<qint64> localIdValue(std::int64_t localId) {
    return localId != 0 ? sql::Value<qint64>(qint64(localId)) : sql::Value<qint64>::absent();
}

// The present time in UTC, cut to the whole second the database keeps, so that a payload and
// the stored row tell the same time.
inline DateTime nowUtcWholeSecond() {
    const std::int64_t us = DateTime::nowUtc().microsecondsSinceEpoch();
    constexpr std::int64_t second = 1000000;
    return DateTime::fromMicrosecondsSinceEpoch(us - ((us % second) + second) % second, true);
}

// ---- id-pair lookups ------------------------------------------------------------------------

// SELECT keyColumn, valueColumn FROM table WHERE keyColumn IN (...) [AND valueColumn IS NOT
// NULL], in chunks of kInChunk ids; the later row wins when a key repeats. The table and
// column names come from the schema description, never from outside input.
IdMap selectIdPairs(sql::SqlSession& s, const sql::TableInfo& table, const QString& keyColumn,
                    const QString& valueColumn, const std::vector<std::int64_t>& keys,
                    bool valueNotNull);

// Whether the table holds any row (one step, whatever its size).
bool hasRows(sql::SqlSession& s, const sql::TableInfo& table);
// Whether the legacy id map holds any id of the entity type.
bool hasLegacyIds(sql::SqlSession& s, const QString& entityType);

// A query's rows of (key, count) as a map, by the two columns' names; rows without both skipped.
std::map<std::int64_t, int> countsByKey(const sql::SqlResult& r, const QString& keyColumn,
                                        const QString& countColumn);

// local ids of the rows whose `column` equals `value`, in the database's order.
std::vector<std::int64_t> selectLocalIds(sql::SqlSession& s, const sql::TableInfo& table,
                                         const QString& column, qint64 value);

} // namespace repo
} // namespace kl
