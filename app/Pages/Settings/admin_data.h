#pragma once
// What the admin page reads from the local database: the twenty tables it counts and browses
// under fixed labels, the outbox rows in the two map forms it shows, the one-line summary of
// a browsed row, the export document of the sixteen entity tables, and the size text of the
// database file. Every read runs as one job (one transaction) on the database worker, so a
// table set is read consistently; the futures finish on the worker and callers continue on
// their own thread.
//
//   kl::adminTableData(kl::SqlCache::instance(), "Fixtures").then(...)   // Json array
//
// Secrets: nothing the local database holds is a credential (tokens, passwords and the
// lock-out code live in the account service and the preference store), but the export and
// the copies also drop any key named like one, so a future column cannot leak through them.

#include "Controllers/Database/sql/repos/mutation_repo.h"
#include "Controllers/Database/sql/sql_cache.h"
#include "Models/Data/common/json_util.h"

#include <QFuture>
#include <QString>
#include <QStringList>

namespace kl {

// The twenty labels in the browse tab's order.
const QStringList& adminTableLabels();
// The sixteen tables read through their repositories, in the export's and the overview's
// order.
const QStringList& adminRepositoryLabels();

// The rows of one labelled table as a Json array of objects; an unknown label gives [].
QFuture<Json> adminTableData(const SqlCache& cache, const QString& label);
// Rows per label: the sixteen repository tables, then FixtureGroupFixtures,
// EffectsPanelShows, Mutations, Metadata.
QFuture<std::vector<std::pair<QString, qint64>>> adminTableCounts(const SqlCache& cache);
// The export document (16 keys, 2-space indentation), secrets dropped.
QFuture<QString> adminExportDocument(const SqlCache& cache);

// The outbox row as the browse tab shows it (payloadJson after entityServerId) or as the
// mutations tab does (payloadJson last). The client UUID is never shown.
Json adminMutationJson(const MutationEntity& m, bool payloadLast);
Json adminMutationRowJson(const DriftMutation& m, bool payloadLast);

// "#" + id + " - " + label, "#" + id, or "Row " + index.
QString adminRowSummary(const Json& row, int index);
// 1023 -> "1023 B", 1024 -> "1.0 KB", 1048576 -> "1.00 MB".
QString adminFormatSize(qint64 bytes);
// The text with two-space indentation when it is JSON, else unchanged; none gives "".
QString adminPrettyJson(const std::optional<QString>& text);
// Drops, at every depth, the keys that name a credential ("password", "token", "secret",
// "pin", "lockout").
Json adminWithoutSecrets(Json value);

} // namespace kl
