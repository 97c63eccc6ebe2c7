#pragma once
// Upload order of the outbox: lower numbers upload first, so that parents reach the cloud
// before the rows that point at them. Exact, case-sensitive match of the entity type text
// (snake_case or its hyphenated form); any other text gets 50.

#include <QString>

namespace kl {

inline constexpr int kDefaultSyncPriority = 50;

int getSyncPriority(const QString& entityType);

} // namespace kl
