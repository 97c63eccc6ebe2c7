#pragma once
// The one merge point of every DMX writer of the application.
//
// Each writer owns a source layer (DmxSource). Per universe the buffer keeps one 512-slot layer
// per source that wrote it, merges the layers channel by channel (HTP, LTP, or one exclusive
// source) into a merged cache, and tells its sink about every merged value that changes.
// UI thread only; every sink call happens synchronously inside the write that caused it.
//
// Made ahead of its time: inside a batch, holdUntil(due) makes the batch's writes to the
// `timeline` layer a write for `due` (a show's next frame, a preview's next fade step). It is
// held beside the layer until then and merged when promote() reaches it: the layer, and every
// merge, keep the values as they stand now. A later write of the timeline layer to a channel
// is the newer word there (what is held for it is dropped), unless it writes the value held
// last for it (a writer that sends the look it made ahead again: it still waits for its
// time); cancelPending() drops what one writer made ahead.
//
// The network worker runs a buffer of its own, which follows this one: the follower is told
// every call that changed this buffer (and no call that changed nothing), and the worker makes
// the same calls on its buffer, so that both hold the same layers. The worker's buffer merges
// what it holds at its time, and its sink writes the wire's universes.

#include "Controllers/Helpers/clock.h"

#include <QByteArray>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace kl {

enum class DmxSource { manual = 0, effects = 1, timeline = 2, editor = 3, test = 4 };
inline constexpr int kDmxSourceCount = 5;

enum class DmxMergeMode { htp = 0, ltp = 1 };

// What the merge buffer tells about merged changes.
class DmxSink {
public:
    virtual ~DmxSink() = default;
    virtual void setValue(int universe, int channel, int value) = 0; // channel 1..512
    virtual void flush() = 0;
    virtual void blackout(int universe) = 0;
    virtual void blackoutAll() = 0;
    // Everything told between the two belongs together (one write of several channels) and
    // shall reach the output as one change. Never nested: the buffer calls them only for its
    // outermost batch.
    virtual void beginBatch() {}
    virtual void endBatch() {}
};

// A write of the timeline layer held until its time (see DmxMergeBuffer::holdUntil).
struct DmxHeldWrite {
    static constexpr int kSlots = 512;
    Monotonic due;
    int tag = 0;
    bool flush = false;
    // Per universe, each slot's value, with kTakes when it takes the channel and kGivesUp when
    // it gives the channel up (LTP); -1: nothing held there.
    std::vector<std::pair<int, std::array<std::int16_t, kSlots>>> universes;
    std::uint64_t batch = 0; // the buffer's batch that made it
    static constexpr std::int16_t kTakes = 0x100;
    static constexpr std::int16_t kGivesUp = 0x200;
};

// A merge buffer's whole content (DmxMergeBuffer::snapshot).
struct DmxMergeBufferState {
    static constexpr int kSlots = 512;
    DmxMergeMode mode = DmxMergeMode::htp;
    std::optional<DmxSource> exclusive;
    struct Layer {
        DmxSource source = DmxSource::manual;
        int universe = 0;
        std::array<std::uint8_t, kSlots> values{};
    };
    std::vector<Layer> layers;                                           // in the order made
    std::vector<std::pair<int, std::array<std::int8_t, kSlots>>> owners; // -1: none
    std::vector<DmxHeldWrite> held;                                      // in time order
};

// One slot of the timeline layer as a follower is told it: written now, with what it does to
// the channel's LTP owner (0 nothing, 1 takes it, 2 gives it up), or held for later as a held
// write's slot (see DmxHeldWrite).
struct DmxSlotWrite {
    int slot = 0; // 0..511
    std::uint8_t value = 0;
    std::uint8_t own = 0;
    bool operator==(const DmxSlotWrite&) const = default;
};
using DmxHeldSlots = std::vector<std::pair<int, std::int16_t>>; // slot, held word

// What changed a buffer, in the order made, for a buffer that follows it (the network
// worker's): made on the follower's buffer it changes it alike. The writes of the timeline
// layer come slot by slot, only those that changed something (a show's frame changes a few of
// its 512 channels), held for later or written now; the other layers' as the calls were made,
// a range's values cut to channels 1..512 and clamped to 0..255. It is told inside the sink's
// batches (the application's sink is its follower too), so a batch of writes reaches the
// follower as one change as well.
class DmxFollower {
public:
    virtual ~DmxFollower() = default;
    virtual void followMode(DmxMergeMode mode) = 0;
    virtual void followSetValue(DmxSource source, int universe, int channel, int value) = 0;
    virtual void followSetRange(DmxSource source, int universe, int firstChannel,
                                const std::vector<int>& values) = 0;
    virtual void followTimelineSlots(int universe, const std::vector<DmxSlotWrite>& list) = 0;
    virtual void followHeldSlots(int universe, const DmxHeldSlots& list) = 0;
    virtual void followRelease(DmxSource source) = 0;
    virtual void followExclusive(std::optional<DmxSource> source) = 0;
    virtual void followBlackout(int universe) = 0;
    virtual void followBlackoutAll() = 0;
    virtual void followHoldUntil(Monotonic due, int tag) = 0;
    // The batch that asked for holdUntil ended inside a batch that goes on: what follows is
    // written now again.
    virtual void followHoldEnd() = 0;
    virtual void followCancel(int tag, Monotonic at) = 0;
    virtual void followFlush() = 0;
    // Everything at once, for a follower that starts afresh (see DmxMergeBuffer::State).
    virtual void followRestore(const DmxMergeBufferState& state) = 0;
};

class DmxMergeBuffer {
public:
    static constexpr int kSlots = 512;

    explicit DmxMergeBuffer(DmxSink& sink);
    DmxMergeBuffer(const DmxMergeBuffer&) = delete;
    DmxMergeBuffer& operator=(const DmxMergeBuffer&) = delete;
    ~DmxMergeBuffer();

    DmxSink& sink() const { return _sink; }
    DmxMergeMode mode = DmxMergeMode::htp;
    // Called with true when the first layer is created, with false when the last source is
    // released.
    std::function<void(bool)> onOutputActivity;
    // Called whenever what is held for later changed (for a timer at nextDue()).
    std::function<void()> onHeldChanged;
    // When set, every write first merges what is held for the time it gives or earlier, so
    // that the writes of the layers keep their order with what comes due even when the timer
    // at nextDue() is late (in LTP the latest writer owns a channel).
    std::function<Monotonic()> now;
    void setFollower(DmxFollower* follower) { _follower = follower; }

    void setValue(DmxSource source, int universe, int channel, int value);
    // Writes the manual layer and the merged cache without telling the sink (writes that only
    // the Bluetooth flush carries).
    void setValueLocal(int universe, int channel, int value);
    // Gives one channel of the manual layer back, in the layer and the merged cache only (the
    // counterpart of setValueLocal): what the other sources hold there shows again.
    void releaseLocal(int universe, int channel);
    void setValues(DmxSource source, int universe, const std::vector<int>& values);
    void setValues(DmxSource source, int universe, const QByteArray& values);
    // Channels firstChannel.. of the source's layer (a run of consecutive channels, such as a
    // console's range); channels beyond 1..512 are cut off with a warning.
    void setRange(DmxSource source, int universe, int firstChannel, const std::vector<int>& values);
    void setFrameSource(int universe, const QByteArray& frame,
                        const std::optional<QByteArray>& ltpMask = std::nullopt);
    void releaseSource(DmxSource source);
    void setExclusiveSource(DmxSource source);
    void clearExclusiveSource();
    std::optional<DmxSource> exclusiveSource() const { return _exclusiveSource; }
    void blackout(int universe);
    void blackoutAll();
    // A copy of the merged cache of the universe, or none when it has none.
    std::optional<QByteArray> readMergedBuffer(int universe) const;
    bool sourceHasOutput(DmxSource source) const;
    bool hasOutput() const { return _hasOutput; }
    // The universes that have a merged cache, in no particular order.
    std::vector<int> mergedUniverses() const;
    // The sink's flush. Inside a batch made for later (holdUntil), the flush of what it holds,
    // at its time; what the batch wrote now goes with the output's next tick.
    void flush();

    // Inside a batch: its writes of the timeline layer from here on, until the batch ends,
    // are for `due`, by the writer `tag`. Outside a batch it does nothing.
    void holdUntil(Monotonic due, int tag = 0);
    // What follows in the batch is written now (a follower hears where holdUntil's batch
    // ended).
    void endHold();
    // What writer `tag` made for later and has not come due by `at` is dropped; what has come
    // due by then is merged first.
    void cancelPending(int tag, Monotonic at);
    // Merges what is held for `until` or earlier, in time order: all of it, or only the writes
    // with (true) or without (false) their flush. True when any came due.
    bool promote(Monotonic until, std::optional<bool> withFlush = std::nullopt);
    // When the first write held for later comes due (of those with or without their flush),
    // or none.
    std::optional<Monotonic> nextDue(std::optional<bool> withFlush = std::nullopt) const;
    std::size_t heldCount() const { return _held.size(); }
    // The value held last for a channel (1..512) of the timeline layer, or none.
    std::optional<int> heldValue(int universe, int channel) const;

    // A follower's writes of the timeline layer (see DmxFollower): slots written now, and
    // slots held for the batch's time (inside a batch after holdUntil).
    void writeTimelineSlots(int universe, const std::vector<DmxSlotWrite>& list);
    // The same from `count` records of four bytes: slot (big-endian, 2), value, owner.
    void writeTimelineSlots(int universe, const std::uint8_t* records, int count);
    void holdTimelineSlots(int universe, const DmxHeldSlots& list);

    // The merged value of one channel (1..512) were `source` to write `value` there now.
    int mergedIfWritten(DmxSource source, int universe, int channel, int value) const;

    // Everything a follower that starts afresh needs to hold what this buffer's followers were
    // told (a new network worker): the mode, the exclusive source, every layer (the manual
    // layer with what setValueLocal wrote there given back), the LTP owners and what is held
    // for later.
    using Held = DmxHeldWrite;
    using State = DmxMergeBufferState;
    State snapshot() const;
    // Replaces everything with `state` and merges every universe again; the follower is not
    // told.
    void restore(const State& state);
    // Tells the follower everything (a follower that starts afresh).
    void tellFollowerAll();

    // Groups writes: what the sink is told between the outermost begin and end reaches it as
    // one batch. Nests; prefer DmxWriteBatch, which cannot be left open.
    void beginBatch();
    void endBatch();
    bool batching() const { return _batchDepth > 0; }

private:
    using Slots = std::array<std::uint8_t, kSlots>;
    struct Universe {
        int number = 0;
        std::array<std::unique_ptr<Slots>, kDmxSourceCount> layers;
        std::unique_ptr<std::array<std::int8_t, kSlots>> owners; // -1 = none, else source
        std::unique_ptr<Slots> merged;
    };
    // How a write of a slot treats its LTP owner.
    enum class Own { keep, take, giveUp };

    Universe& universe(int u);
    Universe* findUniverse(int u) const;
    Slots& ensureSourceLayer(DmxSource s, Universe& u);
    void ensureOwners(Universe& u);
    void ensureMerged(Universe& u);
    int computeMerged(const Universe& u, int slot) const;
    void forwardIfChanged(Universe& u, int slot, int value);
    void remergeUniverse(Universe& u);
    void remergeAllUniverses();
    bool anyLayer() const;

    // What is held for one universe, in time order.
    using Columns = std::vector<std::array<std::int16_t, kSlots>*>;
    Columns heldColumns(int universe, std::optional<Monotonic> until = std::nullopt);
    // Slots from..from + count - 1 of a source's layer: written now, or held for the batch's
    // time when it has one and the source is the timeline. True when anything changed.
    bool writeRun(DmxSource source, int universe, int from, const int* values, const Own* owns,
                  int count);
    // One slot written now; true when anything changed (the layer, its owner, what is held for
    // later, in `held`). The slot is merged and forwarded.
    bool writeNow(Universe& uni, DmxSource s, int slot, int value, Own own, const Columns* held);
    bool holdWrites(int universe, int from, const int* values, const Own* owns, int count);
    bool holdSlots(int universe, const DmxHeldSlots& words);
    static std::int16_t heldWord(int value, Own own);
    std::array<std::int16_t, kSlots>& heldSlots(Held& h, int universe);
    // The batch's held write for its time, made at its first slot.
    Held& batchHeld();
    // What is held last for the slot by writes due at or before `until` (all when none).
    int latestHeld(int universe, int slot, std::optional<Monotonic> until = std::nullopt) const;
    bool dropHeldOf(int universe);
    // Drops held writes left with nothing in them.
    void pruneHeld();
    void apply(const Held& h);
    void heldChanged();
    // What has come due by now() is merged (see now).
    void catchUp() {
        if (now && !_held.empty() && _held.front().due <= now()) promote(now());
    }
    // The follower hears of a call: the mode first when it changed since it last heard.
    DmxFollower* follower();

    DmxSink& _sink;
    DmxFollower* _follower = nullptr;
    std::optional<DmxMergeMode> _followedMode;
    bool _hasOutput = false;
    std::optional<DmxSource> _exclusiveSource;
    std::unordered_map<int, std::unique_ptr<Universe>> _universes;
    // Per source: the universes of its layers, in the order they were created.
    std::array<std::vector<int>, kDmxSourceCount> _sourceUniverses;
    std::vector<DmxSource> _sourceOrder; // sources that have layers, first writer first
    mutable Universe* _last = nullptr;   // the most recently used universe
    // The universes by number, for the numbers a node can carry (15 bits): a writer that moves
    // from universe to universe with every channel finds each without hashing.
    static constexpr int kIndexedUniverses = 1 << 15;
    std::vector<Universe*> _byNumber;
    int _batchDepth = 0;
    // What is held for later, in time order (ties in the order made).
    std::vector<Held> _held;
    // The current batch's time and writer (holdUntil).
    std::optional<Monotonic> _batchDue;
    int _batchTag = 0;
    int _batchDueDepth = 0;         // the depth of the batch that asked for it
    bool _holdReported = false;     // the follower heard of it
    std::uint64_t _batchSerial = 0; // counts outermost batches
    bool _heldDropped = false;      // set by writeNow
    bool _heldDirty = false;        // onHeldChanged is due at the batch's end
    // Slots of the manual layer that setValueLocal wrote, with the value the follower holds
    // there (-1: the follower holds what this buffer holds).
    std::unordered_map<int, std::array<std::int16_t, kSlots>> _local;
};

// A scope whose writes to the buffer go out together (and land in one flush of the network
// worker): `DmxWriteBatch batch(buffer); ...writes...; buffer.flush();`.
class DmxWriteBatch {
public:
    explicit DmxWriteBatch(DmxMergeBuffer& buffer) : _buffer(buffer) { _buffer.beginBatch(); }
    ~DmxWriteBatch() { _buffer.endBatch(); }
    DmxWriteBatch(const DmxWriteBatch&) = delete;
    DmxWriteBatch& operator=(const DmxWriteBatch&) = delete;

private:
    DmxMergeBuffer& _buffer;
};

} // namespace kl
