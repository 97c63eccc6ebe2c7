/*
 * Rethrows a captured exception to classify it, so an SqlError keeps its own kind while others
 * become Kind::other, and builds the shared receiver object that queued deliveries target.
 */
#include "Controllers/Database/sql/watch_stream.h"

namespace kl::sql::detail {

SqlError toSqlError(std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const SqlError& err) {
        return err;
    } catch (const std::exception& err) {
        return SqlError(SqlError::Kind::other, QString::fromUtf8(err.what()));
    } catch (...) {
        return SqlError(SqlError::Kind::other, QStringLiteral("Unknown error"));
    }
}

std::shared_ptr<QObject> makeReceiver() {
    return std::shared_ptr<QObject>(new QObject, [](QObject* o) { o->deleteLater(); });
}

} // namespace kl::sql::detail
