#pragma once
// The process-wide database owner as state of the container.
//
//   sqlCacheProvider   the SqlCache the repositories are read from (SqlCache::instance();
//                      tests override it with a cache over a file of their own)
//   databaseProvider   the same cache once it is initialised: reading it installs the
//                      repository builder and runs SqlCache::init (which does no I/O; the
//                      file opens on the first statement)

#include "Controllers/Database/sql/sql_cache.h"
#include "Providers/core/state_container.h"

namespace kl {

extern Provider<SqlCache> sqlCacheProvider;
extern Provider<SqlCache> databaseProvider;

} // namespace kl
