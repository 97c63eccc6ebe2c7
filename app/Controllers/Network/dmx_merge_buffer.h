#pragma once
// The one merge point of every DMX writer of the application.
//
// Each writer owns a source layer (DmxSource). Per universe the buffer keeps one 512-slot layer
// per source that wrote it, merges the layers channel by channel (HTP, LTP, or one exclusive
// source) into a merged cache, and tells its sink about every merged value that changes.
// UI thread only; every sink call happens synchronously inside the write that caused it.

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
    // The flush of writes made ahead of their time: they reach the wire at `due` (a sink that
    // cannot hold them sends them now).
    virtual void flushAt(Monotonic due) {
        (void)due;
        flush();
    }
    // The writes of the current batch are for `due` and go with the output's next refresh
    // tick after it (a sink that cannot hold them sends them as any other write).
    virtual void holdUntil(Monotonic due) { (void)due; }
    virtual void blackout(int universe) = 0;
    virtual void blackoutAll() = 0;
    // Everything told between the two belongs together (one write of several channels) and
    // shall reach the output as one change. Never nested: the buffer calls them only for its
    // outermost batch.
    virtual void beginBatch() {}
    virtual void endBatch() {}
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
    void flush();
    void flushAt(Monotonic due);
    void holdUntil(Monotonic due);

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

    DmxSink& _sink;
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
