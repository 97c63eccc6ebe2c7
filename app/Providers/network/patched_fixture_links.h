#pragma once
// What the patches' fixtures use of the rig: the nodes their fixtures are linked to (the
// patch page's node link, by MAC) and the universes their fixtures are on. The Art-Net
// engine asks it which nodes something uses, so that a flood of made-up nodes making room in
// the bounded registry passes those nodes by.
//
// Fed by one watch of the patched fixtures of the local database, reduced on the database
// worker, so a question costs a hash lookup and never a query. The watch starts on the first
// `ensureStarted` (the engine calls it at the first node's reply), so a run without nodes
// never reads the table; until its first result nothing counts as used. UI thread only.

#include "Models/Data/flat/fixture_snapshot.h"
#include "Models/Data/mac.h"
#include "Providers/core/state_container.h"

#include <QObject>
#include <functional>
#include <memory>
#include <unordered_set>
#include <vector>

namespace kl {

class PatchedFixtureLinks : public QObject {
    Q_OBJECT
public:
    struct Links {
        std::unordered_set<Mac> nodes;
        std::unordered_set<int> universes;
        bool operator==(const Links&) const = default;
    };
    // The fixtures of any patch, reduced to their links.
    static Links of(const std::vector<FixtureSnapshot>& patched);

    // Starts the watch and gives each result to the callback; the watch ends with the handle.
    using Source = std::function<std::shared_ptr<void>(std::function<void(Links)>)>;
    explicit PatchedFixtureLinks(Source source = {}) : _source(std::move(source)) {}

    void ensureStarted();
    // Takes a result of the watch (tests may set one directly).
    void set(Links links);

    bool linksNode(const Mac& mac) const { return _links.nodes.count(mac) > 0; }
    bool usesUniverse(int universe) const { return _links.universes.count(universe) > 0; }
    const Links& state() const { return _links; }

signals:
    void changed();

private:
    Source _source;
    bool _started = false;
    std::shared_ptr<void> _watch;
    Links _links;
};

// From the fixture repository of the container's database.
extern Provider<PatchedFixtureLinks> patchedFixtureLinksProvider;

} // namespace kl
