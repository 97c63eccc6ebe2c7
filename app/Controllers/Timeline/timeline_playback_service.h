#pragma once
// The live timeline player (the preview): plays the show open in the timeline editor without
// baking it. Every row runs on its own timers: a one-shot timer ends the row's current frame
// (scene) and starts the next; static values are written again every 25 ms for the frame's
// length, fades step every 25 ms, animated channels run as EZAnimations, and a sequence
// frame starts its items on timers of their own. `initiate` prepares the show first (the DMX
// addresses and values of static frames and the two ends of fades), so a frame start only
// walks address lists.
//
//   auto svc = std::make_shared<kl::TimelinePlaybackService>(engine, /*tracking=*/true);
//   svc->setWriter([&](int u, int ch, int v) { ... }, [&] { flush(); });
//   svc->initiate(show, /*autoPlay=*/true);     // prepared on later turns of the event loop
//
// Overrides (the tiles of a running show queue) hold channels at values of their own: while
// one holds a channel, every frame write to it is replaced by the override's value. Each
// override remembers the channels it holds, so releasing it frees exactly those; a channel
// two overrides share keeps the value of the one that is left.
//
// Tracking: on, a channel a row stops driving keeps its last value; off, it falls back to 0
// (or to the value an override holds) right after the next frame's writes.
//
// UI thread only. Every timer goes through the injectable clock. The player never blocks and
// flushes only when overrides change.

#include "Controllers/Helpers/clock.h"
#include "Models/Data/ez_animation.h"
#include "Models/Data/show_override_effect.h"
#include "Models/Data/timeline_player.h"

#include <QFuture>
#include <QPromise>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <tuple>
#include <utility>
#include <vector>

namespace kl {

class EngineIsolateController;

// The DMX addresses of one channel of a fixture. Every prepared scene of a row that sets the
// channel names the same ones: the player keeps one list for each fixture and channel until it
// prepares another show (dropping every prepared scene with it), and a scene's update holds
// only a pointer to it.
class ChannelAddresses {
public:
    ChannelAddresses() = default;
    explicit ChannelAddresses(const std::vector<int>* list) : _list(list) {}
    const std::vector<int>& list() const {
        static const std::vector<int> none;
        return _list ? *_list : none;
    }
    std::vector<int>::const_iterator begin() const { return list().begin(); }
    std::vector<int>::const_iterator end() const { return list().end(); }
    std::size_t size() const { return list().size(); }
    bool empty() const { return list().empty(); }

private:
    const std::vector<int>* _list = nullptr;
};

// One prepared channel value of one fixture: the addresses it goes to and the value.
struct PrebuiltChannelUpdateData {
    ChannelAddresses addresses;
    int fixtureId = 0;
    int value = 0;
    QString toString() const;
};

struct ChannelFadeMap {
    int address = 0;
    int fromValue = 0;
    int toValue = 0;
    QString channelName;
};

// The value a fade writes on its tick n (n counts from 1; the tick at 25 n ms writes the
// fraction 25 (n + 1) / duration, at most 1): from + fraction x (to - from), cut toward zero and
// kept to 0..255. A duration of 0 or less is complete at once.
int fadeValueAt(int from, int to, int tick, int duration);

using PrebuiltFadeMaps = std::map<int, std::map<int, ChannelFadeMap>>; // fixture -> address ->

// A prepared scene as the player reads it, borrowed from where it is kept. Its updates are every
// fixture's, fixture after fixture in the row's order; a fixture that sets none of its channels
// holds one entry without addresses, so it still reads as prepared (and writes nothing).
struct PreparedScene {
    std::span<const PrebuiltChannelUpdateData> updates;
    const PrebuiltFadeMaps* fades = nullptr; // only a fade has these
    // The updates of one fixture; none when it was not prepared.
    std::optional<std::span<const PrebuiltChannelUpdateData>> staticUpdatesOf(int fixtureId) const;
    // The fade of one fixture, or null.
    const std::map<int, ChannelFadeMap>* fadeMapOf(int fixtureId) const;
    QString toString() const;
};

// One prepared scene as it is built (and as a sequence's items are kept).
struct PrebuiltFrameData {
    std::vector<PrebuiltChannelUpdateData> staticUpdates;
    std::unique_ptr<const PrebuiltFadeMaps> fadeMaps;
    PreparedScene view() const { return {staticUpdates, fadeMaps.get()}; }
};

// Frame id -> prepared data (none: played live) of one row. A long show holds thousands of
// scenes a row: the row keeps one list of entries sorted by id and one list of every scene's
// updates, not a block (or a tree node) for each scene. Filled with add, then sorted once.
class PrebuiltFrames {
public:
    void reserve(std::size_t frames, std::size_t updates);
    // A frame id added twice keeps its last data.
    void add(int frameId, std::optional<PrebuiltFrameData> data);
    void sort();
    // The prepared data of a frame; none when it was not prepared or is played live.
    std::optional<PreparedScene> find(int frameId) const;
    std::size_t size() const { return _list.size(); }

private:
    struct Entry {
        int frameId = 0;
        std::uint32_t first = 0; // in _updates
        std::uint32_t count = 0;
        std::int32_t fade = -1; // in _fades, -1: none
        bool live = false;
    };
    const Entry* entry(int frameId) const;
    std::vector<Entry> _list;
    std::vector<PrebuiltChannelUpdateData> _updates;
    std::vector<std::unique_ptr<const PrebuiltFadeMaps>> _fades;
};

struct PrebuiltRowData {
    PrebuiltFrames prebuiltFrames;
    // sequence frame id -> item index -> prepared data.
    std::map<int, std::map<int, std::optional<PrebuiltFrameData>>> prebuiltSequenceItems;
    QString toString() const;
};

class TimelinePlaybackService {
public:
    static constexpr auto kRepeat = Millis(25);
    using Channel = std::pair<int, int>; // universe, channel 1..512
    using Writer = std::function<void(int universe, int channel, int value)>;

    TimelinePlaybackService(std::shared_ptr<EngineIsolateController> engine, bool trackingEnabled);
    ~TimelinePlaybackService();
    TimelinePlaybackService(const TimelinePlaybackService&) = delete;
    TimelinePlaybackService& operator=(const TimelinePlaybackService&) = delete;

    // Where the values go; without a writer they go straight to the network worker. `group`,
    // when given, is called with true before and false after the writes of one step (a frame
    // start, a fade or repeat tick, an override change), so the output sends them as one
    // change and no frame carries half of a step.
    void setWriter(Writer writer, std::function<void()> flusher,
                   std::function<void(bool begin)> group = {});
    // Called inside a fade step's group with the time the step's values are for (its tick's
    // value is the fade's 25 ms later): the output holds them until then, so steps that a
    // late turn of the UI thread made late or two at once still reach the wire 25 ms apart.
    void setStepTime(std::function<void(Monotonic due)> stepTime);
    // Every emitted state, as a copy.
    void setOnState(std::function<void(TimelinePlayerData)> onState);

    // Puts the show into the player and prepares it; finishes once it is prepared (and, with
    // autoPlay, started). A later initiate supersedes one still preparing.
    QFuture<void> initiate(ShowPtr show, bool autoPlay);
    void play();
    void stop();
    void restart();
    void setRepeat(int repeat);
    void setOverrides(const ShowOverrides& overrides);
    // Cancels every timer and animation.
    void clearTimers();

    TimelinePlayerData state() const { return _state; }
    bool trackingEnabled() const { return _trackingEnabled; }
    // For tests and diagnostics.
    const std::map<int, PrebuiltRowData>& prebuiltRows() const { return _prebuiltRows; }
    std::optional<int> overrideValue(int universe, int channel) const;
    std::size_t runningTimers() const;

private:
    struct Hold {
        std::vector<std::pair<Channel, int>> channels; // channel, base (unscaled) value
        double level = 1.0;
        std::uint64_t order = 0;
    };
    struct RepeatWrite {
        FixturePtr fixture;
        int address = 0;
        int value = 0;
    };

    // Preparation.
    void prebuildNext(std::shared_ptr<std::vector<RowPtr>> rows, std::size_t i, int run,
                      bool autoPlay, std::shared_ptr<QPromise<void>> done);
    PrebuiltRowData prebuildBasicRow(TimelineRowData& row);
    PrebuiltFrameData prebuildStaticFrame(TimelineFrameData& frame,
                                          const std::vector<FixturePtr>& fixtures);
    PrebuiltFrameData prebuildFadeFrame(TimelineRowData& row, int index,
                                        const std::vector<FixturePtr>& fixtures);
    // A neighbouring sequence stands for its last (before) or first (after) item; the fade's
    // own ends, when it has them, replace the neighbours.
    static std::pair<FramePtr, FramePtr> neighbourRules(FramePtr prev, FramePtr next,
                                                        TimelineFrameData& fade);
    std::map<int, ChannelFadeMap> fadeMapFor(TimelineFrameData& fade, const FramePtr& prev,
                                             const FramePtr& next, const Fixture& fixture);

    // Playing.
    void startPreview();
    void setTimedFrame(const RowPtr& row);
    void frameEnded(const RowPtr& row);
    void setFullFrame(TimelineFrameData& frame, const RowPtr& row,
                      std::optional<int> sequenceParentFrameId = std::nullopt,
                      std::optional<int> sequenceSubIndex = std::nullopt,
                      FramePtr suppliedPrevious = nullptr, FramePtr suppliedNext = nullptr);
    void writeLive(TimelineFrameData& frame, const FixturePtr& fixture,
                   std::vector<RepeatWrite>& repeated);
    void startRepeater(std::vector<RepeatWrite> writes, int duration);
    void startFadeTimer(std::map<int, ChannelFadeMap> map, const FixturePtr& fixture, int duration,
                        int rowId);
    void setFullFrameAnimation(const RowPtr& row, const FixturePtr& fixture,
                               TimelineFrameData& frame);
    void setTimedSequenceFrame(const FramePtr& frame, const RowPtr& row, int rowIndex);
    void applySequenceSubFrame(const FramePtr& frame, const RowPtr& row, int item, int rowIndex);
    void rotateRowChannels(int rowId);
    void resetDroppedChannels(int rowId);
    void resetUntouched(const std::set<Channel>& before);

    // Writes.
    void setDMX(const Fixture& fixture, int address, int value);
    void writeDmx(int universe, int channel, int value);
    void sendDMX();

    // Overrides.
    std::vector<std::pair<Channel, int>> overrideTargets(const ShowOverrideEffect& o,
                                                         const ShowData& show) const;
    void applyOverride(int id, const ShowOverrideEffect& o);
    void updateOverrideLevel(int id, const ShowOverrideEffect& o);
    void releaseOverride(int id);
    void clearDeadOverride(const ShowOverrideEffect& o);
    // Gives the channel the value of the latest override still holding it, or frees it (0).
    void resolveOverride(const Channel& c);

    void update(const TimelinePlayerDataChanges& c) { _state = _state.updateAndClone(c); }
    void emitState();

    std::shared_ptr<EngineIsolateController> _engine;
    Writer _dmxWriter;
    std::function<void()> _dmxFlusher;
    std::function<void(bool)> _dmxGroup;
    std::function<void(Monotonic)> _dmxStepTime;
    int _groupDepth = 0;
    // The writes of one step between group(true) and group(false), the outermost only.
    class StepGroup {
    public:
        explicit StepGroup(TimelinePlaybackService& s) : _s(s) {
            if (_s._groupDepth++ == 0 && _s._dmxGroup) _s._dmxGroup(true);
        }
        ~StepGroup() {
            if (--_s._groupDepth == 0 && _s._dmxGroup) _s._dmxGroup(false);
        }
        StepGroup(const StepGroup&) = delete;
        StepGroup& operator=(const StepGroup&) = delete;

    private:
        TimelinePlaybackService& _s;
    };
    bool _trackingEnabled;
    TimelinePlayerData _state;
    std::map<int, int> _currentFrames;
    std::map<int, Timer> _frameTimers;
    std::map<std::pair<int, int>, Timer> _fadeTimers;
    std::map<int, std::vector<std::unique_ptr<EZAnimation>>> _animations;
    std::map<int, std::vector<Timer>> _sequenceTimers;
    std::map<std::uint64_t, Timer> _repeaterTimers;
    std::uint64_t _nextRepeater = 1;
    std::map<int, PrebuiltRowData> _prebuiltRows;
    // The address lists of the show being prepared, by fixture, channel and pixel groups.
    std::map<std::tuple<const Fixture*, QString, bool>, std::vector<int>> _addressLists;
    ChannelAddresses sharedAddresses(const Fixture& fixture, const QString& name, bool pixelGroups);
    std::map<int, std::map<int, int>> _overrideValues;
    std::map<int, Hold> _overrideCache;
    std::uint64_t _overrideOrder = 0;
    std::set<Channel> _touchedChannels;
    std::map<int, std::set<Channel>> _rowChannels;
    std::map<int, std::set<Channel>> _previousRowChannels;
    std::optional<int> _writingRowId;
    std::function<void(TimelinePlayerData)> _onState;
    int _run = 0;        // counts initiates; a superseded preparation stops at its next row
    Timer _prepareTimer; // the turn of the event loop between two prepared rows
};

} // namespace kl
