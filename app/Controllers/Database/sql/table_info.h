#pragma once
// The description of a table: its columns with types, defaults and constraints, its primary
// key, and the CREATE TABLE text derived from them. Every table of the schema is described
// once (app_database_tables.h); the DDL, the row records and the companions all come from
// that one description.

#include <QString>
#include <QStringList>
#include <vector>

namespace kl::sql {

enum class ColumnType { integer, text, real, boolean, dateTime };

// SQL type of a column: INTEGER for integers, truth values and date-times.
const char* sqlTypeName(ColumnType type);

struct DefaultSpec {
    enum class Kind { none, literal, currentTime };
    Kind kind = Kind::none;
    const char* literal = ""; // written as it stands: 0, 1.0, 'deleted_user'
};
constexpr DefaultSpec noDefault() {
    return {};
}
constexpr DefaultSpec literal(const char* sql) {
    return {DefaultSpec::Kind::literal, sql};
}
// Whole seconds since the epoch at the time of the insert.
constexpr DefaultSpec now() {
    return {DefaultSpec::Kind::currentTime, ""};
}

// The default expression text of the current-time default.
inline constexpr const char* kCurrentTimeDefault =
    "CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)";

enum class OnDelete { none, cascade, setNull };

struct ColumnInfo {
    QString name;   // SQL name (created_by_id)
    QString member; // member name (createdById)
    ColumnType type = ColumnType::integer;
    bool nullable = false;
    DefaultSpec defaultValue;
    bool autoIncrement = false;
    QString constraint; // appended to the definition; the CHECK of a truth value included
    int since = 1;      // schema version that added the column

    // Filled from a REFERENCES clause of the constraint text.
    QString referencedTable;
    OnDelete onDelete = OnDelete::none;

    bool hasDefault() const { return defaultValue.kind != DefaultSpec::Kind::none; }
    // Not nullable, no default, not auto-increment.
    bool requiredAtInsert() const { return !nullable && !hasDefault() && !autoIncrement; }
    // "name" TYPE NULL|NOT NULL [DEFAULT x] [constraint]
    QString definition() const;
};

struct TableInfo {
    QString name;         // SQL table (drift_shows)
    QString declaredName; // DriftShows
    std::vector<ColumnInfo> columns;
    QStringList primaryKey;
    bool hasRowid = false; // the companion carries a rowid member (tables without an
                           // auto-increment key)
    int since = 1;         // schema version that added the table

    int columnIndex(const QString& column) const;
    const ColumnInfo* column(const QString& column) const;
    bool hasAutoIncrement() const;

    // The CREATE TABLE IF NOT EXISTS statement. With `atVersion`, only the columns that
    // existed at that schema version (used to build files of older versions).
    QString createStatement(int atVersion = 1 << 30) const;
};

} // namespace kl::sql
