#pragma once
// The one-time migration of the legacy key-value store, as far as this build needs it.

#include <QFuture>

namespace kl {

class SqlCache;

// Whether the one-time migration of the legacy store must be offered. This build has no
// legacy store, so there is never anything to migrate; that is recorded ("hive_migrated") in
// the given store, because the first-run start-up waits for it before it downloads. Answers
// false, also when the record cannot be written (the start-up then keeps waiting and the
// next launch tries again).
QFuture<bool> legacyMigrationCheckIfNeeded(const SqlCache* cache);

} // namespace kl
