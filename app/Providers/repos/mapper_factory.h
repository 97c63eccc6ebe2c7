#pragma once
// Batch id mappers as providers: one per entity kind, never disposed, built from the
// repository provider and the repository's two one-query lookups.

#include "Controllers/Database/mappers/id_mapper.h"
#include "Providers/core/state_container.h"

#include <type_traits>

namespace kl {

struct MapperFactory {
    template <class Repo> using Batch = QFuture<IdMap> (Repo::*)(std::vector<std::int64_t>) const;

    template <class Repo>
    static Provider<IdMapper>
    createBatch(const Provider<Repo>& repoProvider, std::type_identity_t<Batch<Repo>> localToServer,
                std::type_identity_t<Batch<Repo>> serverToLocal, std::string name = {}) {
        const Provider<Repo>* rp = &repoProvider;
        return Provider<IdMapper>(std::move(name), [rp, localToServer, serverToLocal](Ref& ref) {
            std::shared_ptr<Repo> repo = ref.read(*rp);
            return std::make_shared<BatchedDriftIdMapper>(
                [repo, serverToLocal](std::vector<std::int64_t> ids) {
                    return ((*repo).*serverToLocal)(std::move(ids));
                },
                [repo, localToServer](std::vector<std::int64_t> ids) {
                    return ((*repo).*localToServer)(std::move(ids));
                });
        });
    }
};

} // namespace kl
