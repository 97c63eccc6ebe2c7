#include "Controllers/Helpers/show_hydration_helpers.h"

#include "Controllers/Helpers/cpu_count.h"
#include "Controllers/Helpers/logs.h"
#include "Controllers/Helpers/show_data_helpers.h"
#include "Models/Data/common/recent_texts.h"

#include <QThreadPool>
#include <algorithm>
#include <exception>
#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace kl {

EffectIndex::EffectIndex(std::vector<EffectSnapshot> all) : _all(std::move(all)) {
    for (std::size_t i = 0; i < _all.size(); ++i) {
        _byId.try_emplace(_all[i].localId, i); // the first one found wins
        if (_all[i].sequenceLocalId) _children[*_all[i].sequenceLocalId].push_back(&_all[i]);
    }
    for (auto& [parent, list] : _children)
        std::stable_sort(list.begin(), list.end(), [](const auto* a, const auto* b) {
            return a->sequenceIndex.value_or(0) < b->sequenceIndex.value_or(0);
        });
}

const EffectSnapshot* EffectIndex::byId(int localId) const {
    const auto it = _byId.find(localId);
    return it == _byId.end() ? nullptr : &_all[it->second];
}

const std::vector<const EffectSnapshot*>& EffectIndex::childrenOf(int parentLocalId) const {
    static const std::vector<const EffectSnapshot*> none;
    const auto it = _children.find(parentLocalId);
    return it == _children.end() ? none : it->second;
}

ChannelUpdates decodeChannelUpdates(const std::optional<QString>& text) {
    return readChannelUpdatesText(text);
}

namespace {

const QString kSequence = QStringLiteral("sequence");

// A long show's looks repeat a few kinds and often a few names thousands of times: each reading
// thread keeps one copy of the texts it met last, and every look shares it in place of a copy
// of its own read from its row (a set for each, so that unique names do not push out kinds).
QString sharedKind(const QString& text) {
    thread_local RecentTexts kinds;
    return kinds.share(text);
}
QString sharedLookName(const QString& text) {
    thread_local RecentTexts names;
    return names.share(text);
}

// Whether a stored look that gave no values holds none (no text, blank, an empty list) rather
// than text that no longer reads; asked only of looks without values, so a long show's read
// does not parse its looks twice.
bool lookReads(const std::optional<QString>& text) {
    if (!text || text->trimmed().isEmpty()) return true;
    try {
        const auto doc = json::tryParseText(text->toStdString());
        if (!doc) return false;
        buildChannelUpdateListFromDatabase(*doc);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

EffectPtr flatEffect(const EffectSnapshot& s, bool* unreadable) {
    // A stored "generic" effect opens as the editor that can show it: colour when it sets a
    // "color" channel, sliders otherwise.
    ChannelUpdates updates = decodeChannelUpdates(s.channelUpdates);
    if (updates.empty() && unreadable && !lookReads(s.channelUpdates)) *unreadable = true;
    const QString type = sharedKind(Effect::resolveType(s.type, updates));
    auto e = Effect::make(s.localId, sharedLookName(s.name), type, std::move(updates), s.duration);
    e->localId = s.localId;
    return e;
}

// `path` holds the sequences being built above this one: a stored cycle ends there.
EffectPtr hydrate(const EffectSnapshot& s, const EffectIndex& index, std::set<int>& path,
                  bool* unreadable) {
    auto e = flatEffect(s, unreadable);
    e->sequenceIndex = s.sequenceIndex;
    if (s.type == kSequence) {
        std::vector<EffectPtr> children;
        if (path.insert(s.localId).second) {
            for (const auto* child : index.childrenOf(s.localId))
                children.push_back(hydrate(*child, index, path, unreadable));
            path.erase(s.localId);
        }
        e->sequenceList = std::move(children);
    }
    if (s.fadeFromLocalId)
        if (const auto* f = index.byId(*s.fadeFromLocalId))
            e->fadeFrom = flatEffect(*f, unreadable);
    if (s.fadeToLocalId)
        if (const auto* f = index.byId(*s.fadeToLocalId)) e->fadeTo = flatEffect(*f, unreadable);
    return e;
}

FixturePtr hydrateFixture(const FixtureSnapshot& s, const std::unordered_map<int, QString>& brands,
                          ProfileIndex& profiles,
                          const std::unordered_map<int, FixturePtr>& earlier) {
    QString brandName = QStringLiteral("Unknown Brand");
    if (s.brandId)
        if (auto it = brands.find(*s.brandId); it != brands.end()) brandName = it->second;
    std::vector<FixtureProfile> list = profiles.ofFixture(s.localId);
    std::optional<FixtureProfile> active;
    if (s.activeProfileId)
        if ((active = profiles.byId(*s.activeProfileId)))
            active->setDMXAddress(s.startingDmxAddress.value_or(1));
    FixturePtr parent;
    if (s.parentFixtureId)
        if (auto it = earlier.find(*s.parentFixtureId); it != earlier.end()) parent = it->second;
    auto f =
        std::make_shared<Fixture>(s.localId, s.name, s.uniqueDmxId, brandName, s.universe,
                                  s.startingDmxAddress, std::move(active), std::move(list), parent,
                                  FixtureOptions{.createdBy = s.createdById,
                                                 .deprecated = s.isDeprecated,
                                                 .patchId = s.patchId,
                                                 .shared = s.shared,
                                                 .verified = s.verified});
    f->localId = s.localId;
    if (s.deviceMac && !s.deviceMac->isEmpty()) {
        if (const auto mac = Mac::tryParse(*s.deviceMac))
            f->deviceMac = *mac;
        else
            Logs::warn.print(QStringLiteral("Fixture %1 has an unreadable device MAC \"%2\"; "
                                            "loaded as bound to no node")
                                 .arg(s.localId)
                                 .arg(*s.deviceMac),
                             {.name = QStringLiteral("ShowHydration")});
    }
    return f;
}

} // namespace

EffectPtr hydrateEffectFromSnapshots(const EffectSnapshot& snapshot, const EffectIndex& effects,
                                     bool* unreadable) {
    std::set<int> path;
    return hydrate(snapshot, effects, path, unreadable);
}

QString unreadableLookMessage() {
    return QStringLiteral("Its look can no longer be read.");
}

QString unreadableSceneIn(const ShowData& show) {
    for (const auto& row : show.timelineRows) {
        if (!row) continue;
        for (const auto& f : row->frames)
            if (f && !f->isPlaceholder && f->errorMessage)
                return QStringLiteral("The scene \"%1\" in the row \"%2\" could not be read, "
                                      "so it plays without its look.")
                    .arg(f->name, row->name);
    }
    return {};
}

EffectPtr hydrateEffectFromSnapshots(const EffectSnapshot& snapshot,
                                     const std::vector<EffectSnapshot>& all) {
    return hydrateEffectFromSnapshots(snapshot, EffectIndex(all));
}

PatchPtr loadPatchIn(const ShowStore& st, int patchLocalId) {
    const auto patch = onWorker(st.patches->getById(patchLocalId));
    if (!patch) return nullptr;
    std::unordered_map<int, QString> brands;
    for (const auto& b : onWorker(st.brands->getAll()))
        brands.emplace(b.localId, b.name);
    const auto profileRows = onWorker(st.profiles->getAll());
    ProfileIndex profiles(profileRows);
    std::vector<FixturePtr> fixtures;
    std::unordered_map<int, FixturePtr> byId;
    for (const auto& s : onWorker(st.fixtures->getAll())) {
        if (s.patchId != patchLocalId) continue;
        auto f = hydrateFixture(s, brands, profiles, byId);
        byId[s.localId] = f;
        fixtures.push_back(f);
    }
    std::vector<FixtureGroup> groups;
    for (const auto& g : onWorker(st.fixtureGroups->getAll())) {
        if (g.patchLocalId != patchLocalId) continue;
        std::vector<FixturePtr> members;
        for (int id : onWorker(st.fixtureGroups->getFixtureIdsForGroup(g.localId)))
            if (auto it = byId.find(id); it != byId.end()) members.push_back(it->second);
        auto common = buildCommonChannelListFromFixtureList(members);
        groups.emplace_back(g.localId, g.name, std::move(members), std::move(common),
                            g.patchLocalId, g.updatedOn, g.localId);
    }
    PatchOptions options;
    options.fixtureGroups = groups;
    options.localId = patch->localId;
    if (!fixtures.empty() && fixtures.front()->activeProfile)
        options.selectedFixtureGroup =
            FixtureGroup(0, QStringLiteral("All Fixtures"), fixtures,
                         buildCommonChannelListFromFixtureList(fixtures), 0);
    auto out = std::make_shared<Patch>(patch->name, fixtures, patch->localId, std::move(options));
    if (patch->updatedOn) out->updatedOn = *patch->updatedOn;
    return out;
}

namespace {
// A long show's read writes tens of megabytes on several threads at once: the two reads, then
// the parts, each thread in a heap the allocator makes for it on first use, while the main
// thread makes the page. The allocator takes room for a heap a little at a time, and each
// time changes the process's memory map, which holds up every other thread's page faults
// while it lasts: on a show of 20,000 scenes a good part of the read went on that. While a
// show is read, every heap made or grown is given 8 MiB of room at once (address space only:
// memory is taken as it is written). After the build the allocator's usual figure is back,
// before the read's own records are freed, so that a heap keeps no more of them than before.
// Setting the figure also stops the allocator from raising its threshold for giving memory
// back after it frees one large block, which in some runs left 6 MB of a read's freed records
// in a thread's heap.
class HeapRoomWhileReading {
public:
    HeapRoomWhileReading() { change(+1); }
    ~HeapRoomWhileReading() { end(); }
    HeapRoomWhileReading(const HeapRoomWhileReading&) = delete;
    HeapRoomWhileReading& operator=(const HeapRoomWhileReading&) = delete;
    void end() {
        if (_on) change(-1);
        _on = false;
    }

private:
    bool _on = true;
    // Shows read at the same time (a queue's tiles) share one setting until the last is built.
    static void change(int by) {
#if defined(__GLIBC__)
        static std::mutex lock;
        static int reading = 0;
        constexpr int kRoom = 8 << 20;
        constexpr int kUsual = 128 << 10; // the allocator's own figure
        const std::lock_guard held(lock);
        const int before = reading;
        reading += by;
        if (before == 0 && reading > 0) mallopt(M_TOP_PAD, kRoom);
        if (before > 0 && reading == 0) mallopt(M_TOP_PAD, kUsual);
#else
        (void)by;
#endif
    }
};

// From this many scenes a show is long: it is built in parts, and its records freed beside.
constexpr std::size_t kScenesPerPart = 2048;
// The rows a page waits on are built in parts from this many scenes: the page has nothing else
// to do on the other cores meanwhile.
constexpr std::size_t kWaitedScenesPerPart = 512;

// Runs work(from, to) over [0, n) in up to four parts of at least `perPart` side by side, this
// thread taking the first: a long show's scenes are built from its looks one by one, and that is
// most of its read after the rows come. A short one is built here alone.
void buildInParts(std::size_t n, std::size_t perPart,
                  const std::function<void(std::size_t, std::size_t)>& work) {
    const std::size_t parts =
        std::clamp<std::size_t>(n / perPart, 1, std::min<std::size_t>(4, allowedCpuCount()));
    std::vector<std::exception_ptr> errors(parts);
    std::vector<std::thread> helpers;
    const auto part = [&](std::size_t k) {
        try {
            work(n * k / parts, n * (k + 1) / parts);
        } catch (...) {
            errors[k] = std::current_exception();
        }
    };
    for (std::size_t k = 1; k < parts; ++k) {
        try {
            helpers.emplace_back(part, k);
        } catch (...) {
            // No thread to be had (or no memory for its handle): this one builds that part
            // too, and the helpers already running are still joined below.
            part(k);
        }
    }
    part(0);
    for (auto& t : helpers)
        t.join();
    for (const auto& e : errors)
        if (e) std::rethrow_exception(e);
}

RowPtr rowOf(const TimelineRowSnapshot& r, const std::unordered_map<int, FixturePtr>& fixtures,
             const std::unordered_map<int, FixtureGroupPtr>& groups, std::vector<FramePtr> frames) {
    FixturePtr fixture;
    FixtureGroupPtr group;
    if (r.fixtureLocalId) {
        if (auto it = fixtures.find(*r.fixtureLocalId); it != fixtures.end()) fixture = it->second;
    } else if (r.fixtureGroupLocalId) {
        if (auto it = groups.find(*r.fixtureGroupLocalId); it != groups.end()) group = it->second;
    }
    QString name = r.name;
    if (name.isEmpty()) name = fixture ? fixture->name : group ? group->name : QString();
    if (name.isEmpty()) name = QStringLiteral("Row");
    return std::make_shared<TimelineRowData>(r.localId, group, fixture, std::move(frames), name,
                                             r.layoutIndex, r.localId);
}

ShowPtr showOf(const ShowSnapshot& show, const PatchPtr& patch, std::vector<RowPtr> rows) {
    auto out = std::make_shared<ShowData>(
        show.localId, show.name, patch, std::move(rows), show.bpmMode, show.defaultUniverse,
        show.defaultFrameTime, show.totalTime, show.playbackRate, false, false, show.localId);
    out->updatedOn = show.updatedOn ? *show.updatedOn : DateTime::nowUtc();
    return out;
}

// The rows without their scenes: not balanced, so the stored total time stands.
ShowPtr outlineOf(const ShowSnapshot& show, const PatchPtr& patch,
                  const std::vector<TimelineRowSnapshot>& rowSnaps,
                  const std::unordered_map<int, FixturePtr>& fixtures,
                  const std::unordered_map<int, FixtureGroupPtr>& groups) {
    std::vector<RowPtr> rows;
    rows.reserve(rowSnaps.size());
    for (const auto& r : rowSnaps)
        rows.push_back(rowOf(r, fixtures, groups, {}));
    return showOf(show, patch, std::move(rows));
}

ShowPtr hydrateStoredShow(const ShowStore& st, const PatchPtr& patch,
                          const std::optional<ShowSnapshot>& show, HydrateOptions options) {
    if (!show) return nullptr;
    const int showLocalId = show->localId;
    std::unordered_map<int, FixturePtr> fixtures;
    std::unordered_map<int, FixtureGroupPtr> groups;
    if (patch) {
        for (const auto& f : patch->fixtures)
            if (f) fixtures[f->id] = f;
        for (const auto& g : patch->fixtureGroups)
            groups[g.id] = std::make_shared<FixtureGroup>(g);
    }
    // The whole show in two reads, whatever its length: the effects its scenes reach (the
    // file holds every show's effects), read on the second connection while this one reads
    // its rows and frames; on a long show the two take about as long. Frames come by row,
    // then layout index.
    const auto rowsInOrder = [&] {
        auto rows = onWorker(st.rows->getRowsForShow(showLocalId));
        std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
            return a.layoutIndex < b.layoutIndex;
        });
        return rows;
    };
    if (!options.scenes) return outlineOf(*show, patch, rowsInOrder(), fixtures, groups);
    HeapRoomWhileReading room;
    // Some rows alone (the first ones, or those the caller does not hold): their ids are needed
    // before their scenes can be asked for.
    const bool someRows = options.firstRows || !options.rowsHeld.empty();
    std::optional<std::vector<TimelineRowSnapshot>> someRowsRead;
    std::vector<std::int64_t> someIds;
    if (someRows) {
        someRowsRead = rowsInOrder();
        const std::unordered_set<std::int64_t> held(options.rowsHeld.begin(),
                                                    options.rowsHeld.end());
        for (const auto& r : *someRowsRead) {
            if (options.firstRows && int(someIds.size()) >= *options.firstRows) break;
            if (!held.count(r.localId)) someIds.push_back(r.localId);
        }
    }
    auto effectsRead = someRows ? st.effects->getReachableFromRows(someIds)
                                : st.effects->getReachableFromShow(showLocalId);
    const auto rowSnaps = someRowsRead ? std::move(*someRowsRead) : rowsInOrder();
    std::unordered_map<std::int64_t, std::vector<TimelineFrameSnapshot>> framesByRow;
    for (auto& f : onWorker(someRows ? st.frames->getFramesForRows(someIds)
                                     : st.frames->getFramesForShow(showLocalId)))
        framesByRow[f.timelineRowLocalId].push_back(std::move(f));
    EffectIndex effects(onWorker(std::move(effectsRead)));
    // Every scene in row order, so that each can be built on its own.
    std::vector<const TimelineFrameSnapshot*> scenes;
    std::vector<std::size_t> rowStart;
    rowStart.reserve(rowSnaps.size() + 1);
    for (const auto& r : rowSnaps) {
        rowStart.push_back(scenes.size());
        if (const auto found = framesByRow.find(r.localId); found != framesByRow.end())
            for (const auto& f : found->second)
                scenes.push_back(&f);
    }
    rowStart.push_back(scenes.size());
    const DateTime now = DateTime::nowUtc();
    std::vector<FramePtr> built(scenes.size());
    const std::size_t perPart = options.firstRows ? kWaitedScenesPerPart : kScenesPerPart;
    buildInParts(scenes.size(), perPart, [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            const TimelineFrameSnapshot& f = *scenes[i];
            const auto* e = effects.byId(f.effectLocalId);
            bool unreadable = false;
            EffectPtr effect = e ? hydrateEffectFromSnapshots(*e, effects, &unreadable)
                                 : Effect::generatePlaceholder(f.duration);
            auto frame = std::make_shared<TimelineFrameData>(
                f.localId, f.name, effect, false, f.layoutIndex, f.duration, std::nullopt,
                std::nullopt, f.localId, f.timelineRowLocalId,
                options.presetLinks ? f.sourcePresetLocalId : std::nullopt);
            frame->updatedOn = f.updatedOn ? *f.updatedOn : now;
            // Loaded all the same, so that it can be edited or deleted; what plays it says so.
            if (unreadable) {
                frame->errorMessage = unreadableLookMessage();
                Logs::warn.print(QStringLiteral("Scene %1 of show %2 has an unreadable look")
                                     .arg(f.localId)
                                     .arg(showLocalId),
                                 {.name = QStringLiteral("ShowHydration")});
            }
            built[i] = std::move(frame);
        }
    });
    std::vector<RowPtr> rows;
    for (std::size_t ri = 0; ri < rowSnaps.size(); ++ri)
        rows.push_back(rowOf(
            rowSnaps[ri], fixtures, groups,
            std::vector<FramePtr>(std::make_move_iterator(built.begin() + rowStart[ri]),
                                  std::make_move_iterator(built.begin() + rowStart[ri + 1]))));
    auto out = showOf(*show, patch, std::move(rows));
    if (options.firstRows) {
        // The rows not read yet may hold the longest: the stored length stands for them, so the
        // rows read first are laid out as the whole show lays them out.
        const int frameTime = out->defaultFrameTime;
        out->defaultFrameTime = std::max(frameTime, out->totalTime);
        ShowDataHelpers::balanceBuffers(*out);
        out->defaultFrameTime = frameTime;
    } else if (options.rowsHeld.empty()) {
        ShowDataHelpers::balanceBuffers(*out);
    }
    room.end();
    // A long show's records are tens of thousands of blocks: they are freed beside, not
    // before the show is handed on.
    if (scenes.size() >= kScenesPerPart) {
        struct Records {
            std::unordered_map<std::int64_t, std::vector<TimelineFrameSnapshot>> frames;
            EffectIndex effects;
        };
        auto records =
            std::make_shared<Records>(Records{std::move(framesByRow), std::move(effects)});
        QThreadPool::globalInstance()->start(
            [records = std::move(records)]() mutable { records.reset(); });
    }
    return out;
}
} // namespace

ShowPtr hydrateShowIn(const ShowStore& st, const PatchPtr& patch, int showLocalId,
                      HydrateOptions options) {
    return hydrateStoredShow(st, patch, onWorker(st.shows->getById(showLocalId)), options);
}

ShowPtr loadShowIn(const ShowStore& st, int showLocalId, bool patchRequired,
                   HydrateOptions options) {
    const auto show = onWorker(st.shows->getById(showLocalId));
    if (!show) return nullptr;
    const PatchPtr patch = loadPatchIn(st, int(show->patchLocalId));
    if (!patch && patchRequired) return nullptr;
    return hydrateStoredShow(st, patch, show, options);
}

QString missingPatchReason() {
    return QStringLiteral("This show's patch is not on this device, so the show cannot be opened. "
                          "Please resync your online data from the settings page.");
}

QFuture<ShowPtr> hydrateFullShowFromRepos(const ShowStore& store, PatchPtr patch, int showLocalId) {
    return store.reading([store, patch, showLocalId](SqlSession&) {
        return hydrateShowIn(store, patch, showLocalId);
    });
}

} // namespace kl
