#include "Controllers/Database/sql/repos/repo_support.h"

#include <unordered_set>

namespace kl::repo {

IdMap selectIdPairs(sql::SqlSession& s, const sql::TableInfo& table, const QString& keyColumn,
                    const QString& valueColumn, const std::vector<std::int64_t>& keys,
                    bool valueNotNull) {
    IdMap out;
    if (keys.empty()) return out;
    // Without an index on the key column every chunk below is a pass over the whole table;
    // when the table is not much larger than the list, one pass that keeps the wanted keys
    // does the same work once. Either way the later row wins when a key repeats.
    const sql::ColumnInfo* key = table.column(keyColumn);
    const bool indexed =
        (table.primaryKey.size() == 1 && table.primaryKey.front() == keyColumn) ||
        (key && key->constraint.contains(QLatin1String("UNIQUE"), Qt::CaseInsensitive));
    if (!indexed && keys.size() > kInChunk) {
        const sql::SqlResult size =
            s.select(QStringLiteral("SELECT max(rowid) FROM \"%1\"").arg(table.name));
        const auto* last = size.rows.empty() ? nullptr : std::get_if<qint64>(&size.rows[0][0]);
        if (!last) return out; // an empty table
        if (*last <= qint64(keys.size()) * 2) {
            const std::unordered_set<std::int64_t> wanted(keys.begin(), keys.end());
            const sql::SqlResult r = s.select(
                QStringLiteral("SELECT \"%1\", \"%2\" FROM \"%3\" WHERE \"%1\" IS NOT NULL%4")
                    .arg(keyColumn, valueColumn, table.name,
                         valueNotNull ? QStringLiteral(" AND \"%1\" IS NOT NULL").arg(valueColumn)
                                      : QString()));
            for (const auto& row : r.rows) {
                const auto* k = std::get_if<qint64>(&row[0]);
                const auto* v = std::get_if<qint64>(&row[1]);
                if (k && v && wanted.count(*k)) out[*k] = *v;
            }
            return out;
        }
    }
    const QString head = QStringLiteral("SELECT \"%1\", \"%2\" FROM \"%3\" WHERE \"%1\" IN (")
                             .arg(keyColumn, valueColumn, table.name);
    const QString tail = valueNotNull ? QStringLiteral(") AND \"%1\" IS NOT NULL").arg(valueColumn)
                                      : QStringLiteral(")");
    for (const std::vector<std::int64_t>& part : chunked(keys, kInChunk)) {
        QString marks;
        marks.reserve(int(part.size()) * 2);
        sql::SqlArgs args;
        args.reserve(part.size());
        for (std::size_t i = 0; i < part.size(); ++i) {
            marks += i ? QStringLiteral(",?") : QStringLiteral("?");
            args.emplace_back(qint64(part[i]));
        }
        const sql::SqlResult r = s.select(head + marks + tail, args);
        for (const auto& row : r.rows) {
            const auto* k = std::get_if<qint64>(&row[0]);
            const auto* v = std::get_if<qint64>(&row[1]);
            if (k && v) out[*k] = *v;
        }
    }
    return out;
}

bool hasRows(sql::SqlSession& s, const sql::TableInfo& table) {
    return !s.select(QStringLiteral("SELECT 1 FROM \"%1\" LIMIT 1").arg(table.name)).rows.empty();
}

bool hasLegacyIds(sql::SqlSession& s, const QString& entityType) {
    return !s.select(
                 QStringLiteral("SELECT 1 FROM drift_hive_id_map WHERE entity_type = ? LIMIT 1"),
                 {entityType})
                .rows.empty();
}

std::map<std::int64_t, int> countsByKey(const sql::SqlResult& r, const QString& keyColumn,
                                        const QString& countColumn) {
    std::map<std::int64_t, int> out;
    const int k = r.columnIndex(keyColumn);
    const int c = r.columnIndex(countColumn);
    if (k < 0 || c < 0) return out;
    for (const auto& row : r.rows) {
        const auto* id = std::get_if<qint64>(&row[k]);
        const auto* n = std::get_if<qint64>(&row[c]);
        if (id && n) out[*id] = int(*n);
    }
    return out;
}

std::vector<std::int64_t> selectLocalIds(sql::SqlSession& s, const sql::TableInfo& table,
                                         const QString& column, qint64 value) {
    const sql::SqlResult r = s.select(
        QStringLiteral("SELECT \"local_id\" FROM \"%1\" WHERE \"%2\" = ?").arg(table.name, column),
        {value});
    std::vector<std::int64_t> out;
    out.reserve(r.rows.size());
    for (const auto& row : r.rows)
        if (const auto* id = std::get_if<qint64>(&row[0])) out.push_back(*id);
    return out;
}

} // namespace kl::repo
