#include "Controllers/Database/sql/app_database_tables.h"

namespace kl {

KL_SQL_ALL_TABLES(KL_SQL_DEFINE_TABLE)

} // namespace kl
