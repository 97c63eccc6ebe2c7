/*
 * Reads and writes single key/value rows. The static getIn and setIn work on a session the caller
 * already holds, and the asynchronous get and set run them as database jobs.
 */
#include "Controllers/Database/sql/repos/metadata_repo.h"

namespace kl {

using sql::SqlSession;
using sql::Where;

std::optional<QString> DriftMetadataRepo::getIn(SqlSession& s, const QString& key) {
    const auto row = s.selectSingle<DriftMetadataTable>(Where::eq(QStringLiteral("key"), key));
    if (!row) return std::nullopt;
    return row->value;
}

void DriftMetadataRepo::setIn(SqlSession& s, const QString& key, const QString& value) {
    s.insertOnConflictUpdate(DriftMetadataCompanion{.key = key, .value = value});
}

QFuture<std::optional<QString>> DriftMetadataRepo::get(const QString& key) const {
    return _db->run([key](SqlSession& s) { return getIn(s, key); });
}

QFuture<void> DriftMetadataRepo::set(const QString& key, const QString& value) const {
    return _db->run([key, value](SqlSession& s) { setIn(s, key, value); });
}

QFuture<void> DriftMetadataRepo::setHiveMigratedIfMissing() const {
    // The check and the write share one transaction, so the entry cannot appear between them. An
    // existing entry keeps its value, even one other than "true".
    return _db->transaction([](SqlSession& s) {
        const QString key = QString::fromLatin1(kHiveMigrated);
        if (!getIn(s, key)) setIn(s, key, QStringLiteral("true"));
    });
}

} // namespace kl
