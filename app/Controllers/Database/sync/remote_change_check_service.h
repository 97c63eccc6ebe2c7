#pragma once
// RemoteChangeCheckService: the launch-time comparison of the cloud with the local
// database. For now only its shared helper: the outbox's older entity-type names (hyphens,
// older names) mapped onto the one snake-case form the sync uses.

#include <QString>

namespace kl {

class RemoteChangeCheckService {
public:
    static QString normalizeMutationType(const QString& entityType);
};

} // namespace kl
