#include "Models/Data/show_playback_buffer.h"

#include "Controllers/Helpers/logs.h"
#include "Models/Data/color_to_dmx.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QIODevice>
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <deque>
#include <forward_list>
#include <functional>
#include <map>
#include <set>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>

namespace kl {

std::size_t ShowDiff::hashCode() const {
    std::size_t seed = 0;
    for (int v : {int(universe), int(channel), int(value)})
        seed ^= std::hash<int>{}(v) + 0x9e3779b9 + (seed << 6) + (seed >> 2);
    return seed;
}

QString ShowDiff::toString() const {
    return QStringLiteral("ShowDiff(u%1 ch%2 = %3)").arg(universe).arg(channel).arg(value);
}

QString ShowFrame::toString() const {
    return QStringLiteral("ShowFrame(delay %1ms, %2 diffs)").arg(durationMs).arg(diffs.size());
}

namespace {

const QString kFade = QStringLiteral("fade");
const QString kAnimation = QStringLiteral("animation");
const QString kSequence = QStringLiteral("sequence");
const QString kColor = QStringLiteral("color");
const QString kBrightness = QStringLiteral("brightness");
const QString kSaturation = QStringLiteral("saturation");
const QString kAll = QStringLiteral("all");

// Equal texts. The bake's names are mostly shared copies of a few texts, found equal by their
// pointer before their letters are compared.
bool same(const QString& a, const QString& b) {
    return a.size() == b.size() && (a.constData() == b.constData() || a == b);
}

bool isTimedType(const QString& type) {
    return type == kFade || type == kAnimation || type == kSequence;
}

// ---- resolution plans ----
//
// What a frame writes on one fixture is fixed once the frame, its neighbours and the fixture
// are known; only the position x inside the frame changes from step to step. The bake builds
// each (frame, fixture) plan once: the ordered addresses with how to compute their levels.

struct PlanEntry {
    enum class Kind : std::uint8_t { constant, lerp, animated };
    int address = 0;
    Kind kind = Kind::constant;
    int a = 0; // constant level, or the fade's start level
    int b = 0; // the fade's end level
    const AnimationChannelFunction* animation = nullptr;
    // A fade's start and its distance to the end, as the level's arithmetic takes them; a
    // constant starts at its level and goes nowhere.
    double from = 0;
    double span = 0;
};

// An ordered map from address to level rule: a later write replaces the rule of an address
// already present but keeps its place. Only addresses on the universe (1..512) are kept: the
// others are never written, and dropping them moves no other address. The place of each
// address is found in a table of the universe's channels, which the builder leaves cleared.
class PlanBuilder {
public:
    using Places = std::array<int, ShowPlaybackBuffer::kChannels + 1>; // -1: not in the plan

    // Builds into `entries`, which it empties first (its room is kept).
    PlanBuilder(std::vector<PlanEntry>& entries, Places& places)
        : _entries(entries), _places(places) {
        _entries.clear();
    }
    ~PlanBuilder() {
        for (const auto& e : _entries)
            _places[std::size_t(e.address)] = -1;
    }
    PlanBuilder(const PlanBuilder&) = delete;
    PlanBuilder& operator=(const PlanBuilder&) = delete;

    void put(int address, PlanEntry e) {
        if (address > ShowPlaybackBuffer::kChannels) _beyondUniverse = true;
        if (address < 1 || address > ShowPlaybackBuffer::kChannels) return;
        e.address = address;
        int& place = _places[std::size_t(address)];
        if (place < 0) {
            place = int(_entries.size());
            _entries.push_back(e);
        } else {
            _entries[std::size_t(place)] = e;
        }
    }
    void putAll(const std::vector<int>& addresses, const PlanEntry& e) {
        for (int a : addresses)
            put(a, e);
    }
    // Whether an address past the universe's end was asked for (and dropped).
    bool beyondUniverse() const { return _beyondUniverse; }

private:
    std::vector<PlanEntry>& _entries;
    Places& _places;
    bool _beyondUniverse = false;
};

PlanEntry constant(int level) {
    return {0, PlanEntry::Kind::constant, level, 0, nullptr, double(level), 0.0};
}
PlanEntry lerp(int a, int b) {
    return {0, PlanEntry::Kind::lerp, a, b, nullptr, double(a), double(b - a)};
}

// Address look-ups build a regular expression each; a bake asks the same few names again and
// again, so the answers are kept per fixture for the bake's duration. A fixture is asked a
// handful of names, all of them in a row while its plan is built: its answers are scanned (the
// same text, shared, is found by its pointer before its letters are compared), and the last
// fixture asked is kept at hand.
class AddressCache {
public:
    const std::vector<int>& of(const Fixture& f, const QString& name, bool pixelGroups) {
        if (&f != _lastFixture) {
            _last = &_cache[&f];
            _lastFixture = &f;
        }
        auto& answers = (*_last)[pixelGroups ? 1 : 0];
        for (const auto& a : answers)
            if (a.name.size() == name.size() &&
                (a.name.constData() == name.constData() || a.name == name))
                return a.addresses;
        answers.push_back({name, f.getDMXAddressesOfChannelWithName(name, pixelGroups)});
        return answers.back().addresses;
    }

private:
    struct Answer {
        QString name; // held, so that its text stays where it is while the bake runs
        std::vector<int> addresses;
    };
    using Answers = std::array<std::deque<Answer>, 2>;
    std::unordered_map<const Fixture*, Answers> _cache;
    const Fixture* _lastFixture = nullptr;
    Answers* _last = nullptr;
};

using Emitters = std::vector<std::pair<QString, int>>;

// What a frame writes on a fixture, before the fixture's addresses are known: the channel names
// in write order with their level rules. It depends on the fixture only through its colour
// mode, so the fixtures of a row that share their mode share one recipe.
struct RecipeStep {
    QString name;
    bool pixelGroups = false;
    PlanEntry entry;
};
using Recipe = std::vector<RecipeStep>;

// A lower-case channel name with its trimmed form, as the effect's names hold them.
struct FadeName {
    const QString* lower;
    const QString* key;
};

// The names of an effect's updates in lower case, and the same trimmed, in update order:
// every frame is planned once per fixture of its row and read again as its neighbours' fade
// ends, so each effect's names are found once. They point into the bake's lowered names.
using EffectNames = std::vector<FadeName>;

struct Resolver {
    explicit Resolver(bool standardRgb) : standardRgb(standardRgb) {}

    bool standardRgb = false;

    const EffectNames& namesOf(const Effect& e) {
        // A frame's plan asks about its effect and its neighbours again and again.
        for (const auto& [effect, names] : _recentNames)
            if (effect == &e) return *names;
        const EffectNames& names = lookUpNames(e);
        _recentNames[_nextRecent++ % _recentNames.size()] = {&e, &names};
        return names;
    }

    const EffectNames& lookUpNames(const Effect& e) {
        auto [it, inserted] = _names.try_emplace(&e);
        if (inserted) {
            it->second.reserve(e.channelUpdates.size());
            for (const auto& u : e.channelUpdates) {
                // A show's effects use a few names over and over: each is lowered once, and
                // every effect shares the text.
                auto [known, fresh] = _lowered.try_emplace(u.channelName);
                if (fresh) {
                    known->second.first = u.channelName.toLower();
                    known->second.second = known->second.first.trimmed();
                }
                it->second.push_back({&known->second.first, &known->second.second});
            }
        }
        return it->second;
    }

    // What is kept of the effects is worked out from them alone, so it may be dropped and worked
    // out again. The bake moves forward through the show and asks about the few effects around
    // its rows' current frames: kept small, it stays in the processor's caches and costs little
    // to hand back. Only between resolutions: a resolution holds on to what it was given.
    void forgetEffectsIfMany() {
        if (_names.size() < kEffectsKept && _levels.size() < kEffectsKept) return;
        _names.clear();
        _levels.clear();
        _recentNames.fill({});
    }

    const QString& colorModeOf(const Fixture& f) {
        auto [it, inserted] = _modes.try_emplace(&f);
        if (inserted)
            it->second = f.activeProfile ? f.activeProfile->effectiveColorChannelMode()
                                         : QStringLiteral("rgb");
        return it->second;
    }

    // The value of the first update whose trimmed lower-case name is `key`; "intensity"
    // answers "dimmer" too.
    std::optional<int> channelValue(const Effect* e, const QString& key) {
        if (!e) return std::nullopt;
        const auto& names = namesOf(*e);
        const bool dimmer = key == QLatin1String("dimmer");
        for (std::size_t i = 0; i < names.size(); ++i)
            if (same(*names[i].key, key) || (dimmer && *names[i].key == QLatin1String("intensity")))
                return e->channelUpdates[i].value;
        return std::nullopt;
    }
    std::optional<int> siblingValue(const Effect& e, const QString& lowerName) {
        const auto& names = namesOf(e);
        for (std::size_t i = 0; i < names.size(); ++i)
            if (same(*names[i].lower, lowerName)) return e.channelUpdates[i].value;
        return std::nullopt;
    }

    // The colour levels of one hue for one colour mode. The fixtures of a row mostly share
    // their mode, so each effect's levels are worked out once per mode (`which`: the update's
    // position, or -1 for the effect's levels as a fade's end). The levels stay in place
    // while more are added, so a caller may hold two at once.
    const Emitters& convert(const Effect& e, int which, const QString& mode, double hue,
                            double saturation, double lightness) {
        auto& perEffect = _levels[&e];
        for (const auto& [w, m, levels] : perEffect)
            if (w == which && same(m, mode)) return levels;
        perEffect.push_front(
            {which, mode, convertHueToDMXValues(mode, hue, saturation, lightness, standardRgb)});
        return std::get<2>(perEffect.front());
    }

    static void putAll(Recipe& out, const QString& name, bool pixelGroups, const PlanEntry& e) {
        out.push_back({name, pixelGroups, e});
    }

    void resolveStatic(const Effect& e, const QString& mode, Recipe& out) {
        const auto& names = namesOf(e);
        for (std::size_t i = 0; i < e.channelUpdates.size(); ++i) {
            const auto& u = e.channelUpdates[i];
            const QString& n = *names[i].lower;
            if (n == kColor) {
                const double lightness = siblingValue(e, kBrightness).value_or(50);
                const double saturation = siblingValue(e, kSaturation).value_or(100);
                for (const auto& [emitter, level] :
                     convert(e, int(i), mode, u.value, saturation / 100.0, lightness / 100.0))
                    putAll(out, emitter, true, constant(level));
            } else if (n == kBrightness || n == kSaturation) {
                continue; // they feed "color"
            } else {
                putAll(out, u.channelName, false, constant(u.value));
            }
        }
    }

    void resolveAnimation(const Effect& e, Recipe& out) {
        for (const auto& u : e.channelUpdates) {
            PlanEntry entry = constant(u.value);
            if (u.animation && u.animation->curve) {
                entry.kind = PlanEntry::Kind::animated;
                entry.animation = &*u.animation;
            }
            putAll(out, u.channelName, false, entry);
        }
    }

    void fadeBasic(const Effect* from, const Effect* to, const FadeName& name, Recipe& out) {
        putAll(out, *name.lower, false,
               lerp(channelValue(from, *name.key).value_or(0),
                    channelValue(to, *name.key).value_or(0)));
    }

    const Emitters* sideLevels(const Effect* side, const QString& mode) {
        if (!side) return nullptr;
        const double hue = channelValue(side, kColor).value_or(0);
        const double saturation = channelValue(side, kSaturation).value_or(100);
        const double lightness = channelValue(side, kBrightness).value_or(0);
        return &convert(*side, -1, mode, hue, saturation / 100.0, lightness / 100.0);
    }

    void fadeColor(const Effect* from, const Effect* to, const QString& mode, Recipe& out) {
        const Emitters* a = sideLevels(from, mode);
        const Emitters* b = sideLevels(to, mode);
        auto levelIn = [](const Emitters* side, const QString& name) {
            if (side)
                for (const auto& [n, v] : *side)
                    if (same(n, name)) return v;
            return 0;
        };
        _colorNames.clear();
        for (const Emitters* side : {a, b})
            if (side)
                for (const auto& [n, v] : *side)
                    if (std::find(_colorNames.begin(), _colorNames.end(), n) == _colorNames.end())
                        _colorNames.push_back(n);
        for (const auto& n : _colorNames)
            putAll(out, n, true, lerp(levelIn(a, n), levelIn(b, n)));
    }

    void fadeAll(const Effect* from, const Effect* to, const QString& mode, Recipe& out) {
        // Not re-entered: fadeColor and fadeBasic never come back here.
        std::vector<FadeName>& names = _fadeNames;
        names.clear();
        auto has = [&](const QString& lower) {
            return std::find_if(names.begin(), names.end(), [&](const FadeName& n) {
                       return same(*n.lower, lower);
                   }) != names.end();
        };
        if (from) {
            const auto& own = namesOf(*from);
            names.insert(names.end(), own.begin(), own.end());
        }
        if (to) {
            const auto& own = namesOf(*to);
            for (const auto& n : own)
                if (!has(*n.lower)) names.push_back(n);
        }
        if (has(kColor)) {
            fadeColor(from, to, mode, out);
            for (const auto& drop : {kColor, kBrightness, kSaturation}) {
                auto it = std::find_if(names.begin(), names.end(),
                                       [&](const FadeName& n) { return same(*n.lower, drop); });
                if (it != names.end()) names.erase(it);
            }
        }
        for (const auto& n : names)
            fadeBasic(from, to, n, out);
    }

    void resolveFade(const Effect& fade, const Effect* from, const Effect* to, const QString& mode,
                     Recipe& out) {
        const auto& names = namesOf(fade);
        for (std::size_t i = 0; i < names.size(); ++i) {
            const QString& n = *names[i].lower;
            if (n == kAll)
                fadeAll(from, to, mode, out);
            else if (n == kColor)
                fadeColor(from, to, mode, out);
            else
                fadeBasic(from, to, names[i], out);
        }
    }

private:
    static constexpr std::size_t kEffectsKept = 512;
    std::unordered_map<const Effect*, EffectNames> _names;
    std::unordered_map<QString, std::pair<QString, QString>> _lowered; // name -> lower, trimmed
    std::unordered_map<const Fixture*, QString> _modes;
    // A list, so that an effect's levels stay where they are while more are added.
    std::unordered_map<const Effect*, std::forward_list<std::tuple<int, QString, Emitters>>>
        _levels;
    std::array<std::pair<const Effect*, const EffectNames*>, 4> _recentNames{};
    std::size_t _nextRecent = 0;
    std::vector<QString> _colorNames;
    std::vector<FadeName> _fadeNames;
};

int sampleAnimation(const AnimationChannelFunction& a, int frameDurationMs, double x) {
    const double loop = a.loopTime > 0 ? a.loopTime : 1;
    double phase = std::fmod(x * frameDurationMs / loop, 1.0);
    if (phase > 0.5) phase = 1.0 - phase;
    const double c = a.curve ? a.curve->transform(2.0 * phase) : 2.0 * phase;
    int level = a.minValue + static_cast<int>(std::trunc(c * (a.maxValue - a.minValue)));
    if (level < a.minValue) level = a.minValue;
    if (level > a.maxValue) level = a.maxValue;
    return level;
}

// ---- working rows ----

struct WorkFrame {
    const Effect* effect = nullptr;
    int duration = 0;
    int start = 0;
    int end = 0;
    bool timed = false;
};

// One fixture's part of the current frame: its level rules in write order, each with an
// address on the universe (1..512).
// A level rule of a plan without animations as the level loop reads it: the diff it writes
// but for its level, already in place, and the cell it compares.
struct LinearLevel {
    double from = 0;
    double span = 0;
    std::uint64_t diff = 0; // universe | channel << 16, as the diff's first four bytes lie
    std::uint32_t cell = 0; // channel - 1
};

struct FixturePlan {
    std::vector<PlanEntry> entries;
    std::vector<LinearLevel> linear; // the entries as such, when none is animated
    std::uint16_t universe = 0;
    bool animated = false;
    // Every level starts and ends within 0..255: a fade between two such levels never leaves
    // them (x stays below 1), so its levels need no clamp.
    bool inRange = true;
    // The frame writes this fixture, if only past the universe's end: the fixture's universe
    // is still one the show writes, as when some of its addresses fit.
    bool writes = false;
};

bool inRange(int level) {
    return level >= 0 && level <= 255;
}

// The diffs of the frame being baked. Its room only grows, and the level loop writes through a
// pointer: a diff is stored whether or not its cell changed, and only a change keeps it.
static_assert(sizeof(ShowDiff) == 6 && offsetof(ShowDiff, channel) == 2 &&
              offsetof(ShowDiff, value) == 4 && std::is_trivially_copyable_v<ShowDiff>);

class DiffScratch {
public:
    // Room for n more diffs after the kept ones.
    ShowDiff* grow(std::size_t n) {
        if (_size + n > _room.size()) _room.resize(std::max(_room.size() * 2, _size + n));
        return _room.data() + _size;
    }
    // Keeps everything written before `end`.
    void commit(const ShowDiff* end) { _size = std::size_t(end - _room.data()); }
    void push(const ShowDiff& d) {
        *grow(1) = d;
        ++_size;
    }
    bool empty() const { return _size == 0; }
    void clear() { _size = 0; }
    std::vector<ShowDiff> take() const {
        return std::vector<ShowDiff>(_room.data(), _room.data() + _size);
    }

private:
    std::vector<ShowDiff> _room;
    std::size_t _size = 0;
};

struct WorkFixture {
    const Fixture* fixture = nullptr;
    std::optional<int> universe; // the fixture's, held here: the fixtures lie all over memory
    int universeSlot = -1;       // index into the universe buffers once registered
};

struct WorkRow {
    std::vector<WorkFixture> fixtures;
    std::vector<WorkFrame> frames;
    std::size_t cursor = 0;
    std::vector<int> driven; // (universe slot << 10 | channel), sorted; tracking off only
    // The plans of the current frame, one per fixture, built when it first applies. The cursor
    // never goes back, so a frame that is left needs its plans no more: the next frame's are
    // built in the same room.
    std::size_t plannedFrame = std::size_t(-1);
    std::vector<FixturePlan> plans;
    // The plans of every fixture one after another, when each has a universe and none is
    // animated: a step then walks one list, each cell counted from the first universe buffer's
    // start. `whole` says it holds; `inRange` as in FixturePlan, for all of them.
    std::vector<LinearLevel> linear;
    bool whole = false;
    bool inRange = true;
};

// Appends the frames an effect plays: a sequence with children plays its children one after
// another (a child sequence likewise plays its own children), anything else plays itself.
// Frames of no length are never current, so they are left out: the frame behind a zero-length
// frame applies at their common start.
void appendPlayed(const Effect* effect, int duration, std::vector<WorkFrame>& out, int depth = 0) {
    if (effect && effect->type == kSequence && effect->sequenceList && depth < 64) {
        for (const auto& child : *effect->sequenceList)
            if (child) appendPlayed(child.get(), child->duration, out, depth + 1);
        return;
    }
    if (duration <= 0) return;
    WorkFrame f;
    f.effect = effect;
    f.duration = duration;
    f.timed = effect && isTimedType(effect->type);
    out.push_back(std::move(f));
}

std::vector<WorkRow> buildWorkRows(const ShowData& show) {
    std::vector<WorkRow> rows;
    rows.reserve(show.timelineRows.size());
    for (const auto& row : show.timelineRows) {
        WorkRow w;
        if (!row) {
            rows.push_back(std::move(w));
            continue;
        }
        for (const auto& f : row->fixtures())
            if (f) w.fixtures.push_back({f.get(), f->universe, -1});
        std::vector<FramePtr> frames;
        for (const auto& f : row->frames)
            if (f) frames.push_back(f);
        std::stable_sort(frames.begin(), frames.end(), [](const FramePtr& a, const FramePtr& b) {
            return a->layoutIndex < b->layoutIndex;
        });
        for (const auto& f : frames) {
            if (f->isPlaceholder) continue;
            appendPlayed(f->effect.get(), f->duration, w.frames);
        }
        int s = 0;
        for (auto& f : w.frames) {
            f.start = s;
            f.end = s + f.duration;
            s = f.end;
        }
        rows.push_back(std::move(w));
    }
    return rows;
}

PlanBuilder::Places filledPlaces() {
    PlanBuilder::Places places;
    places.fill(-1);
    return places;
}

class Baker {
public:
    Baker(const ShowData& show, const BakeSettings& settings)
        : _settings(settings), _resolver{settings.standardRgb} {
        _total = std::max(0, show.maxFrameTime());
        _rows = buildWorkRows(show);
    }

    ShowPlaybackBuffer run() {
        ShowPlaybackBuffer out;
        out.totalMs = _total;
        out.tickMs = 25;
        std::int64_t t = 0;
        bool first = true;
        for (;;) {
            _diffs.clear();
            bool timed = false;
            for (auto& row : _rows)
                stepRow(row, int(t), timed);

            std::int64_t c = 0;
            const bool last = t >= _total;
            if (!last) {
                std::int64_t d = _total - t;
                for (const auto& row : _rows)
                    if (row.cursor < row.frames.size())
                        d = std::min<std::int64_t>(d, row.frames[row.cursor].end - t);
                if (d < 1) d = _total - t;
                c = timed ? std::min<std::int64_t>(d, out.tickMs) : d;
            }

            if (first) {
                for (std::size_t i = 0; i < _universes.size(); ++i)
                    out.initial[_universes[i]] =
                        QByteArray(reinterpret_cast<const char*>(cellsOf(int(i))),
                                   ShowPlaybackBuffer::kChannels);
                out.leadInMs = int(c);
                first = false;
            } else if (!_diffs.empty()) {
                out.frames.push_back({int(c), _diffs.take()});
            } else if (!out.frames.empty()) {
                out.frames.back().durationMs += int(c);
            } else {
                out.leadInMs += int(c);
            }
            if (last) break;
            t += c;
        }
        out.universes = _universes;
        return out;
    }

private:
    void stepRow(WorkRow& row, int t, bool& timed) {
        auto& frames = row.frames;
        while (row.cursor < frames.size() &&
               !(frames[row.cursor].start == t || t < frames[row.cursor].end))
            ++row.cursor;
        int current = -1;
        bool holding = false;
        if (row.cursor < frames.size()) {
            const WorkFrame& f = frames[row.cursor];
            if (f.start == t || f.timed) {
                current = int(row.cursor);
                if (f.timed) timed = true;
            } else {
                holding = true;
            }
        }
        std::vector<int>* newDriven = nullptr;
        if (!_settings.trackingEnabled) {
            _newDriven.clear();
            newDriven = &_newDriven;
        }
        if (current >= 0)
            applyFrame(row, std::size_t(current), t, newDriven);
        else if (endsOnFade(row, t))
            applyFrame(row, frames.size() - 1, t, newDriven);
        if (!_settings.trackingEnabled && !holding) {
            std::sort(_newDriven.begin(), _newDriven.end());
            _newDriven.erase(std::unique(_newDriven.begin(), _newDriven.end()), _newDriven.end());
            for (int key : row.driven) {
                if (std::binary_search(_newDriven.begin(), _newDriven.end(), key)) continue;
                const int slot = key >> 10, channel = key & 1023;
                std::uint8_t* const buf = cellsOf(slot);
                if (buf[channel - 1] != 0) {
                    buf[channel - 1] = 0;
                    _diffs.push({_universes[std::size_t(slot)], channel, 0});
                }
            }
            row.driven.swap(_newDriven);
        }
    }

    // A row whose last frame is a fade has ended at the fade's end, where nothing would be
    // written: the fade's last step (up to 25 ms short of its end) would then stay on stage,
    // short of the target the fade was made for. With tracking on, where the levels a row
    // leaves stay, the fade's end look is written there (x = 1). With tracking off the row's
    // levels fall back to 0 as it ends, as every row's do.
    bool endsOnFade(const WorkRow& row, int t) const {
        if (!_settings.trackingEnabled || row.frames.empty()) return false;
        const WorkFrame& f = row.frames.back();
        return f.end == t && f.effect && f.effect->type == kFade;
    }

    void plan(WorkRow& row, std::size_t index) {
        _resolver.forgetEffectsIfMany();
        WorkFrame& f = row.frames[index];
        row.plannedFrame = index;
        row.linear.clear();
        row.whole = false;
        row.plans.resize(row.fixtures.size());
        for (auto& p : row.plans) {
            p.entries.clear();
            p.animated = false;
            p.writes = false;
        }
        if (!f.effect) return;
        const Effect* prev = index > 0 ? row.frames[index - 1].effect : nullptr;
        const Effect* next = index + 1 < row.frames.size() ? row.frames[index + 1].effect : nullptr;
        std::size_t recipes = 0; // the frame's recipes so far, one per colour mode
        for (std::size_t k = 0; k < row.fixtures.size(); ++k) {
            const Fixture& fx = *row.fixtures[k].fixture;
            if (!fx.universe) continue;
            const QString& mode = _resolver.colorModeOf(fx);
            std::size_t r = 0;
            while (r < recipes && !same(_recipes[r].first, mode))
                ++r;
            if (r == recipes) {
                if (_recipes.size() == recipes) _recipes.emplace_back();
                auto& [recipeMode, recipe] = _recipes[recipes++];
                recipeMode = mode;
                recipe.clear();
                if (f.effect->type == kFade) {
                    const Effect* from = f.effect->fadeFrom ? f.effect->fadeFrom.get() : prev;
                    const Effect* to = f.effect->fadeTo ? f.effect->fadeTo.get() : next;
                    _resolver.resolveFade(*f.effect, from, to, mode, recipe);
                } else if (f.effect->type == kAnimation) {
                    _resolver.resolveAnimation(*f.effect, recipe);
                } else {
                    _resolver.resolveStatic(*f.effect, mode, recipe);
                }
            }
            FixturePlan& p = row.plans[k];
            {
                PlanBuilder b(p.entries, _places);
                for (const auto& step : _recipes[r].second)
                    b.putAll(_addresses.of(fx, step.name, step.pixelGroups), step.entry);
                p.writes = !p.entries.empty() || b.beyondUniverse();
            }
            p.universe = std::uint16_t(*fx.universe);
            p.animated = false;
            p.inRange = true;
            p.linear.clear();
            for (const auto& e : p.entries) {
                p.animated = p.animated || e.kind == PlanEntry::Kind::animated;
                p.inRange =
                    p.inRange && inRange(e.a) && (e.kind != PlanEntry::Kind::lerp || inRange(e.b));
                p.linear.push_back({e.from, e.span,
                                    std::uint64_t(p.universe) | std::uint64_t(e.address) << 16,
                                    std::uint32_t(e.address - 1)});
            }
        }
        joinPlans(row);
    }

    // The row's plans as one list (see WorkRow::linear). The universes are registered here in
    // the order the fixture loop of a step would register them.
    void joinPlans(WorkRow& row) {
        row.linear.clear();
        row.inRange = true;
        row.whole = _settings.trackingEnabled;
        for (std::size_t k = 0; k < row.fixtures.size() && row.whole; ++k)
            row.whole = row.fixtures[k].universe && !row.plans[k].animated;
        if (!row.whole) return;
        for (std::size_t k = 0; k < row.fixtures.size(); ++k) {
            WorkFixture& wf = row.fixtures[k];
            const FixturePlan& p = row.plans[k];
            if (!p.writes) continue;
            if (wf.universeSlot < 0) wf.universeSlot = universeSlot(*wf.universe);
            const auto base = std::uint32_t(wf.universeSlot) * ShowPlaybackBuffer::kChannels;
            row.inRange = row.inRange && p.inRange;
            for (LinearLevel l : p.linear) {
                l.cell += base;
                row.linear.push_back(l);
            }
        }
    }

    void warnNoUniverse(const Fixture& fx) {
        if (!_warned.insert(fx.id).second) return;
        Logs::warn.print(QStringLiteral("Fixture %1 (\"%2\") has no universe \u2014 skipping "
                                        "during bake.")
                             .arg(fx.id)
                             .arg(fx.name),
                         {.name = QStringLiteral("ShowPlaybackBuffer")});
    }

    int universeSlot(int universe) {
        auto [it, inserted] = _slots.try_emplace(universe, int(_universes.size()));
        if (inserted) {
            _universes.push_back(universe);
            _cells.resize(_cells.size() + ShowPlaybackBuffer::kChannels, 0);
        }
        return it->second;
    }

    void applyFrame(WorkRow& row, std::size_t index, int t, std::vector<int>* newDriven) {
        WorkFrame& f = row.frames[index];
        if (row.plannedFrame != index) plan(row, index);
        const double x = f.duration < 1 ? 0.0 : double(t - f.start) / double(f.duration);
        if (row.whole) {
            if (row.linear.empty()) return;
            std::uint8_t* const cells = _cells.data();
            ShowDiff* const begin = _diffs.grow(row.linear.size() + 1);
            _diffs.commit(row.inRange ? applyLinear<false>(row.linear, cells, begin, x)
                                      : applyLinear<true>(row.linear, cells, begin, x));
            return;
        }
        for (std::size_t k = 0; k < row.fixtures.size(); ++k) {
            WorkFixture& wf = row.fixtures[k];
            if (!wf.universe) {
                warnNoUniverse(*wf.fixture);
                continue;
            }
            const FixturePlan& p = row.plans[k];
            if (!p.writes) continue;
            if (wf.universeSlot < 0) wf.universeSlot = universeSlot(*wf.universe);
            if (p.entries.empty()) continue;
            std::uint8_t* const cells = cellsOf(wf.universeSlot);
            // One more: the level loop stores each diff in eight bytes.
            ShowDiff* const begin = _diffs.grow(p.entries.size() + 1);
            ShowDiff* end = nullptr;
            if (newDriven || p.animated)
                end = applyAny(p, cells, begin, x, f.duration, wf.universeSlot, newDriven);
            else if (p.inRange)
                end = applyLinear<false>(p.linear, cells, begin, x);
            else
                end = applyLinear<true>(p.linear, cells, begin, x);
            _diffs.commit(end);
        }
    }

    // Every level of a plan without animations is its start plus its span times x (a constant
    // has no span). Each level is written out as a diff and the end moved on only when the cell
    // changed: whether a level changes follows no pattern a branch could learn.
    template <bool Clamp>
    static ShowDiff* applyLinear(const std::vector<LinearLevel>& levels, std::uint8_t* cells,
                                 ShowDiff* out, double x) {
        const LinearLevel* e = levels.data();
        const LinearLevel* const stop = e + levels.size();
        for (; e != stop; ++e) {
            // The conversion cuts toward zero, as std::trunc would, in one instruction.
            int level = static_cast<int>(e->from + e->span * x);
            if constexpr (Clamp) level = std::clamp(level, 0, 255);
            std::uint8_t& cell = cells[e->cell];
            const bool changed = cell != level;
            cell = std::uint8_t(level);
            if constexpr (std::endian::native == std::endian::little) {
                // One store for the whole diff; its last two bytes fall on the next diff's
                // room, which the next level writes over (or which is spare).
                const std::uint64_t diff = e->diff | std::uint64_t(level) << 32;
                std::memcpy(static_cast<void*>(out), &diff, sizeof diff);
            } else {
                *out = ShowDiff(int(e->diff & 0xFFFF), int(e->cell + 1), level);
            }
            out += changed;
        }
        return out;
    }

    static ShowDiff* applyAny(const FixturePlan& p, std::uint8_t* cells, ShowDiff* out, double x,
                              int duration, int slot, std::vector<int>* newDriven) {
        for (const auto& e : p.entries) {
            int level = e.a;
            if (e.kind == PlanEntry::Kind::animated)
                level = sampleAnimation(*e.animation, duration, x);
            else
                level = static_cast<int>(e.from + e.span * x);
            level = std::clamp(level, 0, 255);
            if (newDriven) newDriven->push_back((slot << 10) | e.address);
            std::uint8_t& cell = cells[e.address - 1];
            if (cell == level) continue;
            cell = std::uint8_t(level);
            *out++ = ShowDiff(p.universe, e.address, level);
        }
        return out;
    }

    BakeSettings _settings;
    AddressCache _addresses;
    Resolver _resolver;
    int _total = 0;
    std::vector<WorkRow> _rows;
    std::vector<int> _universes;
    // The universes' cells, one universe after another in the order of _universes.
    std::vector<std::uint8_t> _cells;
    std::uint8_t* cellsOf(int slot) {
        return _cells.data() + std::size_t(slot) * ShowPlaybackBuffer::kChannels;
    }
    std::unordered_map<int, int> _slots;
    std::set<int> _warned;
    DiffScratch _diffs;
    PlanBuilder::Places _places = filledPlaces();
    std::vector<std::pair<QString, Recipe>> _recipes; // room kept from frame to frame
    std::vector<int> _newDriven;
};

} // namespace

ShowPlaybackBuffer bakeShow(const ShowData& show, const BakeSettings& settings) {
    return Baker(show, settings).run();
}

ShowPlaybackBuffer reverseShowBuffer(const ShowPlaybackBuffer& fwd) {
    const std::size_t n = fwd.frames.size();
    std::vector<std::int64_t> start(n);
    std::int64_t at = fwd.leadInMs;
    for (std::size_t i = 0; i < n; ++i) {
        start[i] = at;
        at += fwd.frames[i].durationMs;
    }

    std::map<int, QByteArray> state = fwd.initial;
    std::vector<std::vector<ShowDiff>> undo(n);
    for (std::size_t i = 0; i < n; ++i) {
        std::unordered_set<std::int64_t> seen;
        for (const auto& d : fwd.frames[i].diffs) {
            const std::int64_t key = (std::int64_t(d.universe) << 16) | (d.channel & 0xFFFF);
            if (seen.insert(key).second) {
                int before = 0;
                const auto it = state.find(d.universe);
                if (it != state.end() && d.channel >= 1 && d.channel <= it->second.size())
                    before = std::uint8_t(it->second[d.channel - 1]);
                undo[i].push_back({d.universe, d.channel, before});
            }
            auto& u = state[d.universe];
            if (u.isEmpty()) u = QByteArray(ShowPlaybackBuffer::kChannels, '\0');
            if (d.channel < 1 || d.channel > ShowPlaybackBuffer::kChannels) continue;
            if (u.size() < ShowPlaybackBuffer::kChannels) u.resize(ShowPlaybackBuffer::kChannels);
            u[d.channel - 1] = char(std::uint8_t(d.value));
        }
    }

    ShowPlaybackBuffer out;
    out.totalMs = fwd.totalMs;
    out.tickMs = fwd.tickMs;
    out.universes = fwd.universes;
    for (int u : fwd.universes) {
        const auto it = state.find(u);
        out.initial[u] = it != state.end() && !it->second.isEmpty()
                             ? it->second
                             : QByteArray(ShowPlaybackBuffer::kChannels, '\0');
    }
    out.frames.reserve(n);
    for (std::size_t k = n; k-- > 0;) {
        const std::int64_t d = k >= 1 ? start[k] - start[k - 1] : start[0];
        out.frames.push_back({int(d), std::move(undo[k])});
    }
    out.leadInMs = n > 0 ? int(fwd.totalMs - start[n - 1]) : fwd.totalMs;
    return out;
}

// ---- fingerprint ----

namespace {

void writeEffect(QDataStream& s, const Effect* e, int depth = 0) {
    if (!e || depth > 64) {
        s << qint8(0);
        return;
    }
    s << qint8(1) << e->type << qint32(e->duration) << qint32(e->sequenceIndex.value_or(-1))
      << quint32(e->channelUpdates.size());
    for (const auto& u : e->channelUpdates) {
        s << u.channelName << qint32(u.value) << bool(u.animation);
        if (u.animation)
            s << (u.animation->curve ? u.animation->curve->name : QString())
              << qint32(u.animation->loopTime) << qint32(u.animation->minValue)
              << qint32(u.animation->maxValue);
    }
    writeEffect(s, e->fadeFrom.get(), depth + 1);
    writeEffect(s, e->fadeTo.get(), depth + 1);
    s << bool(e->sequenceList);
    if (e->sequenceList) {
        s << quint32(e->sequenceList->size());
        for (const auto& c : *e->sequenceList)
            writeEffect(s, c.get(), depth + 1);
    }
}

void writeFixture(QDataStream& s, const Fixture* f) {
    if (!f) {
        s << qint8(0);
        return;
    }
    s << qint8(1) << qint32(f->id) << bool(f->universe) << qint32(f->universe.value_or(0));
    s << bool(f->activeProfile);
    if (f->activeProfile) {
        s << f->activeProfile->effectiveColorChannelMode()
          << quint32(f->activeProfile->channels.size());
        for (const auto& c : f->activeProfile->channels)
            s << c.name << qint32(c.DMXAddress.value_or(-1));
    }
}

bool endsARowOnAFade(const ShowData& show) {
    for (const auto& row : buildWorkRows(show))
        if (!row.frames.empty() && row.frames.back().effect &&
            row.frames.back().effect->type == kFade)
            return true;
    return false;
}

} // namespace

QByteArray showBakeFingerprint(const ShowData& show, const BakeSettings& settings) {
    QByteArray bytes;
    {
        QDataStream s(&bytes, QIODevice::WriteOnly);
        s << quint8(1) << settings.trackingEnabled << settings.standardRgb;
        if (settings.trackingEnabled && endsARowOnAFade(show)) s << quint8(0xF4);
        s << qint32(show.id) << qint32(show.defaultFrameTime) << qint32(show.maxFrameTime());
        s << quint32(show.timelineRows.size());
        for (const auto& row : show.timelineRows) {
            if (!row) {
                s << qint8(0);
                continue;
            }
            s << qint8(1);
            const auto fixtures = row->fixtures();
            s << quint32(fixtures.size());
            for (const auto& f : fixtures)
                writeFixture(s, f.get());
            s << quint32(row->frames.size());
            for (const auto& f : row->frames) {
                if (!f) {
                    s << qint8(0);
                    continue;
                }
                s << qint8(1) << qint32(f->layoutIndex) << qint32(f->duration) << f->isPlaceholder;
                writeEffect(s, f->effect.get());
            }
        }
    }
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

} // namespace kl
