#include "Controllers/Database/sync/client_uuid.h"

#include "Controllers/Database/sql/repos/mutation_repo.h"

namespace kl {

// The outbox already draws its client UUIDs this way; both share one generator.
QString ClientUuid::generate() {
    return generateClientUuid();
}

} // namespace kl
