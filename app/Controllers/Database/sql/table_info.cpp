#include "Controllers/Database/sql/table_info.h"

#include "Controllers/Database/sql/table_records.h"

namespace kl::sql {

namespace {

bool isSpace(QChar c) {
    return c.isSpace();
}
bool isWordChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}
qsizetype skipSpaces(const QString& s, qsizetype at) {
    while (at < s.size() && isSpace(s[at]))
        ++at;
    return at;
}

// The first "REFERENCES <table> (<columns>)" of a constraint, and the ON DELETE CASCADE or
// SET NULL right after it. Read by hand rather than by a regular expression: every table's
// columns are made when the database opens, before the first frame, and the expression engine
// (its compiler and its JIT) would be loaded for this alone.
void readReference(const QString& constraint, QString* table, OnDelete* onDelete) {
    const QLatin1String kw("REFERENCES");
    for (qsizetype at = constraint.indexOf(kw); at >= 0; at = constraint.indexOf(kw, at + 1)) {
        qsizetype i = at + kw.size();
        const qsizetype nameAt = skipSpaces(constraint, i);
        if (nameAt == i) continue;
        i = nameAt;
        while (i < constraint.size() && isWordChar(constraint[i]))
            ++i;
        if (i == nameAt) continue;
        const qsizetype nameEnd = i;
        i = skipSpaces(constraint, i);
        if (i >= constraint.size() || constraint[i] != QLatin1Char('(')) continue;
        const qsizetype close = constraint.indexOf(QLatin1Char(')'), i + 1);
        if (close < 0) continue;
        *table = constraint.mid(nameAt, nameEnd - nameAt);
        *onDelete = OnDelete::none;
        i = skipSpaces(constraint, close + 1);
        if (i == close + 1) return;
        const QStringView rest = QStringView(constraint).mid(i);
        if (rest.startsWith(QLatin1String("ON DELETE CASCADE")))
            *onDelete = OnDelete::cascade;
        else if (rest.startsWith(QLatin1String("ON DELETE SET NULL")))
            *onDelete = OnDelete::setNull;
        return;
    }
}

} // namespace

const char* sqlTypeName(ColumnType type) {
    switch (type) {
    case ColumnType::text:
        return "TEXT";
    case ColumnType::real:
        return "REAL";
    case ColumnType::integer:
    case ColumnType::boolean:
    case ColumnType::dateTime:
        break;
    }
    return "INTEGER";
}

QString ColumnInfo::definition() const {
    QString s = QLatin1Char('"') + name + QStringLiteral("\" ") + QLatin1String(sqlTypeName(type)) +
                (nullable ? QStringLiteral(" NULL") : QStringLiteral(" NOT NULL"));
    switch (defaultValue.kind) {
    case DefaultSpec::Kind::none:
        break;
    case DefaultSpec::Kind::literal:
        s += QStringLiteral(" DEFAULT ") + QLatin1String(defaultValue.literal);
        break;
    case DefaultSpec::Kind::currentTime:
        s += QStringLiteral(" DEFAULT (") + QLatin1String(kCurrentTimeDefault) + QLatin1Char(')');
        break;
    }
    if (!constraint.isEmpty()) s += QLatin1Char(' ') + constraint;
    return s;
}

int TableInfo::columnIndex(const QString& c) const {
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i].name == c) return int(i);
    return -1;
}

const ColumnInfo* TableInfo::column(const QString& c) const {
    const int i = columnIndex(c);
    return i < 0 ? nullptr : &columns[std::size_t(i)];
}

bool TableInfo::hasAutoIncrement() const {
    for (const auto& c : columns)
        if (c.autoIncrement) return true;
    return false;
}

QString TableInfo::createStatement(int atVersion) const {
    QStringList defs;
    for (const auto& c : columns)
        if (c.since <= atVersion) defs << c.definition();
    QString s = QStringLiteral("CREATE TABLE IF NOT EXISTS \"") + name + QStringLiteral("\" (") +
                defs.join(QStringLiteral(", "));
    if (!primaryKey.isEmpty() && !hasAutoIncrement()) {
        QStringList keys;
        for (const auto& k : primaryKey)
            keys << QLatin1Char('"') + k + QLatin1Char('"');
        s += QStringLiteral(", PRIMARY KEY (") + keys.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    return s + QStringLiteral(");");
}

ColumnInfo makeColumn(const char* name, const char* member, ColumnType type, bool nullable,
                      DefaultSpec def, const char* constraint, int since) {
    ColumnInfo c;
    c.name = QString::fromLatin1(name);
    c.member = QString::fromLatin1(member);
    c.type = type;
    c.nullable = nullable;
    c.defaultValue = def;
    c.constraint = QString::fromLatin1(constraint);
    c.since = since;
    if (type == ColumnType::boolean && c.constraint.isEmpty())
        c.constraint = QStringLiteral("CHECK (\"%1\" IN (0, 1))").arg(c.name);
    c.autoIncrement = c.constraint.contains(QStringLiteral("AUTOINCREMENT"));
    readReference(c.constraint, &c.referencedTable, &c.onDelete);
    return c;
}

TableInfo makeTable(const char* name, const char* declared, std::vector<ColumnInfo> columns,
                    const char* primaryKey, bool hasRowid, int since) {
    TableInfo t;
    t.name = QString::fromLatin1(name);
    t.declaredName = QString::fromLatin1(declared);
    t.columns = std::move(columns);
    t.primaryKey = QString::fromLatin1(primaryKey).split(QLatin1Char(','), Qt::SkipEmptyParts);
    t.hasRowid = hasRowid;
    t.since = since;
    return t;
}

} // namespace kl::sql
