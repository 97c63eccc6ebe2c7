#include "Providers/network/patched_fixture_links.h"

#include "Controllers/Database/sql/repos/fixture_repo.h"
#include "Controllers/Helpers/logs.h"
#include "Providers/repos/database_provider.h"
#include "Providers/repos/repo_providers.h"

#include <QPointer>
#include <exception>

namespace kl {

namespace {
const QString kLogName = QStringLiteral("PatchedFixtureLinks");
}

PatchedFixtureLinks::Links PatchedFixtureLinks::of(const std::vector<FixtureSnapshot>& patched) {
    Links links;
    for (const FixtureSnapshot& f : patched) {
        if (!f.patchId) continue;
        if (f.universe) links.universes.insert(*f.universe);
        if (!f.deviceMac || f.deviceMac->isEmpty()) continue;
        // The broadcast MAC is how a fixture says it is linked to no node.
        if (const auto mac = Mac::tryParse(*f.deviceMac); mac && !mac->isBroadcast())
            links.nodes.insert(*mac);
    }
    return links;
}

void PatchedFixtureLinks::ensureStarted() {
    if (_started || !_source) return;
    _started = true;
    QPointer<PatchedFixtureLinks> self(this);
    try {
        _watch = _source([self](Links links) {
            if (self) self->set(std::move(links));
        });
    } catch (const std::exception& e) {
        // Without the database no node counts as used: the registry's bound still holds.
        Logs::warn.print(QStringLiteral("The patched fixtures' node links are unavailable"),
                         {.error = QString::fromUtf8(e.what()), .name = kLogName});
    }
}

void PatchedFixtureLinks::set(Links links) {
    if (links == _links) return;
    _links = std::move(links);
    emit changed();
}

Provider<PatchedFixtureLinks> patchedFixtureLinksProvider{
    "patchedFixtureLinksProvider", [](Ref& ref) {
        ProviderContainer* c = &ref.container();
        return std::make_shared<PatchedFixtureLinks>(
            [c](std::function<void(PatchedFixtureLinks::Links)> onData) -> std::shared_ptr<void> {
                c->read(databaseProvider);
                auto repo = c->read(fixtureRepoProvider);
                return std::make_shared<sql::Subscription>(
                    repo->watchPatched()
                        .map([](const std::vector<FixtureSnapshot>& rows) {
                            return PatchedFixtureLinks::of(rows);
                        })
                        .listen(
                            [onData](const PatchedFixtureLinks::Links& l) { onData(l); },
                            [](const sql::SqlError& e) {
                                Logs::warn.print(
                                    QStringLiteral("Patched fixture links: %1").arg(e.message()),
                                    {.name = kLogName});
                            }));
            });
    }};

} // namespace kl
