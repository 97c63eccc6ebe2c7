#include "Controllers/ShowPlayback/show_buffer_fingerprint.h"

#include <QCryptographicHash>
#include <algorithm>
#include <map>
#include <set>

namespace kl {
namespace {

class Stream {
public:
    void u32(std::int64_t v) {
        const auto x = static_cast<std::uint32_t>(v);
        for (int i = 0; i < 4; ++i)
            bytes.append(static_cast<char>((x >> (8 * i)) & 0xFF));
    }
    void byte(int v) { bytes.append(static_cast<char>(v)); }
    template <class T> void optInt(const std::optional<T>& v) {
        if (!v) {
            byte(0);
            return;
        }
        byte(1);
        u32(static_cast<std::int64_t>(*v));
    }
    void text(const QString& s) {
        const QByteArray b = s.toUtf8();
        u32(b.size());
        bytes.append(b);
    }
    void optText(const std::optional<QString>& s) {
        if (!s)
            u32(0xFFFFFFFFLL);
        else
            text(*s);
    }
    QByteArray bytes;
};

template <class T> std::vector<T> sortedById(std::vector<T> v) {
    std::sort(v.begin(), v.end(), [](const T& a, const T& b) { return a.localId < b.localId; });
    return v;
}

// Whether the bake may write a fade's end look for the show (bakeShow: a row whose last
// frame is a fade ends on its target). Read from the records as the bake would play them, and
// erring towards yes: per row, its last scene by layout index that plays (a length above 0, or
// a sequence, whose steps play whatever its own length), and any scene sharing that index, is
// a fade or a sequence (whose last step may be one).
bool mayEndARowOnAFade(const ShowFingerprintInput& in) {
    std::map<std::int64_t, const EffectSnapshot*> effects;
    for (const auto& e : in.effects)
        effects[e.localId] = &e;
    auto typeOf = [&](const TimelineFrameSnapshot& f) -> QString {
        const auto it = effects.find(f.effectLocalId);
        return it == effects.end() ? QString() : it->second->type.toLower();
    };
    const QString fade = QStringLiteral("fade"), sequence = QStringLiteral("sequence");
    std::map<std::int64_t, std::vector<const TimelineFrameSnapshot*>> byRow;
    for (const auto& f : in.scenes)
        if (f.duration > 0 || typeOf(f) == sequence) byRow[f.timelineRowLocalId].push_back(&f);
    for (const auto& [row, scenes] : byRow) {
        int last = scenes.front()->layoutIndex;
        for (const auto* f : scenes)
            last = std::max(last, f->layoutIndex);
        for (const auto* f : scenes)
            if (f->layoutIndex == last && (typeOf(*f) == fade || typeOf(*f) == sequence))
                return true;
    }
    return false;
}

} // namespace

QByteArray showFingerprintStream(const ShowFingerprintInput& in) {
    Stream s;
    s.u32(3);
    s.u32(in.showLocalId);
    s.u32(25);
    s.u32(in.defaultFrameTime);
    s.byte(in.settings.trackingEnabled ? 1 : 0);
    // The standard-RGB switch changes every colour of the bake, so a buffer baked under the
    // other setting must not be reused. Written only when on, so the stream of the usual
    // setting stays as it is.
    if (in.settings.standardRgb) s.byte(0xA5);
    // Since a row that ends in a fade ends on the fade's target (tracking on), such a show
    // bakes to another buffer than before: a file baked earlier must not be taken for it.
    // Only these shows carry the mark, so every other show keeps its stream and its file.
    if (in.settings.trackingEnabled && mayEndARowOnAFade(in)) s.byte(0xF4);

    const auto rows = sortedById(in.rows);
    s.u32(std::int64_t(rows.size()));
    for (const auto& r : rows) {
        s.byte(1);
        s.u32(r.localId);
        s.u32(r.layoutIndex);
        s.optInt(r.fixtureLocalId);
        s.optInt(r.fixtureGroupLocalId);
    }
    const auto scenes = sortedById(in.scenes);
    s.u32(std::int64_t(scenes.size()));
    for (const auto& f : scenes) {
        s.byte(2);
        s.u32(f.localId);
        s.u32(f.timelineRowLocalId);
        s.u32(f.effectLocalId);
        s.u32(f.layoutIndex);
        s.u32(f.duration);
    }
    const auto effects = sortedById(in.effects);
    s.u32(std::int64_t(effects.size()));
    for (const auto& e : effects) {
        s.byte(3);
        s.u32(e.localId);
        s.text(e.type);
        s.optText(e.channelUpdates);
        s.u32(e.duration);
        s.optInt(e.sequenceLocalId);
        s.optInt(e.sequenceIndex);
        s.optInt(e.fadeFromLocalId);
        s.optInt(e.fadeToLocalId);
    }
    const auto fixtures = sortedById(in.fixtures);
    s.u32(std::int64_t(fixtures.size()));
    for (const auto& f : fixtures) {
        s.byte(4);
        s.u32(f.localId);
        s.optInt(f.universe);
        s.optInt(f.startingDmxAddress);
        s.optInt(f.activeProfileId);
    }
    const auto profiles = sortedById(in.profiles);
    s.u32(std::int64_t(profiles.size()));
    for (const auto& p : profiles) {
        s.byte(5);
        s.u32(p.localId);
        s.optText(p.channelsJson);
        s.optText(p.colorMode);
    }
    const auto groups = sortedById(in.groups);
    s.u32(std::int64_t(groups.size()));
    for (const auto& g : groups) {
        s.byte(6);
        s.u32(g.localId);
        std::vector<std::int64_t> ids = g.fixtureIds.value_or(std::vector<std::int64_t>{});
        std::sort(ids.begin(), ids.end());
        s.u32(std::int64_t(ids.size()));
        for (auto id : ids)
            s.u32(id);
    }
    return s.bytes;
}

QByteArray computeShowBufferFingerprint(const ShowFingerprintInput& input) {
    return QCryptographicHash::hash(showFingerprintStream(input), QCryptographicHash::Sha256);
}

ShowFingerprintInput gatherShowFingerprintInputIn(const ShowStore& store, std::int64_t showLocalId,
                                                  int defaultFrameTime,
                                                  const BakeSettings& settings) {
    ShowFingerprintInput in;
    in.showLocalId = showLocalId;
    in.defaultFrameTime = defaultFrameTime;
    in.settings = settings;
    in.rows = onWorker(store.rows->getRowsForShow(showLocalId));
    for (const auto& r : in.rows)
        for (auto& f : onWorker(store.frames->getFramesForRow(r.localId)))
            in.scenes.push_back(std::move(f));

    // Effects reach further effects through fades and sequence steps; visited ids are not read
    // again, so a cycle ends the walk.
    std::map<std::int64_t, EffectSnapshot> effects;
    std::set<std::int64_t> visited;
    std::set<std::int64_t> pending;
    for (const auto& f : in.scenes)
        pending.insert(f.effectLocalId);
    while (true) {
        std::vector<std::int64_t> taken;
        for (auto id : pending)
            if (visited.insert(id).second) taken.push_back(id);
        pending.clear();
        if (taken.empty()) break;
        for (auto id : taken) {
            if (!effects.count(id))
                if (auto e = onWorker(store.effects->getById(id))) effects.emplace(id, *e);
            const auto children = onWorker(store.effects->getSequenceChildren(id));
            auto it = effects.find(id);
            if (it == effects.end()) continue;
            if (it->second.fadeFromLocalId) pending.insert(*it->second.fadeFromLocalId);
            if (it->second.fadeToLocalId) pending.insert(*it->second.fadeToLocalId);
            for (const auto& c : children) {
                effects[c.localId] = c;
                pending.insert(c.localId);
            }
        }
    }
    for (auto& [id, e] : effects)
        in.effects.push_back(std::move(e));

    std::set<std::int64_t> groupIds;
    std::set<std::int64_t> fixtureIds;
    for (const auto& r : in.rows) {
        if (r.fixtureGroupLocalId) groupIds.insert(*r.fixtureGroupLocalId);
        if (r.fixtureLocalId) fixtureIds.insert(*r.fixtureLocalId);
    }
    for (auto id : groupIds)
        if (auto g = onWorker(store.fixtureGroups->getByIdWithFixtures(id))) {
            for (auto f : g->fixtureIds.value_or(std::vector<std::int64_t>{}))
                fixtureIds.insert(f);
            in.groups.push_back(std::move(*g));
        }
    std::set<std::int64_t> profileIds;
    for (auto id : fixtureIds)
        if (auto f = onWorker(store.fixtures->getById(id))) {
            if (f->activeProfileId) profileIds.insert(*f->activeProfileId);
            in.fixtures.push_back(std::move(*f));
        }
    for (auto id : profileIds)
        if (auto p = onWorker(store.profiles->getById(id))) in.profiles.push_back(std::move(*p));
    return in;
}

QByteArray gatherShowFingerprint(const ShowStore& store, std::int64_t showLocalId,
                                 int defaultFrameTime, const BakeSettings& settings) {
    auto job = store.reading([store, showLocalId, defaultFrameTime, settings](SqlSession&) {
        return gatherShowFingerprintInputIn(store, showLocalId, defaultFrameTime, settings);
    });
    return computeShowBufferFingerprint(job.result());
}

} // namespace kl
