/*
 * Turns a show's timeline rows into DMX writes. initiate prepares the rows one by one: plain looks
 * become address and value lists, fades become per-address start and end values. Playback then
 * runs a chain of one-shot timers for each row: setTimedFrame puts a frame out and frameEnded
 * moves the row on, while 25 ms timers repeat or fade the values in between. Frame values pass
 * through setDMX, where an override held on the channel wins, and on to writeDmx. The service
 * keeps which channels were touched and which ones a row drives, so that values left over from
 * earlier frames can be reset.
 */
#include "Controllers/Timeline/timeline_playback_service.h"

#include "Controllers/Helpers/logs.h"
#include "Controllers/Helpers/show_data_helpers.h"
#include "Controllers/Network/engine_isolate_controller.h"
#include "Models/Data/color_to_dmx.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kl {
namespace {

const QString kLogger = QStringLiteral("Timeline");
// The step in which the fade arithmetic and the end checks of the timers count. The timers are
// started with kRepeat, so both must stand for the same span, or tickNumber would count steps that
// the timers do not make.
constexpr int kRepeatMs = 25;

QString typeOf(const TimelineFrameData& f) {
    return f.effect ? f.effect->type : QString();
}
// The empty list is static so that a frame without an effect can still hand out a reference that
// stays valid after the return.
const ChannelUpdates& updatesOf(const TimelineFrameData& f) {
    static const ChannelUpdates none;
    return f.effect ? f.effect->channelUpdates : none;
}

// A fixture without an active profile, or with a profile that leaves the mode empty, is treated as
// rgb, so the colour conversion still has a mode to work with.
QString colourModeOf(const Fixture& fixture) {
    if (fixture.activeProfile && !fixture.activeProfile->colorChannelMode.isEmpty())
        return fixture.activeProfile->colorChannelMode;
    return QStringLiteral("rgb");
}

std::vector<int> addressesOf(const Fixture& fixture, const QString& name, bool pixelGroups) {
    return fixture.getDMXAddressesOfChannelWithName(name, pixelGroups);
}

// The first match wins when a name occurs twice. The pointer leads into the frame's own update
// list, so it holds only as long as that list is left unchanged. Null means the frame does not set
// the channel, which callers turn into their own default, such as full saturation.
const ChannelValueUpdateData* firstNamed(const TimelineFrameData& f, const QString& name) {
    // Compared in place: a long show's preparation asks this twice for every scene.
    for (const auto& u : updatesOf(f))
        if (QStringView(u.channelName).trimmed().compare(name, Qt::CaseInsensitive) == 0) return &u;
    return nullptr;
}

// The neighbour's update of that name ("dimmer" also finds "intensity"), else the blank one;
// no neighbour at all gives none.
std::optional<ChannelValueUpdateData> findChannelFromFrame(const FramePtr& frame,
                                                           const QString& name) {
    // Kept apart from a frame that lacks the channel: without a neighbour the caller fades from or
    // to 0, while a neighbour without the channel supplies the values of the blank update.
    if (!frame) return std::nullopt;
    for (const auto& u : updatesOf(*frame)) {
        // The wanted name is compared as it stands, so callers have to pass it in lower case.
        const QString n = u.channelName.trimmed().toLower();
        if (n == name || (name == QLatin1String("dimmer") && n == QLatin1String("intensity")))
            return u;
    }
    return ChannelValueUpdateData::blank();
}

// The 25 ms tick a periodic timer started at `start` has reached; periods the event loop
// missed are counted too.
int tickNumber(Monotonic start, int last) {
    // Worked out from the clock, not by counting calls, so a late tick catches up: 130 ms after
    // the start, with 3 as the last tick, the result is 130 / 25 = 5. The maximum keeps the count
    // moving when a tick fires a shade early: at 124 ms after tick 4 the division gives 4 again,
    // and 5 is returned.
    const auto elapsed = clock().monotonic() - start;
    const int n = int(elapsed / Millis(kRepeatMs));
    return std::max(n, last + 1);
}

// Colour channels of a neighbour frame as pairs of channel name and value. The lookups of hue and
// brightness may be dereferenced unchecked, because findChannelFromFrame gives an update, if need
// be the blank one, whenever the frame exists. Percentages become factors: a saturation of 80 is
// passed on as 0.8.
std::vector<std::pair<QString, int>> coloursOf(const FramePtr& frame, const QString& mode) {
    if (!frame) return {};
    const auto hue = findChannelFromFrame(frame, QStringLiteral("color"));
    const auto light = findChannelFromFrame(frame, QStringLiteral("brightness"));
    const auto* sat = firstNamed(*frame, QStringLiteral("saturation"));
    return convertHueToDMXValues(mode, hue->value, sat ? sat->value / 100.0 : 1.0,
                                 light->value / 100.0);
}

// Enters one named channel at the addresses the fixture has for it. With no previous frame and a
// next one that sets the channel to 200, the entry runs from 0 to 200. An entry already at the
// address is replaced, unlike in buildFadeColorChannels.
void buildFadeBasicChannel(std::map<int, ChannelFadeMap>& map, const FramePtr& prev,
                           const FramePtr& next, const Fixture& fixture, const QString& name) {
    const auto from = findChannelFromFrame(prev, name);
    const auto to = findChannelFromFrame(next, name);
    for (int a : addressesOf(fixture, name, false))
        map[a] = ChannelFadeMap{a, from ? from->value : 0, to ? to->value : 0, name};
}

void buildFadeColorChannels(std::map<int, ChannelFadeMap>& map, const FramePtr& prev,
                            const FramePtr& next, const Fixture& fixture) {
    const QString mode = colourModeOf(fixture);
    const auto start = coloursOf(prev, mode);
    const auto end = coloursOf(next, mode);
    // A colour channel that only one side has counts as 0 on the other, so it fades in or out and
    // does not jump.
    auto valueIn = [](const std::vector<std::pair<QString, int>>& list, const QString& n) {
        for (const auto& [name, v] : list)
            if (name == n) return v;
        return 0;
    };
    // The union of both sides' channel names. With red 255 at the start and red 0 plus white 128
    // at the end, the names are red and white, and white gets a fade from 0 to 128.
    std::vector<QString> names;
    for (const auto& [n, v] : start)
        names.push_back(n);
    for (const auto& [n, v] : end)
        if (std::find(names.begin(), names.end(), n) == names.end()) names.push_back(n);
    for (const QString& n : names)
        for (int a : addressesOf(fixture, n, true)) {
            // An address that already has a fade keeps it: when a fade lists a channel by name
            // before its colour, the named fade stays in place.
            if (a < 0 || map.count(a)) continue;
            map[a] = ChannelFadeMap{a, valueIn(start, n), valueIn(end, n), n};
        }
}

// Collects the channel names that either neighbour sets and builds a fade for them. Colour goes
// first, and the plain channels after it may replace its entries where they share an address.
void buildFadeAllChannels(std::map<int, ChannelFadeMap>& map, const FramePtr& prev,
                          const FramePtr& next, const Fixture& fixture) {
    std::vector<QString> names;
    for (const FramePtr& f : {prev, next})
        if (f)
            for (const auto& u : updatesOf(*f)) {
                const QString n = u.channelName.trimmed().toLower();
                if (std::find(names.begin(), names.end(), n) == names.end()) names.push_back(n);
            }
    if (std::find(names.begin(), names.end(), QStringLiteral("color")) != names.end()) {
        buildFadeColorChannels(map, prev, next, fixture);
        // Brightness and saturation have gone into the converted colour values, so they must not
        // be faded a second time as channels of their own. Without a colour in either neighbour
        // they stay in the list and are looked up like other channel names.
        std::erase_if(names, [](const QString& n) {
            return n == QLatin1String("color") || n == QLatin1String("brightness") ||
                   n == QLatin1String("saturation");
        });
    }
    for (const QString& n : names)
        buildFadeBasicChannel(map, prev, next, fixture, n);
}

} // namespace

// Value of a fade at a given tick, counted from 0, so that tick 9 stands for 250 ms. From 0 to 255
// over 1000 ms this gives 255 x 250 / 1000 = 63.75, cut to 63. From the last step on the elapsed
// time is held at the duration, so late ticks return the end value. A duration of zero or less
// gives the end value at once, which also keeps the division away from zero.
int fadeValueAt(int from, int to, int tick, int duration) {
    if (duration <= 0) return std::clamp(to, 0, 255);
    // In whole numbers: a real fraction such as 0.575 is a shade below itself, and 200 x 0.575
    // would cut to 114 where 115 is due. The whole value is cut toward zero, as the division
    // of the single numerator does.
    const std::int64_t elapsed =
        std::min<std::int64_t>(kRepeatMs * std::int64_t(tick + 1), duration);
    // The sum is formed in 64 bits because a value times a long duration in milliseconds can
    // outgrow an int. One numerator for both parts means there is only one cut.
    const std::int64_t v = (std::int64_t(from) * duration + elapsed * (to - from)) / duration;
    return int(std::clamp<std::int64_t>(v, 0, 255));
}

// ---- debug texts ----

QString PrebuiltChannelUpdateData::toString() const {
    QString s = QStringLiteral("fixture %1: there are %2 addresses being updated to %3 [ ")
                    .arg(fixtureId)
                    .arg(addresses.size())
                    .arg(value);
    for (int a : addresses)
        s += QString::number(a) + ' ';
    return s + QStringLiteral("])\n");
}

QString PreparedScene::toString() const {
    std::vector<int> fixtures;
    for (const auto& u : updates)
        if (fixtures.empty() || fixtures.back() != u.fixtureId) fixtures.push_back(u.fixtureId);
    QString s =
        QStringLiteral("There are %1 fixtures updated in this frame:\n").arg(fixtures.size());
    // The ids were taken from the updates themselves, so the lookup below finds a run for them and
    // may be dereferenced without a check.
    for (int id : fixtures) {
        const auto list = *staticUpdatesOf(id);
        s += QStringLiteral("%1: %2 updates. (first update: %3")
                 .arg(id)
                 .arg(std::count_if(list.begin(), list.end(),
                                    [](const auto& u) { return !u.addresses.empty(); }))
                 .arg(list.front().toString());
    }
    return s;
}

// Finds a fixture's updates as one unbroken run, which relies on the updates of a fixture standing
// next to each other, as prebuildStaticFrame lays them down. With the fixture ids 4, 4, 9 a
// request for 4 gives the first two. No value means that nothing was prepared for the fixture,
// which differs from a run whose updates have no addresses.
std::optional<std::span<const PrebuiltChannelUpdateData>>
PreparedScene::staticUpdatesOf(int id) const {
    const auto begin = std::find_if(updates.begin(), updates.end(),
                                    [id](const auto& u) { return u.fixtureId == id; });
    if (begin == updates.end()) return std::nullopt;
    const auto end =
        std::find_if(begin, updates.end(), [id](const auto& u) { return u.fixtureId != id; });
    return updates.subspan(std::size_t(begin - updates.begin()), std::size_t(end - begin));
}

// Null stands both for a scene without fades and for a fixture without a map in it; setFullFrame
// then builds the fade from the neighbours at play time. The pointer leads into the maps the row
// data owns.
const std::map<int, ChannelFadeMap>* PreparedScene::fadeMapOf(int id) const {
    if (!fades) return nullptr;
    const auto it = fades->find(id);
    return it == fades->end() ? nullptr : &it->second;
}

void PrebuiltFrames::reserve(std::size_t frames, std::size_t updates) {
    _list.reserve(frames);
    _updates.reserve(updates);
}

// Appends the frame's updates to one shared list and notes where they begin and how many there
// are. Positions are kept in place of pointers, since the list may move as it grows. A frame added
// without data is marked live, so find gives nothing for it. The entries come in row order, so
// sort has to run before the first lookup.
void PrebuiltFrames::add(int frameId, std::optional<PrebuiltFrameData> data) {
    Entry e{.frameId = frameId, .first = std::uint32_t(_updates.size()), .live = !data};
    if (data) {
        e.count = std::uint32_t(data->staticUpdates.size());
        _updates.insert(_updates.end(), data->staticUpdates.begin(), data->staticUpdates.end());
        if (data->fadeMaps) {
            e.fade = std::int32_t(_fades.size());
            _fades.push_back(std::move(data->fadeMaps));
        }
    }
    _list.push_back(e);
}

void PrebuiltFrames::sort() {
    // Stable, and the last of equal ids kept: as repeated assignments to a map would leave it.
    // (The updates of an entry dropped here stay in the list unread.)
    std::stable_sort(_list.begin(), _list.end(),
                     [](const Entry& a, const Entry& b) { return a.frameId < b.frameId; });
    // Run from the back, unique keeps the later of two equal neighbours and packs the kept entries
    // against the end. Ids 3, 1, 3 are sorted to 1, 3, 3; the kept 1 and the later 3 end up in the
    // last two places, and the erase removes what is left in front of them.
    const auto last = std::unique(_list.rbegin(), _list.rend(), [](const Entry& a, const Entry& b) {
        return a.frameId == b.frameId;
    });
    _list.erase(_list.begin(), last.base());
    _list.shrink_to_fit();
    _updates.shrink_to_fit();
}

// A binary search, which is right only after sort has put the ids in order.
const PrebuiltFrames::Entry* PrebuiltFrames::entry(int frameId) const {
    const auto it = std::lower_bound(_list.begin(), _list.end(), frameId,
                                     [](const Entry& e, int id) { return e.frameId < id; });
    return it != _list.end() && it->frameId == frameId ? &*it : nullptr;
}

// Gives a view and not a copy: the span and the fade pointer lead into this object and hold until
// its lists change or it is destroyed. An unknown id and a frame marked live both give no value,
// which sends the caller down the live path.
std::optional<PreparedScene> PrebuiltFrames::find(int frameId) const {
    const Entry* e = entry(frameId);
    if (!e || e->live) return std::nullopt;
    return PreparedScene{std::span(_updates).subspan(e->first, e->count),
                         e->fade >= 0 ? _fades[std::size_t(e->fade)].get() : nullptr};
}

QString PrebuiltRowData::toString() const {
    return QStringLiteral("There are %1 frames in this row").arg(prebuiltFrames.size());
}

// ---- the service ----

TimelinePlaybackService::TimelinePlaybackService(std::shared_ptr<EngineIsolateController> engine,
                                                 bool trackingEnabled)
    : _engine(std::move(engine)), _trackingEnabled(trackingEnabled) {}

// The timer callbacks capture this, so the playback timers are dropped and the animations disposed
// of before the members go.
TimelinePlaybackService::~TimelinePlaybackService() {
    clearTimers();
}

void TimelinePlaybackService::setWriter(Writer writer, std::function<void()> flusher,
                                        std::function<void(bool)> group) {
    _dmxWriter = std::move(writer);
    _dmxFlusher = std::move(flusher);
    _dmxGroup = std::move(group);
}

void TimelinePlaybackService::setStepTime(std::function<void(Monotonic)> stepTime) {
    _dmxStepTime = std::move(stepTime);
}

void TimelinePlaybackService::setOnState(std::function<void(TimelinePlayerData)> onState) {
    _onState = std::move(onState);
}

void TimelinePlaybackService::emitState() {
    if (_onState) _onState(_state); // a copy: the holder never shares the service's maps
}

std::optional<int> TimelinePlaybackService::overrideValue(int universe, int channel) const {
    auto u = _overrideValues.find(universe);
    if (u == _overrideValues.end()) return std::nullopt;
    auto c = u->second.find(channel);
    if (c == u->second.end()) return std::nullopt;
    return c->second;
}

// Counts the playback timers still active and the animations still running. The timer that steps
// the preparation from row to row is not included.
std::size_t TimelinePlaybackService::runningTimers() const {
    std::size_t n = 0;
    for (const auto& [k, t] : _frameTimers)
        n += t.active();
    for (const auto& [k, t] : _fadeTimers)
        n += t.active();
    for (const auto& [k, list] : _sequenceTimers)
        for (const auto& t : list)
            n += t.active();
    for (const auto& [k, t] : _repeaterTimers)
        n += t.active();
    for (const auto& [k, list] : _animations)
        for (const auto& a : list)
            n += a->isRunning();
    return n;
}

// ---- preparation ----

QFuture<void> TimelinePlaybackService::initiate(ShowPtr show, bool autoPlay) {
    // A new number marks preparations begun earlier as outdated; prebuildNext compares its own
    // number with the latest before it stores anything.
    const int run = ++_run;
    if (!show) show = ShowData::emptyShow();
    clearTimers();
    _prepareTimer.cancel();
    // The prepared updates hold pointers into the address lists, so the rows go first and the
    // lists after them. The lists have to go as well, because their keys contain the addresses of
    // the former show's fixtures.
    _prebuiltRows.clear();
    _addressLists.clear();
    _touchedChannels.clear();
    _rowChannels.clear();
    _previousRowChannels.clear();
    // The override holds are kept: the channels they hold stay held whatever the show, and
    // releasing an override later frees exactly those.
    ShowDataHelpers::sanitizeFrameOrder(*show);
    for (const auto& row : show->timelineRows)
        if (row) _currentFrames[row->id] = 0;
    update({.show = show,
            .isPlaying = autoPlay,
            .insideQueue = false,
            .currentTime = 0,
            .buffered = false});
    emitState();
    // Held by a shared pointer because it is handed from one timer callback to the next until the
    // last row is prepared.
    auto done = std::make_shared<QPromise<void>>();
    QFuture<void> result = done->future();
    done->start();
    // A copy of the row list, so the index that prebuildNext counts through keeps its meaning even
    // if the show's own list changes between two steps.
    auto rows = std::make_shared<std::vector<RowPtr>>(show->timelineRows);
    prebuildNext(rows, 0, run, autoPlay, done);
    return result;
}

// Prepares row i and queues the next one with a zero delay. initiate calls it directly, so the
// first row is ready before the future is returned, and a show without rows is finished by then.
// After the last row the state is marked as buffered, playback starts if asked for, and only then
// does the future finish.
void TimelinePlaybackService::prebuildNext(std::shared_ptr<std::vector<RowPtr>> rows, std::size_t i,
                                           int run, bool autoPlay,
                                           std::shared_ptr<QPromise<void>> done) {
    if (run != _run) {
        done->finish(); // superseded: the newer preparation owns the prepared data
        return;
    }
    if (i >= rows->size()) {
        update({.buffered = true});
        if (autoPlay) startPreview();
        emitState();
        done->finish();
        return;
    }
    if (const RowPtr& row = (*rows)[i]) _prebuiltRows[row->id] = prebuildBasicRow(*row);
    // The UI gets its turn between two rows.
    _prepareTimer = clock().singleShot(Micros(0), [this, rows, i, run, autoPlay, done] {
        prebuildNext(rows, i + 1, run, autoPlay, done);
    });
}

// Sorts a row's frames by kind. Plain looks and fades are prepared in full, animations are left to
// play time, and sequences get their items prepared under the sequence's frame id and the item's
// position.
PrebuiltRowData TimelinePlaybackService::prebuildBasicRow(TimelineRowData& row) {
    PrebuiltRowData out;
    const auto fixtures = row.fixtures();
    // The row's updates at about their size (a colour look may add a few): grown a step at a
    // time, the list would leave the blocks of its earlier sizes behind.
    std::size_t updates = 0;
    // Counts at least one update per fixture, since prebuildStaticFrame stores an empty one for a
    // fixture that has none. Ten fixtures and two frames with 3 and 0 updates reserve 30 + 10 = 40
    // places.
    for (const FramePtr& frame : row.frames)
        if (frame) updates += fixtures.size() * std::max<std::size_t>(updatesOf(*frame).size(), 1);
    out.prebuiltFrames.reserve(row.frames.size(), updates);
    for (int i = 0; i < int(row.frames.size()); ++i) {
        const FramePtr& frame = row.frames[i];
        // Skipped frames get no entry. Should one be played, the lookup finds nothing and
        // setFullFrame takes its live path.
        if (!frame || frame->isPlaceholder) continue;
        const QString type = typeOf(*frame);
        if (type == QLatin1String("sequence")) {
            out.prebuiltFrames.add(frame->id, std::nullopt);
            std::map<int, std::optional<PrebuiltFrameData>> items;
            const auto& list = frame->sequenceItemList();
            for (int j = 0; j < int(list.size()); ++j) {
                // Fades and animations inside a sequence are entered without data. For these
                // setFullFrame works at play time, where applySequenceSubFrame supplies the
                // neighbours that a fade needs.
                const QString t = list[j] ? typeOf(*list[j]) : QString();
                if (!list[j] || t == QLatin1String("fade") || t == QLatin1String("animation"))
                    items[j] = std::nullopt;
                else
                    items[j] = prebuildStaticFrame(*list[j], fixtures);
            }
            out.prebuiltSequenceItems[frame->id] = std::move(items);
        } else if (type == QLatin1String("fade")) {
            out.prebuiltFrames.add(frame->id, prebuildFadeFrame(row, i, fixtures));
        } else if (type == QLatin1String("animation")) {
            out.prebuiltFrames.add(frame->id, std::nullopt);
        } else {
            out.prebuiltFrames.add(frame->id, prebuildStaticFrame(*frame, fixtures));
        }
    }
    // Needed before the result is used, as the lookups by frame id search a sorted list.
    out.prebuiltFrames.sort();
    return out;
}

namespace {
// A long show's looks name the same few channels thousands of times: the prepared updates share
// one lower-case copy of each name in place of one of their own.
QString lowerName(const QString& name) {
    // One list per thread, so no lock is needed. It is searched from the front and holds at most
    // 64 names: the 65th different one pushes out the oldest. The updates prepared earlier keep
    // their copies, and only the sharing with later ones is lost.
    thread_local std::vector<std::pair<QString, QString>> seen;
    for (const auto& [from, lower] : seen)
        if (from == name) return lower;
    QString lower = name.toLower();
    if (seen.size() >= 64) seen.erase(seen.begin());
    seen.emplace_back(name, lower);
    return lower;
}
} // namespace

// Looks up a fixture's addresses for a channel once and lets the prepared updates point to that
// list. The pointers last until _addressLists is cleared, so prepared rows must not be used beyond
// that. The fixture's address in memory is part of the key, which ties the entries to the fixtures
// of the current show.
ChannelAddresses TimelinePlaybackService::sharedAddresses(const Fixture& fixture,
                                                          const QString& name, bool pixelGroups) {
    const auto key = std::make_tuple(&fixture, name, pixelGroups);
    auto it = _addressLists.find(key);
    if (it == _addressLists.end())
        it = _addressLists.emplace(key, addressesOf(fixture, name, pixelGroups)).first;
    // A map's values stay where they are while it grows: the pointer holds until it is cleared.
    return ChannelAddresses(&it->second);
}

// Resolves a plain look into address lists and values, fixture by fixture, which gives the
// unbroken runs that staticUpdatesOf expects. A colour is converted together with the frame's
// saturation and brightness into the fixture's own colour channels; without these two the factors
// are 1.0 and 0.5, the same as in writeLive. Other channels keep their value as it is.
PrebuiltFrameData
TimelinePlaybackService::prebuildStaticFrame(TimelineFrameData& frame,
                                             const std::vector<FixturePtr>& fixtures) {
    PrebuiltFrameData out;
    const auto* bright = firstNamed(frame, QStringLiteral("brightness"));
    const auto* sat = firstNamed(frame, QStringLiteral("saturation"));
    const auto& updates = updatesOf(frame);
    // Made at about its size (a colour look may add a few more).
    out.staticUpdates.reserve(fixtures.size() * std::max<std::size_t>(updates.size(), 1));
    for (const FixturePtr& fixture : fixtures) {
        // A fixture the row names twice is prepared once: its values are the same either time.
        if (!fixture || out.view().staticUpdatesOf(fixture->id)) continue;
        const std::size_t before = out.staticUpdates.size();
        for (const auto& u : updates) {
            const QString name = lowerName(u.channelName);
            if (name == QLatin1String("color")) {
                const auto colours = convertHueToDMXValues(colourModeOf(*fixture), u.value,
                                                           sat ? sat->value / 100.0 : 1.0,
                                                           bright ? bright->value / 100.0 : 0.5);
                for (const auto& [c, v] : colours)
                    out.staticUpdates.push_back(
                        {sharedAddresses(*fixture, c, true), fixture->id, v});
            } else if (name != QLatin1String("brightness") && name != QLatin1String("saturation")) {
                out.staticUpdates.push_back(
                    {sharedAddresses(*fixture, name, false), fixture->id, u.value});
            }
        }
        // A fixture that gained no update gets one without addresses. It marks the fixture as
        // prepared, so setFullFrame writes nothing for it and does not work the frame out again
        // through writeLive.
        if (out.staticUpdates.size() == before) out.staticUpdates.push_back({{}, fixture->id, 0});
    }
    return out;
}

// Decides what a fade runs between. A neighbouring sequence is replaced by the item next to the
// fade: its last one if it comes before, its first one if it follows. Effects set on the fade
// itself come last in the code because they win over both neighbours.
std::pair<FramePtr, FramePtr> TimelinePlaybackService::neighbourRules(FramePtr prev, FramePtr next,
                                                                      TimelineFrameData& fade) {
    // A sequence without items has nothing to fade from or to: no neighbour.
    if (prev && typeOf(*prev) == QLatin1String("sequence")) {
        const auto& items = prev->sequenceItemList();
        prev = items.empty() ? nullptr : items.back();
    }
    if (next && typeOf(*next) == QLatin1String("sequence")) {
        const auto& items = next->sequenceItemList();
        next = items.empty() ? nullptr : items.front();
    }
    if (fade.effect && fade.effect->fadeFrom) prev = fade.effect->fadeFrom->createFrameFromEffect();
    if (fade.effect && fade.effect->fadeTo) next = fade.effect->fadeTo->createFrameFromEffect();
    return {prev, next};
}

// Builds the fade entries of one fixture, keyed by address. The names listed in the fade select
// what is faded: "all" takes the channels of both neighbours, "color" the converted colour
// channels, and another name just that channel. The updates are handled in list order, which
// matters where two of them reach the same address.
std::map<int, ChannelFadeMap> TimelinePlaybackService::fadeMapFor(TimelineFrameData& fade,
                                                                  const FramePtr& prev,
                                                                  const FramePtr& next,
                                                                  const Fixture& fixture) {
    std::map<int, ChannelFadeMap> map;
    for (const auto& u : updatesOf(fade)) {
        const QString name = u.channelName.toLower();
        if (name == QLatin1String("all"))
            buildFadeAllChannels(map, prev, next, fixture);
        else if (name == QLatin1String("color"))
            buildFadeColorChannels(map, prev, next, fixture);
        else
            buildFadeBasicChannel(map, prev, next, fixture, name);
    }
    return map;
}

// Leaves the static updates empty on purpose: setFullFrame asks for them first and reaches the
// fade maps only if a fixture has none.
PrebuiltFrameData
TimelinePlaybackService::prebuildFadeFrame(TimelineRowData& row, int index,
                                           const std::vector<FixturePtr>& fixtures) {
    PrebuiltFrameData out;
    TimelineFrameData& fade = *row.frames[index];
    const FramePtr prev = index > 0 ? row.frames[index - 1] : nullptr;
    const FramePtr next = index + 1 < int(row.frames.size()) ? row.frames[index + 1] : nullptr;
    const auto [from, to] = neighbourRules(prev, next, fade);
    auto maps = std::make_unique<PrebuiltFadeMaps>();
    for (const FixturePtr& fixture : fixtures) {
        if (!fixture) continue;
        auto map = fadeMapFor(fade, from, to, *fixture);
        // An empty map is not stored. fadeMapOf then returns null for the fixture, and
        // setFullFrame takes the live path for it.
        if (!map.empty()) (*maps)[fixture->id] = std::move(map);
    }
    if (!maps->empty()) out.fadeMaps = std::move(maps);
    return out;
}

// ---- transport ----

void TimelinePlaybackService::startPreview() {
    StepGroup step(*this);
    if (!_state.show) return;
    for (const auto& row : _state.show->timelineRows) {
        if (!row || row->frames.empty()) continue;
        if (_currentFrames[row->id] >= int(row->frames.size())) continue;
        setTimedFrame(row);
    }
}

// Frees the channels used before that nothing has written since. Channels under an override go
// back to the held value, the others to 0. It has to run after the new frames are out, as it
// compares against what they touched.
void TimelinePlaybackService::resetUntouched(const std::set<Channel>& before) {
    for (const Channel& c : before)
        if (!_touchedChannels.count(c))
            writeDmx(c.first, c.second, overrideValue(c.first, c.second).value_or(0));
}

void TimelinePlaybackService::play() {
    StepGroup step(*this);
    const bool fromStart = !_state.show || _state.show->totalTime * _state.playbackRate <= 0;
    std::set<Channel> before;
    // The former channels are set aside before the record is cleared. They are reset only once the
    // first frames are out, so a channel that the new frames write straight away does not drop to
    // 0 in between.
    if (fromStart) {
        before = _touchedChannels;
        for (auto& [row, index] : _currentFrames)
            index = 0;
        _touchedChannels.clear();
        _rowChannels.clear();
        _previousRowChannels.clear();
    }
    update({.isPlaying = true});
    clearTimers();
    startPreview();
    if (fromStart) resetUntouched(before);
    emitState();
}

// Goes back to the first frame and ends the timers, but writes no zeros itself and keeps the
// record of touched channels, which a later restart uses to free them.
void TimelinePlaybackService::stop() {
    for (auto& [row, index] : _currentFrames)
        index = 0;
    clearTimers();
    update({.currentFrames = _currentFrames, .isPlaying = false, .currentTime = 0});
    emitState();
}

void TimelinePlaybackService::restart() {
    StepGroup step(*this);
    const std::set<Channel> before = _touchedChannels;
    for (auto& [row, index] : _currentFrames)
        index = 0;
    // The timers go before the channel records are cleared, so that nothing from the former run
    // can add to the new ones.
    clearTimers();
    _touchedChannels.clear();
    _rowChannels.clear();
    _previousRowChannels.clear();
    update({.isPlaying = true});
    startPreview();
    resetUntouched(before);
    update({.currentTime = 0});
    emitState();
}

void TimelinePlaybackService::setRepeat(int repeat) {
    update({.repeat = repeat});
    emitState();
}

// Ends what drives the output during playback. Animations are disposed of one by one before their
// list is dropped. The preparation timer is left alone, and initiate cancels it separately.
void TimelinePlaybackService::clearTimers() {
    _frameTimers.clear();
    _fadeTimers.clear();
    for (auto& [row, list] : _animations)
        for (auto& a : list)
            a->dispose();
    _animations.clear();
    _sequenceTimers.clear();
    _repeaterTimers.clear();
}

// ---- frames ----

void TimelinePlaybackService::setTimedFrame(const RowPtr& row) {
    const int index = _currentFrames[row->id];
    const FramePtr frame = row->frames[index];
    if (!frame) return;
    // While this is set, setDMX notes its channels as driven by the row. It is cleared before
    // control returns to the event loop, so later timer ticks do not count for whichever row was
    // written last.
    _writingRowId = row->id;
    if (typeOf(*frame) == QLatin1String("sequence")) {
        _sequenceTimers[row->id].clear();
        setTimedSequenceFrame(frame, row, index);
    } else {
        setFullFrame(*frame, row);
    }
    _writingRowId.reset();
    _frameTimers[row->id] =
        clock().singleShot(Millis(std::max(0, frame->duration)), [this, row] { frameEnded(row); });
}

void TimelinePlaybackService::rotateRowChannels(int rowId) {
    _previousRowChannels[rowId] = std::move(_rowChannels[rowId]);
    // Assigned afresh because a set that was moved from is left in an unspecified state, and the
    // new frame must begin with an empty one.
    _rowChannels[rowId] = {};
}

// Frees what the row's former frame drove and the present one does not. If the former frame used
// channels 5 and 6 and the new one uses 6, channel 5 goes to its override value or to 0 and
// channel 6 is left alone.
void TimelinePlaybackService::resetDroppedChannels(int rowId) {
    const auto& now = _rowChannels[rowId];
    for (const Channel& c : _previousRowChannels[rowId])
        if (!now.count(c))
            writeDmx(c.first, c.second, overrideValue(c.first, c.second).value_or(0));
}

// Moves the row on when its frame time is up. With tracking, channels the new frame does not
// mention keep their value. Without it the row's channel set is rotated before the new frame is
// written and compared afterwards; the comparison depends on that order.
void TimelinePlaybackService::frameEnded(const RowPtr& row) {
    StepGroup step(*this);
    if (!_state.isPlaying) return;
    // The items of a sequence belong to its frame: none starts once the frame is over.
    _sequenceTimers.erase(row->id);
    // Counting up to one past the last frame is what marks a row as finished, and startPreview
    // checks for it.
    const int index = ++_currentFrames[row->id];
    if (index >= int(row->frames.size())) return; // finished: the last values stay
    if (!_trackingEnabled) rotateRowChannels(row->id);
    setTimedFrame(row);
    if (!_trackingEnabled) resetDroppedChannels(row->id);
}

// Puts one frame or one sequence item out for the row's fixtures. Prepared data is looked up
// first, by frame id or by the parent sequence's id and the item's position. For a fixture without
// prepared updates the frame type decides between fade, animation and a live write. The static
// values are collected over the fixtures and handed to a single repeater at the end.
void TimelinePlaybackService::setFullFrame(TimelineFrameData& frame, const RowPtr& row,
                                           std::optional<int> sequenceParentFrameId,
                                           std::optional<int> sequenceSubIndex,
                                           FramePtr suppliedPrevious, FramePtr suppliedNext) {
    const int d = frame.duration;
    std::optional<PreparedScene> prepared;
    if (auto r = _prebuiltRows.find(row->id); r != _prebuiltRows.end()) {
        if (!sequenceParentFrameId) {
            prepared = r->second.prebuiltFrames.find(frame.id);
        } else if (auto s = r->second.prebuiltSequenceItems.find(*sequenceParentFrameId);
                   s != r->second.prebuiltSequenceItems.end() && sequenceSubIndex) {
            auto f = s->second.find(*sequenceSubIndex);
            if (f != s->second.end() && f->second) prepared = f->second->view();
        }
    }
    const QString type = typeOf(frame);
    std::vector<RepeatWrite> repeated;
    for (const FixturePtr& fixture : row->fixtures()) {
        if (!fixture) continue;
        const auto updates = prepared ? prepared->staticUpdatesOf(fixture->id) : std::nullopt;
        if (updates) {
            for (const auto& u : *updates)
                for (int a : u.addresses)
                    repeated.push_back({fixture, a, u.value});
        } else if (type == QLatin1String("fade")) {
            if (const auto* map = prepared ? prepared->fadeMapOf(fixture->id) : nullptr) {
                startFadeTimer(*map, fixture, d, row->id);
            } else {
                // Built live: the neighbours are the row's, or the ones a sequence supplies.
                const int index = _currentFrames[row->id];
                // Neighbours passed in by applySequenceSubFrame come first, because inside a
                // sequence the fade runs between items. The row's frames around the current index
                // fill in where none was given.
                FramePtr prev = suppliedPrevious;
                FramePtr next = suppliedNext;
                if (!prev && index > 0 && index - 1 < int(row->frames.size()))
                    prev = row->frames[index - 1];
                if (!next && index + 1 < int(row->frames.size())) next = row->frames[index + 1];
                const auto [from, to] = neighbourRules(prev, next, frame);
                startFadeTimer(fadeMapFor(frame, from, to, *fixture), fixture, d, row->id);
            }
        } else if (type == QLatin1String("animation")) {
            setFullFrameAnimation(row, fixture, frame);
        } else {
            writeLive(frame, fixture, repeated);
        }
    }
    startRepeater(std::move(repeated), d);
}

// Works a look out from the frame itself when no prepared updates exist for the fixture. Colour
// values are written here once; the other channels join the caller's list, which startRepeater
// writes and then repeats for the length of the frame.
void TimelinePlaybackService::writeLive(TimelineFrameData& frame, const FixturePtr& fixture,
                                        std::vector<RepeatWrite>& repeated) {
    const auto* bright = firstNamed(frame, QStringLiteral("brightness"));
    const auto* sat = firstNamed(frame, QStringLiteral("saturation"));
    for (const auto& u : updatesOf(frame)) {
        const QString name = u.channelName.toLower();
        if (name == QLatin1String("color")) {
            const QString mode = colourModeOf(*fixture);
            const auto colours =
                convertHueToDMXValues(mode, u.value, sat ? sat->value / 100.0 : 1.0,
                                      bright ? bright->value / 100.0 : 0.5);
            if (colours.empty())
                Logs::warn.print(QStringLiteral("[Timeline] No color output: fixture=%1 "
                                                "colorMode=\"%2\"")
                                     .arg(fixture->id)
                                     .arg(fixture->activeProfile
                                              ? fixture->activeProfile->colorChannelMode
                                              : QString()));
            for (const auto& [c, v] : colours)
                for (int a : addressesOf(*fixture, c, true))
                    if (a >= 0) setDMX(*fixture, a, v);
        } else if (name != QLatin1String("brightness") && name != QLatin1String("saturation")) {
            for (int a : addressesOf(*fixture, name, false))
                if (a >= 0) repeated.push_back({fixture, a, u.value});
        }
    }
}

// Writes the values at once and then again on every tick until the frame's length is used up. The
// first write happens while the row is still marked as writing, so the channels are noted for it;
// the repeats come after the mark is cleared.
void TimelinePlaybackService::startRepeater(std::vector<RepeatWrite> writes, int duration) {
    StepGroup step(*this);
    if (writes.empty()) return;
    for (const auto& w : writes)
        setDMX(*w.fixture, w.address, w.value);
    // One timer for every value of the frame (they share its length), not one per address.
    const std::uint64_t id = _nextRepeater++;
    const Monotonic start = clock().monotonic();
    auto last = std::make_shared<int>(0);
    _repeaterTimers[id] =
        clock().periodic(kRepeat, [this, id, start, last, duration, writes = std::move(writes)] {
            StepGroup step(*this);
            const int n = *last = tickNumber(start, *last);
            // A tick covers the step that follows it. At 1000 ms the last one is tick 39, since 25
            // x 40 = 1000, and it is due at 975 ms, before the frame timer brings in the next
            // frame.
            const bool done = kRepeatMs * (n + 1) >= duration;
            for (const auto& w : writes)
                setDMX(*w.fixture, w.address, w.value);
            // Last in the callback, since the timer's entry may take the lambda and its captured
            // values with it.
            if (done) _repeaterTimers.erase(id);
        });
}

// Takes the map by value, so a running fade does not depend on the prepared rows. There is one
// timer per row and fixture, and a new fade replaces the one before it. Nothing is written until
// the first tick; with a duration of zero or less that tick writes the end values and is the last.
void TimelinePlaybackService::startFadeTimer(std::map<int, ChannelFadeMap> map,
                                             const FixturePtr& fixture, int duration, int rowId) {
    // Noted for the row up front, because the fade's writes come from ticks at which no row is
    // marked. Otherwise resetDroppedChannels would take these channels for unused and reset them.
    if (_writingRowId && fixture->universe)
        for (const auto& [a, f] : map)
            _rowChannels[*_writingRowId].insert({*fixture->universe, a});
    const auto key = std::make_pair(rowId, fixture->id);
    _fadeTimers.erase(key);
    const Monotonic start = clock().monotonic();
    auto last = std::make_shared<int>(0);
    _fadeTimers[key] = clock().periodic(
        kRepeat, [this, key, start, last, duration, fixture, map = std::move(map)] {
            StepGroup step(*this);
            const int n = *last = tickNumber(start, *last);
            // The same step that fadeValueAt computes: at tick 39 of a 1000 ms fade the elapsed
            // time equals the duration, so the tick that ends the timer is the one that writes the
            // end value.
            const bool done = duration <= 0 || kRepeatMs * std::int64_t(n + 1) >= duration;
            // The step's own group only: writes of an enclosing step keep their time.
            if (_dmxStepTime && _dmxGroup && _groupDepth == 1)
                _dmxStepTime(start + Millis(kRepeatMs * std::int64_t(n + 1)));
            for (const auto& [a, f] : map)
                setDMX(*fixture, f.address, fadeValueAt(f.fromValue, f.toValue, n, duration));
            if (done) _fadeTimers.erase(key); // the end value is written; this timer goes
        });
}

// Starts one animation per channel update, each writing to the fixture's addresses for that
// channel, and a timer that ends them when the frame's length is used up. That timer sits in the
// same table and under the same key as a fade, so a fade and an animation replace each other on a
// fixture within a row.
void TimelinePlaybackService::setFullFrameAnimation(const RowPtr& row, const FixturePtr& fixture,
                                                    TimelineFrameData& frame) {
    const int d = frame.duration;
    struct Animated {
        std::vector<int> addresses;
        int minValue;
    };
    auto animated = std::make_shared<std::vector<Animated>>();
    for (const auto& u : updatesOf(frame)) {
        std::vector<int> addresses;
        for (int a : addressesOf(*fixture, u.channelName, false))
            if (a >= 0) addresses.push_back(a);
        // As with fades, the channels are noted here because the animation's later writes happen
        // while no row is marked.
        if (_writingRowId && fixture->universe)
            for (int a : addresses)
                _rowChannels[*_writingRowId].insert({*fixture->universe, a});
        if (!u.animation || u.animation->loopTime <= 0) {
            // Without a positive loop time nothing repeats: the start value, once.
            const int v = u.animation ? u.animation->startValue : u.value;
            for (int a : addresses)
                setDMX(*fixture, a, v);
            continue;
        }
        const AnimationChannelFunction& f = *u.animation;
        auto anim =
            std::make_unique<EZAnimation>(Millis(f.loopTime), f.curve.value_or(KLCurves::linear()));
        anim->startDelay = Micros(0);
        anim->loop = true;
        anim->inverse = false;
        anim->min = f.minValue;
        anim->max = f.maxValue;
        anim->startValue = f.startValue;
        // Rounded up so that the loops cover the frame: 2500 ms with a loop of 1000 ms needs 3
        // runs. At least one run is asked for, even if the frame has no length.
        anim->repeatCount = std::max(1, int(std::ceil(double(d) / f.loopTime)));
        anim->mirror = f.mirrorCurve;
        anim->halfDuration = f.mirrorCurve;
        anim->startAnimation([this, fixture, addresses](int v) {
            StepGroup step(*this);
            for (int a : addresses)
                setDMX(*fixture, a, v);
        });
        _animations[row->id].push_back(std::move(anim));
        animated->push_back({addresses, f.minValue});
    }
    const auto key = std::make_pair(row->id, fixture->id);
    // A timer left from the fixture's former frame is dropped even if this frame animates nothing,
    // so that an old fade cannot write over the fixed values just set.
    _fadeTimers.erase(key);
    if (animated->empty()) return;
    const Monotonic start = clock().monotonic();
    auto last = std::make_shared<int>(0);
    const int rowId = row->id;
    _fadeTimers[key] =
        clock().periodic(kRepeat, [this, key, start, last, d, fixture, animated, rowId] {
            StepGroup step(*this);
            const int n = *last = tickNumber(start, *last);
            // Until the last step the ticks do nothing; the values come from the animations
            // themselves. At the end the channels are set to their minimum.
            if (kRepeatMs * (n + 1) < d) return;
            for (const auto& a : *animated)
                for (int address : a.addresses)
                    setDMX(*fixture, address, a.minValue);
            // The list belongs to the whole row, so the first fixture whose timer gets here stops
            // the animations of the others too. Their timers then find no entry and just write
            // their minimum values.
            if (auto it = _animations.find(rowId); it != _animations.end()) {
                for (auto& anim : it->second)
                    anim->dispose();
                _animations.erase(it);
            }
            _fadeTimers.erase(key);
        });
}

// Puts the first item out at once and sets a one-shot timer for each later one, at the sum of the
// durations before it. Items of 500, 300 and 200 ms start at 0, 500 and 800 ms. A null item adds
// no time and writes nothing.
void TimelinePlaybackService::setTimedSequenceFrame(const FramePtr& frame, const RowPtr& row,
                                                    int rowIndex) {
    const auto& items = frame->sequenceItemList();
    if (items.empty()) return;
    applySequenceSubFrame(frame, row, 0, rowIndex);
    int offset = items[0] ? items[0]->duration : 0;
    for (int i = 1; i < int(items.size()); ++i) {
        _sequenceTimers[row->id].push_back(
            clock().singleShot(Millis(std::max(0, offset)), [this, frame, row, i, rowIndex] {
                if (!_state.isPlaying) return;
                StepGroup step(*this);
                // Passing from item to item follows the same rule as passing from frame to frame:
                // without tracking, channels that the new item no longer drives are freed after it
                // is written.
                if (!_trackingEnabled) rotateRowChannels(row->id);
                _writingRowId = row->id;
                applySequenceSubFrame(frame, row, i, rowIndex);
                _writingRowId.reset();
                if (!_trackingEnabled) resetDroppedChannels(row->id);
            }));
        offset += items[i] ? items[i]->duration : 0;
    }
}

// The outer items look beyond the sequence: the first takes the row's frame before it as its
// neighbour, the last the frame after it. That lets a fade at either end join up with the rest of
// the row.
void TimelinePlaybackService::applySequenceSubFrame(const FramePtr& frame, const RowPtr& row,
                                                    int item, int rowIndex) {
    const auto& items = frame->sequenceItemList();
    if (item >= int(items.size()) || !items[item]) return;
    const int rows = int(row->frames.size());
    const FramePtr prev =
        item == 0 ? (rowIndex > 0 ? row->frames[rowIndex - 1] : nullptr) : items[item - 1];
    const FramePtr next = item + 1 == int(items.size())
                              ? (rowIndex + 1 < rows ? row->frames[rowIndex + 1] : nullptr)
                              : items[item + 1];
    setFullFrame(*items[item], row, frame->id, item, prev, next);
}

// ---- writes ----

void TimelinePlaybackService::setDMX(const Fixture& fixture, int address, int value) {
    if (!fixture.universe) {
        Logs::warn.print(QStringLiteral("_setDMX with null universe for mac=") +
                             fixture.deviceMac.toString() +
                             QStringLiteral(" — skipping (no legacy buffer)"),
                         {.name = kLogger});
        return;
    }
    const int u = *fixture.universe;
    // An override wins over every frame.
    writeDmx(u, address, overrideValue(u, address).value_or(value));
    _touchedChannels.insert({u, address});
    if (_writingRowId) _rowChannels[*_writingRowId].insert({u, address});
}

// Clamps to the DMX range of 0 to 255, so callers may pass raw values. A writer that has been set
// takes the place of the engine, and with neither the value is dropped. Overrides are not checked
// here: resolveOverride and the resets come with the value already decided.
void TimelinePlaybackService::writeDmx(int universe, int channel, int value) {
    value = std::clamp(value, 0, 255);
    if (_dmxWriter)
        _dmxWriter(universe, channel, value);
    else if (_engine)
        _engine->setValue(universe, channel, value);
}

void TimelinePlaybackService::sendDMX() {
    if (_dmxFlusher)
        _dmxFlusher();
    else if (_engine)
        _engine->flush();
}

// ---- overrides ----

std::vector<std::pair<TimelinePlaybackService::Channel, int>>
TimelinePlaybackService::overrideTargets(const ShowOverrideEffect& o, const ShowData& show) const {
    std::map<Channel, int> found;
    if (!o.effect) return {};
    for (const auto& row : show.timelineRows) {
        if (!row) continue;
        const bool reached =
            o.allFixtures ||
            (row->fixtureGroup && o.fixtureGroupId && row->fixtureGroup->id == *o.fixtureGroupId) ||
            (row->fixture && o.fixtureId && row->fixture->id == *o.fixtureId);
        if (!reached) continue;
        for (const FixturePtr& fixture : row->fixtures()) {
            if (!fixture || !fixture->universe) continue;
            for (const auto& u : o.effect->channelUpdates)
                for (int a : addressesOf(*fixture, u.channelName, false))
                    if (a >= 0) found[{*fixture->universe, a}] = u.value;
        }
    }
    return {found.begin(), found.end()};
}

// Decides a channel anew from the holds now in the cache, so callers change the cache first. Among
// several holds the one applied last wins. A level of 128 / 255 on a base value of 200 gives
// 100.39, cut to 100. The result is stored, so that setDMX finds it for later frames, and is also
// written at once.
void TimelinePlaybackService::resolveOverride(const Channel& c) {
    const Hold* best = nullptr;
    int base = 0;
    for (const auto& [id, hold] : _overrideCache)
        for (const auto& [channel, b] : hold.channels)
            if (channel == c && (!best || hold.order > best->order)) {
                best = &hold;
                base = b;
            }
    if (best) {
        const int v = std::clamp(int(best->level * base), 0, 255);
        _overrideValues[c.first][c.second] = v;
        writeDmx(c.first, c.second, v);
        return;
    }
    if (auto u = _overrideValues.find(c.first); u != _overrideValues.end()) {
        u->second.erase(c.second);
        if (u->second.empty()) _overrideValues.erase(u);
    }
    // Freed: 0 until a frame that still drives the channel writes it again.
    writeDmx(c.first, c.second, 0);
}

// Works out the channels once and keeps them with the hold, so a later release frees these very
// channels even if the show has changed. A hold already stored under this id would be replaced
// without its channels being freed, which is why setOverrides calls releaseOverride first.
void TimelinePlaybackService::applyOverride(int id, const ShowOverrideEffect& o) {
    Hold hold;
    hold.level = o.value / 255.0;
    hold.order = ++_overrideOrder;
    hold.channels =
        _state.show ? overrideTargets(o, *_state.show) : std::vector<std::pair<Channel, int>>{};
    const auto channels = hold.channels;
    // Stored before the channels are resolved, as resolveOverride sees only what is in the cache.
    // The channel list was copied beforehand because the hold is moved away here.
    _overrideCache[id] = std::move(hold);
    for (const auto& [c, base] : channels)
        resolveOverride(c);
}

// Changes the level and keeps the hold's order, so moving the level of an older override does not
// lift it above a newer one on a shared channel.
void TimelinePlaybackService::updateOverrideLevel(int id, const ShowOverrideEffect& o) {
    auto it = _overrideCache.find(id);
    if (it == _overrideCache.end()) return;
    it->second.level = o.value / 255.0;
    for (const auto& [c, base] : it->second.channels)
        resolveOverride(c);
}

// The hold leaves the cache before its channels are resolved, otherwise it would win them again.
// They pass to the next newest hold, or to 0 if there is none. An unknown id is ignored, so the
// call is harmless for an override that was not applied before.
void TimelinePlaybackService::releaseOverride(int id) {
    auto it = _overrideCache.find(id);
    if (it == _overrideCache.end()) return;
    const auto channels = std::move(it->second.channels);
    _overrideCache.erase(it);
    for (const auto& [c, base] : channels)
        resolveOverride(c);
}

// For an override that has no hold in the cache: its channels are found through the current show
// instead, then given to a remaining hold or set to 0. Noting them as touched includes them in the
// next reset.
void TimelinePlaybackService::clearDeadOverride(const ShowOverrideEffect& o) {
    if (!_state.show) return;
    for (const auto& [c, base] : overrideTargets(o, *_state.show)) {
        resolveOverride(c);
        _touchedChannels.insert(c);
    }
}

// Compares the new overrides with the ones in the state and acts on the differences. Removed ones
// are released first, so that the new ones have the last word on shared channels. A null entry in
// the new set counts as removed.
void TimelinePlaybackService::setOverrides(const ShowOverrides& overrides) {
    StepGroup step(*this);
    const ShowOverrides old = _state.overrides.value_or(ShowOverrides{});
    bool changed = false;
    bool publish = false;
    for (const auto& [id, o] : old) {
        if (overrides.count(id) && overrides.at(id)) continue;
        if (_overrideCache.count(id))
            releaseOverride(id);
        else if (o)
            clearDeadOverride(*o);
        changed = publish = true;
    }
    for (const auto& [id, o] : overrides) {
        if (!o) continue;
        auto previous = old.find(id);
        const bool had = previous != old.end() && previous->second;
        if (had && *previous->second == *o) continue;
        // With the same target only the level differs, so the stored channels are kept. This path
        // sends DMX but does not publish the state, unlike an override that is added, removed or
        // aimed elsewhere.
        if (had && _overrideCache.count(id) && previous->second->sameTarget(*o)) {
            updateOverrideLevel(id, *o);
        } else {
            // A new selection: the channels only the old one reached are freed first.
            releaseOverride(id);
            applyOverride(id, *o);
            publish = true;
        }
        changed = true;
    }
    if (changed) sendDMX();
    update({.overrides = overrides});
    if (publish) emitState();
}

} // namespace kl
