#pragma once
// Show hydration: builds the connected in-memory show (rows with their fixture or group,
// frames with their effects, sequences with their steps, fades with their ends) from the flat
// rows of the local store. One procedure serves the timeline editor, the show-queue editor
// and the players, so a show bakes the same wherever it was loaded:
// - a sequence's steps are built in full, recursively (each keeps its own fade ends and, when
//   it is a sequence, its own steps); a fade end is built flat;
// - a fixture whose stored device MAC cannot be read is loaded unbound (broadcast MAC) with
//   a warning, instead of failing the whole load.
//
// The "...In" functions run inside a job on the database worker (show_store.h); the others
// post one job of reads and answer on a future. Repository failures fail the future.

#include "Controllers/Helpers/show_store.h"
#include "Models/Data/show.h"

#include <QFuture>
#include <optional>
#include <unordered_map>
#include <vector>

namespace kl {

// The effect rows of the store indexed by local id and by sequence parent.
class EffectIndex {
public:
    explicit EffectIndex(std::vector<EffectSnapshot> all);
    const EffectSnapshot* byId(int localId) const;
    // The steps of a sequence by sequence index (absent counts as 0), in stored order on ties.
    const std::vector<const EffectSnapshot*>& childrenOf(int parentLocalId) const;
    const std::vector<EffectSnapshot>& all() const { return _all; }

private:
    std::vector<EffectSnapshot> _all;
    std::unordered_map<int, std::size_t> _byId;
    std::unordered_map<int, std::vector<const EffectSnapshot*>> _children;
};

// The profiles table read once, each profile made once when a fixture first asks for it: a
// patch of thousands of fixtures is not matched against every profile for each of them. It
// points into `rows`, which must outlive it.
class ProfileIndex {
public:
    explicit ProfileIndex(const std::vector<FixtureProfileSnapshot>& rows) {
        for (const auto& p : rows) {
            _byId.emplace(p.localId, &p);
            if (p.fixtureLocalId) _ofFixture[*p.fixtureLocalId].push_back(&p);
        }
    }
    std::vector<FixtureProfile> ofFixture(std::int64_t fixtureId) {
        std::vector<FixtureProfile> out;
        if (const auto it = _ofFixture.find(fixtureId); it != _ofFixture.end())
            for (const auto* p : it->second)
                out.push_back(made(*p));
        return out;
    }
    std::optional<FixtureProfile> byId(std::int64_t id) {
        const auto it = _byId.find(id);
        if (it == _byId.end()) return std::nullopt;
        return made(*it->second);
    }

private:
    const FixtureProfile& made(const FixtureProfileSnapshot& p) {
        auto it = _made.find(p.localId);
        if (it == _made.end()) it = _made.emplace(p.localId, p.toFixtureProfile()).first;
        return it->second;
    }
    std::unordered_map<std::int64_t, const FixtureProfileSnapshot*> _byId;
    std::unordered_map<std::int64_t, std::vector<const FixtureProfileSnapshot*>> _ofFixture;
    std::unordered_map<std::int64_t, FixtureProfile> _made;
};

// The stored channel-updates text as values; unreadable text gives none (never fails).
ChannelUpdates decodeChannelUpdates(const std::optional<QString>& text);
// `unreadable`, when given, is set when a stored look of the effect (its own, a step's or a
// fade end's) holds text that no longer reads: that part comes without its values.
EffectPtr hydrateEffectFromSnapshots(const EffectSnapshot& snapshot, const EffectIndex& effects,
                                     bool* unreadable = nullptr);
EffectPtr hydrateEffectFromSnapshots(const EffectSnapshot& snapshot,
                                     const std::vector<EffectSnapshot>& all);

// The patch with its fixtures (addressed active profiles, brands, parents) and groups, or
// null when the patch is not stored.
PatchPtr loadPatchIn(const ShowStore& store, int patchLocalId);

struct HydrateOptions {
    bool presetLinks = false; // frames keep their source preset (the timeline editor's load)
    // False: the show's record and its rows with their fixture or group, without a scene or a
    // look, and the stored total time as it stands. For a page that picks rows (the configure
    // page): a long show's scenes are hundreds of megabytes it never shows.
    bool scenes = true;
    // Set: only the first this many rows (in layout order) come with their scenes and looks; the
    // others come without any, and every row is balanced to the stored total time, as the whole
    // show is. What a page shows before the rest of a long show is read: never edited or played.
    std::optional<int> firstRows;
    // The rows of these ids come without scenes or looks, and no row is balanced: the caller
    // holds their scenes already (a page's rows read first) and joins them to the others, then
    // balances the whole show. Each scene is then read and built once.
    std::vector<std::int64_t> rowsHeld;
};
// What a scene whose stored look no longer reads carries as its errorMessage: it plays as a
// scene without values (dark, unless tracking holds what came before), so the pages that play
// it say so (see unreadableSceneIn).
QString unreadableLookMessage();
// The first scene of the show whose look no longer reads, as a sentence for the user naming
// the scene and its row; empty when there is none.
QString unreadableSceneIn(const ShowData& show);

// The show with its rows linked to `patch`, balanced; null when the show is not stored.
ShowPtr hydrateShowIn(const ShowStore& store, const PatchPtr& patch, int showLocalId,
                      HydrateOptions options = {});
// The show with the patch it belongs to, both read here; null when the show is not stored,
// or when its patch is not and patchRequired (else the show comes without fixtures).
ShowPtr loadShowIn(const ShowStore& store, int showLocalId, bool patchRequired,
                   HydrateOptions options = {});
// What a page says of a stored show whose patch is not on this device.
QString missingPatchReason();
QFuture<ShowPtr> hydrateFullShowFromRepos(const ShowStore& store, PatchPtr patch, int showLocalId);

} // namespace kl
