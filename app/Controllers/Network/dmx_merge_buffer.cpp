/*
 * Keeps a layer of channel values per source and universe, merges the layers into one value per
 * channel and passes changes on to the sink. Most writes go through writeRun to writeNow, which
 * updates layer and owner; computeMerged and forwardIfChanged then compare the result with the
 * cached merged values. Timeline writes made in a batch after holdUntil go to _held instead, a
 * list sorted by due time, until promote applies them. A follower, if there is one, is told of the
 * operations so that it can repeat them. Batches nest, and the outermost one brackets the calls to
 * the sink.
 */
#include "Controllers/Network/dmx_merge_buffer.h"

#include "Controllers/Helpers/logs.h"

#include <algorithm>
#include <utility>

namespace kl {

namespace {
constexpr std::int8_t kNoOwner = -1;
constexpr std::int16_t kGivesUp = DmxHeldWrite::kGivesUp;

int clampValue(int v) {
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}
int idx(DmxSource s) {
    return static_cast<int>(s);
}
constexpr int kTimeline = static_cast<int>(DmxSource::timeline);
} // namespace

DmxMergeBuffer::DmxMergeBuffer(DmxSink& sink) : _sink(sink) {}
DmxMergeBuffer::~DmxMergeBuffer() = default;

// The last universe found is tried first, since writes tend to come in runs. Numbers below
// kIndexedUniverses are looked up in the vector, the others in the map. A miss leaves _last as it
// was.
DmxMergeBuffer::Universe* DmxMergeBuffer::findUniverse(int u) const {
    if (_last && _last->number == u) return _last;
    Universe* found = nullptr;
    if (u >= 0 && u < kIndexedUniverses) {
        if (std::size_t(u) < _byNumber.size()) found = _byNumber[std::size_t(u)];
    } else if (auto it = _universes.find(u); it != _universes.end()) {
        found = it->second.get();
    }
    if (found) _last = found;
    return found;
}

DmxMergeBuffer::Universe& DmxMergeBuffer::universe(int u) {
    if (auto* found = findUniverse(u)) return *found;
    auto entry = std::make_unique<Universe>();
    entry->number = u;
    // The entry lives on the heap, so this pointer and the one in _byNumber stay valid when the
    // map takes ownership below. Number 5 in an empty index grows it to 6 places, 0 to 4 null.
    _last = entry.get();
    if (u >= 0 && u < kIndexedUniverses) {
        if (std::size_t(u) >= _byNumber.size()) _byNumber.resize(std::size_t(u) + 1, nullptr);
        _byNumber[std::size_t(u)] = _last;
    }
    _universes.emplace(u, std::move(entry));
    return *_last;
}

// Creating a layer also enters the source in _sourceOrder and the universe in _sourceUniverses,
// once each; releaseSource and the full remerge rely on these lists.
DmxMergeBuffer::Slots& DmxMergeBuffer::ensureSourceLayer(DmxSource s, Universe& u) {
    auto& layer = u.layers[idx(s)];
    if (!layer) {
        if (std::find(_sourceOrder.begin(), _sourceOrder.end(), s) == _sourceOrder.end())
            _sourceOrder.push_back(s);
        layer = std::make_unique<Slots>();
        layer->fill(0);
        _sourceUniverses[idx(s)].push_back(u.number);
    }
    // The first layer counts as output even when it holds just zeros. The flag is set before the
    // callback, so a write made from there does not report it again.
    if (!_hasOutput) {
        _hasOutput = true;
        if (onOutputActivity) onOutputActivity(true);
    }
    return *layer;
}

void DmxMergeBuffer::ensureOwners(Universe& u) {
    if (!u.owners) {
        u.owners = std::make_unique<std::array<std::int8_t, kSlots>>();
        u.owners->fill(kNoOwner);
    }
}

void DmxMergeBuffer::ensureMerged(Universe& u) {
    if (!u.merged) {
        u.merged = std::make_unique<Slots>();
        u.merged->fill(0);
    }
}

// An exclusive source decides alone, and without a layer it gives 0. In LTP the owner's value
// counts even when lower; a channel without an owner merges by highest value. With timeline 100
// and manual 40, manual as owner gives 40, no owner gives 100.
int DmxMergeBuffer::computeMerged(const Universe& u, int slot) const {
    if (_exclusiveSource) {
        const auto& layer = u.layers[idx(*_exclusiveSource)];
        return layer ? (*layer)[slot] : 0;
    }
    if (mode == DmxMergeMode::ltp && u.owners) {
        const auto owner = (*u.owners)[slot];
        if (owner != kNoOwner) {
            const auto& layer = u.layers[owner];
            return layer ? (*layer)[slot] : 0;
        }
    }
    int best = 0;
    for (const auto& layer : u.layers)
        if (layer && (*layer)[slot] > best) best = (*layer)[slot];
    return best;
}

// The cache starts at 0, so a channel that merges to 0 at first is not sent. The cache is updated
// before the sink is called, so a write made from the sink compares with the new value. Slots
// count from 0, the sink's channels from 1.
void DmxMergeBuffer::forwardIfChanged(Universe& u, int slot, int value) {
    ensureMerged(u);
    auto& cached = (*u.merged)[slot];
    if (cached == value) return;
    cached = static_cast<std::uint8_t>(value);
    _sink.setValue(u.number, slot + 1, value);
}

void DmxMergeBuffer::remergeUniverse(Universe& u) {
    for (int i = 0; i < kSlots; ++i)
        forwardIfChanged(u, i, computeMerged(u, i));
}

void DmxMergeBuffer::remergeAllUniverses() {
    // The numbers are collected first, each once, so the source lists are not being walked while
    // the sink is called.
    std::vector<int> seen;
    for (auto s : _sourceOrder)
        for (int u : _sourceUniverses[idx(s)])
            if (std::find(seen.begin(), seen.end(), u) == seen.end()) seen.push_back(u);
    for (int u : seen)
        remergeUniverse(universe(u));
}

bool DmxMergeBuffer::anyLayer() const {
    return !_sourceOrder.empty();
}

// mode is a plain field that can change without a call, so a change is noticed here and passed on
// before the next message. Code that tells the follower something goes through this method.
DmxFollower* DmxMergeBuffer::follower() {
    if (!_follower) return nullptr;
    if (_followedMode != mode) {
        _followedMode = mode;
        _follower->followMode(mode);
    }
    return _follower;
}

// ---- what is held for later ----

void DmxMergeBuffer::heldChanged() {
    // In a batch the report is put off, and endBatch makes a single one however many changes there
    // were.
    if (batching())
        _heldDirty = true;
    else if (onHeldChanged)
        onHeldChanged();
}

// Pointers to the held values of one universe, earliest due first. They are valid until _held or
// an entry's universes change, so pruning has to wait until the caller is done with them.
DmxMergeBuffer::Columns DmxMergeBuffer::heldColumns(int u, std::optional<Monotonic> until) {
    Columns out;
    for (auto& h : _held) {
        // Entries are sorted by due time, so none after this one can qualify.
        if (until && h.due > *until) break;
        for (auto& [number, values] : h.universes)
            if (number == u) out.push_back(&values);
    }
    return out;
}

// Searches from the latest entry back and returns the whole word, flags included, or -1 when
// nothing is held for the slot.
int DmxMergeBuffer::latestHeld(int u, int slot, std::optional<Monotonic> until) const {
    for (auto h = _held.rbegin(); h != _held.rend(); ++h) {
        if (until && h->due > *until) continue;
        for (const auto& [number, values] : h->universes)
            if (number == u && values[std::size_t(slot)] >= 0) return values[std::size_t(slot)];
    }
    return -1;
}

// A held 0 is returned as 0; none means that nothing is held.
std::optional<int> DmxMergeBuffer::heldValue(int u, int channel) const {
    if (channel < 1 || channel > kSlots) return std::nullopt;
    const int v = latestHeld(u, channel - 1);
    if (v < 0) return std::nullopt;
    return v & 0xFF;
}

bool DmxMergeBuffer::dropHeldOf(int u) {
    bool any = false;
    // The erase stands left of the ||, so it still runs for each entry after a first match.
    for (auto& h : _held)
        any = std::erase_if(h.universes, [u](const auto& p) { return p.first == u; }) > 0 || any;
    if (any) pruneHeld();
    return any;
}

// Removes entries in which no slot holds a word, even those marked for a flush. This shifts the
// entries behind them, so no pointer into _held may be used afterwards.
void DmxMergeBuffer::pruneHeld() {
    const auto gone = std::erase_if(_held, [](const Held& h) {
        return std::none_of(h.universes.begin(), h.universes.end(), [](const auto& p) {
            return std::any_of(p.second.begin(), p.second.end(),
                               [](std::int16_t v) { return v >= 0; });
        });
    });
    if (gone) heldChanged();
}

// Needs _batchDue. A batch has one entry per due time and tag, so repeated writes gather in it.
DmxMergeBuffer::Held& DmxMergeBuffer::batchHeld() {
    for (auto& h : _held)
        if (h.batch == _batchSerial && h.due == *_batchDue && h.tag == _batchTag) return h;
    Held h;
    h.due = *_batchDue;
    h.tag = _batchTag;
    h.batch = _batchSerial;
    // Inserted behind entries with the same due time, so the newer one is applied later and wins.
    // With 10, 20, 20 in the list, a new 20 goes last and a 15 goes between 10 and the first 20.
    const auto at = std::upper_bound(_held.begin(), _held.end(), h.due,
                                     [](Monotonic due, const Held& x) { return due < x.due; });
    auto& made = *_held.insert(at, std::move(h));
    heldChanged();
    return made;
}

std::array<std::int16_t, DmxMergeBuffer::kSlots>& DmxMergeBuffer::heldSlots(Held& h, int u) {
    for (auto& [number, values] : h.universes)
        if (number == u) return values;
    // Adding a universe may move the others of this entry in memory, which ends earlier pointers
    // to their values. -1 marks a slot with nothing held.
    auto& [number, values] = h.universes.emplace_back();
    number = u;
    values.fill(-1);
    return values;
}

// The value sits in the low 8 bits and the ownership flag above it, so a word is never negative
// and cannot be taken for the -1 of an empty slot.
std::int16_t DmxMergeBuffer::heldWord(int value, Own own) {
    return static_cast<std::int16_t>(value | (own == Own::take     ? Held::kTakes
                                              : own == Own::giveUp ? kGivesUp
                                                                   : 0));
}

bool DmxMergeBuffer::holdSlots(int u, const DmxHeldSlots& words) {
    if (words.empty()) return false;
    // The follower hears of the hold once, just before the first words held under it; a hold that
    // gets no words is not reported.
    if (!_holdReported) {
        _holdReported = true;
        if (auto* f = follower()) f->followHoldUntil(*_batchDue, _batchTag);
    }
    Held* mine = &batchHeld();
    const Monotonic due = mine->due;
    heldSlots(*mine, u); // made before the pointers below are taken
    bool replaced = false;
    for (auto& other : _held) {
        auto* values = &other == mine ? &heldSlots(other, u) : nullptr;
        if (values) {
            for (const auto& [slot, word] : words)
                (*values)[std::size_t(slot)] = word;
        } else if (other.due > due) {
            // Made before this one and due after it: on these channels this is the newer word.
            for (auto& [number, held] : other.universes)
                if (number == u)
                    for (const auto& [slot, word] : words)
                        if (held[std::size_t(slot)] >= 0) {
                            // With a word due at 300 and this batch due at 200, the older word
                            // would overwrite the newer one at 300, so it is dropped.
                            held[std::size_t(slot)] = -1;
                            replaced = true;
                        }
        }
    }
    // Waits until the loop is over, because it erases entries of the list being walked.
    if (replaced) pruneHeld();
    return true;
}

// What a batch made for later writes of the timeline layer is held, slot by slot, where it
// changes what the layer will hold at the batch's time; in LTP every slot is held, for what it
// does to the channel's owner then.
bool DmxMergeBuffer::holdWrites(int u, int from, const int* values, const Own* owns, int count) {
    const Universe* uni = findUniverse(u);
    const Slots* layer = uni ? uni->layers[kTimeline].get() : nullptr;
    // Taken with the batch's own due time, since entries due later do not yet count then.
    const auto columns = heldColumns(u, _batchDue);
    DmxHeldSlots words;
    for (int i = 0; i < count; ++i) {
        const int slot = from + i;
        // base becomes what the layer will hold at the batch's time: the latest held word up to
        // then, otherwise the present value. With 10 in the layer and 80 held for earlier, writing
        // 80 with keep is skipped, while writing 10 is held.
        int base = -1;
        for (auto c = columns.rbegin(); c != columns.rend() && base < 0; ++c)
            base = (**c)[std::size_t(slot)];
        base = base >= 0 ? (base & 0xFF) : (layer ? (*layer)[std::size_t(slot)] : 0);
        if (owns[i] == Own::keep && values[i] == base) continue;
        words.emplace_back(slot, heldWord(values[i], owns[i]));
    }
    if (!holdSlots(u, words)) return false;
    if (auto* f = follower()) f->followHeldSlots(u, words);
    return true;
}

// Outside a hold the words are ignored. The slots are not passed on to the follower from here.
void DmxMergeBuffer::holdTimelineSlots(int u, const DmxHeldSlots& words) {
    if (_batchDue) holdSlots(u, words);
}

// Packs each write into the 4 bytes the other overload reads: slot high byte, slot low byte,
// value, ownership. Slot 300 becomes 1, 44.
void DmxMergeBuffer::writeTimelineSlots(int u, const std::vector<DmxSlotWrite>& writes) {
    std::vector<std::uint8_t> records;
    records.reserve(writes.size() * 4);
    for (const auto& w : writes)
        records.insert(records.end(),
                       {std::uint8_t(w.slot >> 8), std::uint8_t(w.slot), w.value, w.own});
    writeTimelineSlots(u, records.data(), int(writes.size()));
}

// Writes at once even while a hold is set, and does not pass the slots on to the follower.
void DmxMergeBuffer::writeTimelineSlots(int u, const std::uint8_t* records, int count) {
    if (count <= 0) return;
    DmxWriteBatch batch(*this);
    auto& uni = universe(u);
    const auto* end = records + std::ptrdiff_t(count) * 4;
    if (_held.empty() && mode == DmxMergeMode::htp) {
        // A show's frame, as it comes most of the time: its values, merged.
        auto& layer = ensureSourceLayer(DmxSource::timeline, uni);
        // Ownership has no effect in HTP and nothing is held, so the fourth byte is not looked at
        // and an unchanged value needs no merge.
        for (const auto* w = records; w < end; w += 4) {
            const int slot = (w[0] << 8) | w[1];
            if (slot >= kSlots || layer[std::size_t(slot)] == w[2]) continue;
            layer[std::size_t(slot)] = w[2];
            forwardIfChanged(uni, slot, computeMerged(uni, slot));
        }
        return;
    }
    const Columns held = _held.empty() ? Columns{} : heldColumns(u);
    // writeNow sets this when it clears held words. Pruning is left until after the loop because
    // held points into _held.
    _heldDropped = false;
    for (const auto* w = records; w < end; w += 4) {
        const int slot = (w[0] << 8) | w[1];
        if (slot < kSlots && w[3] <= 2)
            writeNow(uni, DmxSource::timeline, slot, w[2], static_cast<Own>(w[3]), &held);
    }
    if (_heldDropped) pruneHeld();
}

// Works on the timeline layer and uses the mode of this moment, not the one in force when the
// words were held.
void DmxMergeBuffer::apply(const Held& h) {
    for (const auto& [u, values] : h.universes) {
        Universe* uni = nullptr;
        Slots* layer = nullptr;
        for (int slot = 0; slot < kSlots; ++slot) {
            const int word = values[std::size_t(slot)];
            if (word < 0) continue;
            // Universe and layer are made at the first held word, so an entry whose words were all
            // cleared creates nothing.
            if (!uni) {
                uni = &universe(u);
                layer = &ensureSourceLayer(DmxSource::timeline, *uni);
            }
            (*layer)[std::size_t(slot)] = static_cast<std::uint8_t>(word & 0xFF);
            // Taking sets the timeline as owner whoever had the channel; giving up changes nothing
            // when another source owns it.
            if (mode == DmxMergeMode::ltp && (word & (Held::kTakes | kGivesUp))) {
                ensureOwners(*uni);
                auto& owner = (*uni->owners)[std::size_t(slot)];
                if (word & Held::kTakes)
                    owner = static_cast<std::int8_t>(kTimeline);
                else if (owner == kTimeline)
                    owner = kNoOwner;
            }
            forwardIfChanged(*uni, slot, computeMerged(*uni, slot));
        }
    }
}

// Applies entries due at or before until; withFlush narrows them to those with or without the
// flush mark. It does not flush the sink itself. The result tells whether anything was due.
bool DmxMergeBuffer::promote(Monotonic until, std::optional<bool> withFlush) {
    const auto due = [&](const Held& h) {
        return h.due <= until && (!withFlush || h.flush == *withFlush);
    };
    if (std::none_of(_held.begin(), _held.end(), due)) return false;
    DmxWriteBatch batch(*this);
    // Taken out first: merging them tells the sink, which may write again.
    std::vector<Held> ready;
    for (auto it = _held.begin(); it != _held.end();) {
        if (due(*it)) {
            ready.push_back(std::move(*it));
            it = _held.erase(it);
        } else {
            ++it;
        }
    }
    // Goes in due order, so for a channel held several times the latest word stays.
    for (const auto& h : ready)
        apply(h);
    heldChanged();
    return true;
}

// The first match is the earliest, as the list is sorted by due time.
std::optional<Monotonic> DmxMergeBuffer::nextDue(std::optional<bool> withFlush) const {
    for (const auto& h : _held)
        if (!withFlush || h.flush == *withFlush) return h.due;
    return std::nullopt;
}

// Ignored outside a batch, because endBatch is what ends the hold. The depth is kept so that inner
// batches opened later can close without ending it.
void DmxMergeBuffer::holdUntil(Monotonic due, int tag) {
    if (!batching()) return;
    _batchDue = due;
    _batchTag = tag;
    _batchDueDepth = _batchDepth;
    _holdReported = false;
}

void DmxMergeBuffer::endHold() {
    _batchDue.reset();
    _holdReported = false;
}

// What is due by at is applied first and thus kept; the tag's later entries are dropped. The
// follower gets the same at and can draw the same line. If nothing was dropped, it is not told.
void DmxMergeBuffer::cancelPending(int tag, Monotonic at) {
    promote(at);
    if (std::erase_if(_held, [tag](const Held& h) { return h.tag == tag; }) == 0) return;
    heldChanged();
    if (auto* f = follower()) f->followCancel(tag, at);
}

// ---- writes ----

bool DmxMergeBuffer::writeNow(Universe& uni, DmxSource s, int slot, int value, Own own,
                              const Columns* held) {
    // Reports whether anything changed, which decides if the follower is told. For a timeline
    // write, held is what still waits for this universe.
    bool changed = false;
    if (held && !held->empty()) {
        int last = -1;
        for (auto c = held->rbegin(); c != held->rend() && last < 0; ++c)
            last = (**c)[std::size_t(slot)];
        if (last >= 0) {
            // Made ahead and written again now: it still waits for its time.
            if ((last & 0xFF) == value) return false;
            // A differing value overrides the plan: with 80 held, writing 80 leaves it waiting,
            // while writing 60 clears all held words of the slot and puts 60 into the layer now.
            for (auto* c : *held)
                (*c)[std::size_t(slot)] = -1;
            _heldDropped = true;
            changed = true;
        }
    }
    auto& layer = ensureSourceLayer(s, uni);
    if (layer[std::size_t(slot)] != value) {
        layer[std::size_t(slot)] = static_cast<std::uint8_t>(value);
        changed = true;
    }
    // Giving up acts just on a channel this source owns, so it cannot take one away from another
    // source.
    if (mode == DmxMergeMode::ltp && own != Own::keep) {
        ensureOwners(uni);
        auto& owner = (*uni.owners)[std::size_t(slot)];
        const auto me = static_cast<std::int8_t>(idx(s));
        if (own == Own::take && owner != me) {
            owner = me;
            changed = true;
        } else if (own == Own::giveUp && owner == me) {
            owner = kNoOwner;
            changed = true;
        }
    }
    // A slot whose layer and owner stand as they stood merges as it merged.
    if (changed || !uni.merged) forwardIfChanged(uni, slot, computeMerged(uni, slot));
    return changed;
}

bool DmxMergeBuffer::writeRun(DmxSource source, int u, int from, const int* values, const Own* owns,
                              int count) {
    const bool timeline = source == DmxSource::timeline;
    // Just the timeline is held; other sources write at once even inside a hold. from counts slots
    // from 0, and the caller has cut the run to the universe.
    if (_batchDue && timeline) return holdWrites(u, from, values, owns, count);
    auto& uni = universe(u);
    // Must be taken before the loop, and its pointers last until the pruning after it.
    const Columns held = timeline && !_held.empty() ? heldColumns(u) : Columns{};
    _heldDropped = false;
    bool changed = false;
    std::vector<DmxSlotWrite> told; // the timeline's channels that changed, for the follower
    for (int i = 0; i < count; ++i)
        if (writeNow(uni, source, from + i, values[i], owns[i], &held)) {
            changed = true;
            if (timeline)
                told.push_back({from + i, static_cast<std::uint8_t>(values[i]),
                                static_cast<std::uint8_t>(owns[i])});
        }
    if (_heldDropped) pruneHeld();
    // The follower is told of this write, so the values kept for it from before local writes no
    // longer apply in this range.
    if (changed && source == DmxSource::manual)
        if (auto it = _local.find(u); it != _local.end())
            std::fill(it->second.begin() + from, it->second.begin() + from + count,
                      std::int16_t(-1));
    // The timeline tells the follower here, with the changed channels alone. For the other sources
    // the caller does it when the result is true.
    if (!told.empty())
        if (auto* f = follower()) f->followTimelineSlots(u, told);
    return changed;
}

void DmxMergeBuffer::setValue(DmxSource source, int u, int channel, int value) {
    catchUp();
    if (channel < 1 || channel > kSlots) {
        Logs::warn.print(
            QStringLiteral("setValue: channel %1 out of range 1-%2").arg(channel).arg(kSlots));
        return;
    }
    value = clampValue(value);
    // Each plain write claims the channel, so in LTP the last writer owns it; in HTP writeNow
    // ignores this.
    const Own own = Own::take;
    if (writeRun(source, u, channel - 1, &value, &own, 1) && source != DmxSource::timeline)
        if (auto* f = follower()) f->followSetValue(source, u, channel, value);
}

// Changes the manual layer and the merged value without telling the sink or the follower.
void DmxMergeBuffer::setValueLocal(int u, int channel, int value) {
    if (channel < 1 || channel > kSlots) {
        Logs::warn.print(
            QStringLiteral("setValueLocal: channel %1 out of range 1-%2").arg(channel).arg(kSlots));
        return;
    }
    value = clampValue(value);
    auto& uni = universe(u);
    const int slot = channel - 1;
    // The follower keeps what it was told there.
    auto [local, made] = _local.try_emplace(u);
    if (made) local->second.fill(-1);
    // Just the first local write keeps the old value. With manual at 40 and local writes of 90 and
    // 120, 40 stays here, and snapshot gives it to the follower.
    if (local->second[std::size_t(slot)] < 0) {
        const auto& manual = uni.layers[idx(DmxSource::manual)];
        local->second[std::size_t(slot)] = manual ? (*manual)[std::size_t(slot)] : 0;
    }
    ensureSourceLayer(DmxSource::manual, uni)[slot] = static_cast<std::uint8_t>(value);
    if (mode == DmxMergeMode::ltp) {
        ensureOwners(uni);
        (*uni.owners)[slot] = static_cast<std::int8_t>(idx(DmxSource::manual));
    }
    // Goes past forwardIfChanged, which would call the sink. As the cache then holds the new
    // value, a later write that merges to the same value is not forwarded either.
    ensureMerged(uni);
    (*uni.merged)[slot] = static_cast<std::uint8_t>(computeMerged(uni, slot));
}

// Takes the manual value back to 0 and frees the channel, again without telling sink or follower.
// The value kept in _local stays for snapshot.
void DmxMergeBuffer::releaseLocal(int u, int channel) {
    if (channel < 1 || channel > kSlots) return;
    auto* uni = findUniverse(u);
    if (!uni || !uni->layers[idx(DmxSource::manual)]) return;
    const int slot = channel - 1;
    (*uni->layers[idx(DmxSource::manual)])[slot] = 0;
    if (uni->owners && (*uni->owners)[slot] == idx(DmxSource::manual))
        (*uni->owners)[slot] = kNoOwner;
    ensureMerged(*uni);
    (*uni->merged)[slot] = static_cast<std::uint8_t>(computeMerged(*uni, slot));
}

void DmxMergeBuffer::setValues(DmxSource source, int u, const std::vector<int>& values) {
    catchUp();
    if (values.empty()) return;
    int n = static_cast<int>(values.size());
    if (n > kSlots) {
        Logs::warn.print(
            QStringLiteral("setValues: range 1..%1 truncated to 1..%2").arg(n).arg(kSlots));
        n = kSlots;
    }
    DmxWriteBatch batch(*this);
    std::vector<int> cut(values.begin(), values.begin() + n);
    for (int& v : cut)
        v = clampValue(v);
    const std::vector<Own> owns(std::size_t(n), Own::take);
    if (writeRun(source, u, 0, cut.data(), owns.data(), n) && source != DmxSource::timeline)
        if (auto* f = follower()) f->followSetRange(source, u, 1, cut);
}

void DmxMergeBuffer::setRange(DmxSource source, int u, int firstChannel,
                              const std::vector<int>& values) {
    if (values.empty()) return;
    catchUp();
    // Counted in 64 bits, since a first channel near the int limit plus the size would overflow.
    // First channel -2 with 5 values covers -2 to 2, of which 1 and 2 remain.
    const qint64 last = qint64(firstChannel) + qint64(values.size()) - 1;
    const int from = std::max(firstChannel, 1);
    const int to = static_cast<int>(std::min<qint64>(last, kSlots));
    if (from != firstChannel || to != last) {
        const QString cut =
            from <= to ? QStringLiteral("%1..%2").arg(from).arg(to) : QStringLiteral("nothing");
        Logs::warn.print(QStringLiteral("setRange: range %1..%2 truncated to %3")
                             .arg(firstChannel)
                             .arg(last)
                             .arg(cut));
    }
    if (from > to) return;
    DmxWriteBatch batch(*this);
    std::vector<int> cut(std::size_t(to - from + 1));
    // Indexed from the uncut start: in that case channels 1 and 2 take values 3 and 4 of the list.
    for (int c = from; c <= to; ++c)
        cut[std::size_t(c - from)] = clampValue(values[std::size_t(c - firstChannel)]);
    const std::vector<Own> owns(cut.size(), Own::take);
    if (writeRun(source, u, from - 1, cut.data(), owns.data(), int(cut.size())) &&
        source != DmxSource::timeline)
        if (auto* f = follower()) f->followSetRange(source, u, from, cut);
}

void DmxMergeBuffer::setValues(DmxSource source, int u, const QByteArray& values) {
    std::vector<int> v(values.size());
    // The cast keeps bytes above 127 positive; where char is signed they would turn negative and
    // be clamped to 0.
    for (qsizetype i = 0; i < values.size(); ++i)
        v[i] = static_cast<std::uint8_t>(values[i]);
    setValues(source, u, v);
}

void DmxMergeBuffer::setFrameSource(int u, const QByteArray& frame,
                                    const std::optional<QByteArray>& ltpMask) {
    catchUp();
    DmxWriteBatch batch(*this);
    const bool ltp = mode == DmxMergeMode::ltp;
    const int n = static_cast<int>(std::min<qsizetype>(frame.size(), kSlots));
    std::array<int, kSlots> values;
    std::array<Own, kSlots> owns;
    // Covers all slots: those past the end of a short frame are written as 0, so nothing of the
    // previous frame stays.
    for (int i = 0; i < kSlots; ++i) {
        values[std::size_t(i)] = i < n ? static_cast<std::uint8_t>(frame[i]) : 0;
        const bool owns_ =
            !ltpMask || (i < ltpMask->size() && static_cast<std::uint8_t>((*ltpMask)[i]) != 0);
        // Without a mask the frame takes each channel in LTP. With one, a zero byte or a slot past
        // its end gives the channel up.
        owns[std::size_t(i)] = !ltp ? Own::keep : owns_ ? Own::take : Own::giveUp;
    }
    // The layer rule holds for a frame written now even when it changes nothing.
    if (!_batchDue) ensureSourceLayer(DmxSource::timeline, universe(u));
    writeRun(DmxSource::timeline, u, 0, values.data(), owns.data(), kSlots);
}

void DmxMergeBuffer::releaseSource(DmxSource s) {
    catchUp();
    const bool layered =
        std::find(_sourceOrder.begin(), _sourceOrder.end(), s) != _sourceOrder.end();
    // With neither a layer nor held words there is nothing to merge or report; just the local
    // values of the manual source are forgotten.
    if (!layered && !(s == DmxSource::timeline && !_held.empty())) {
        if (s == DmxSource::manual) _local.clear();
        return;
    }
    DmxWriteBatch batch(*this);
    bool told = false;
    if (s == DmxSource::timeline && !_held.empty()) {
        // Held words are dropped, not applied, or they would bring the timeline back after its
        // release.
        _held.clear();
        heldChanged();
        told = true;
    }
    if (s == DmxSource::manual) _local.clear();
    auto it = std::find(_sourceOrder.begin(), _sourceOrder.end(), s);
    if (it != _sourceOrder.end()) {
        told = true;
        _sourceOrder.erase(it);
        // Moved out before the loop, because remerging calls the sink, and a layer made from there
        // would change this list.
        const auto universes = std::move(_sourceUniverses[idx(s)]);
        _sourceUniverses[idx(s)].clear();
        for (int u : universes) {
            auto& uni = universe(u);
            uni.layers[idx(s)].reset();
            if (uni.owners)
                for (auto& owner : *uni.owners)
                    if (owner == idx(s)) owner = kNoOwner;
            remergeUniverse(uni);
        }
        // Checked after the remerge, so the end of output is reported once the sink has the final
        // values.
        if (_hasOutput && !anyLayer()) {
            _hasOutput = false;
            if (onOutputActivity) onOutputActivity(false);
        }
    }
    if (told)
        if (auto* f = follower()) f->followRelease(s);
}

// The other sources go on writing to their layers meanwhile, so clearExclusiveSource can bring
// their current values back by a remerge.
void DmxMergeBuffer::setExclusiveSource(DmxSource source) {
    catchUp();
    DmxWriteBatch batch(*this);
    _exclusiveSource = source;
    remergeAllUniverses();
    if (auto* f = follower()) f->followExclusive(source);
}

void DmxMergeBuffer::clearExclusiveSource() {
    catchUp();
    DmxWriteBatch batch(*this);
    _exclusiveSource.reset();
    remergeAllUniverses();
    if (auto* f = follower()) f->followExclusive(std::nullopt);
}

void DmxMergeBuffer::blackout(int u) {
    catchUp();
    // Held words go too, otherwise they would light the universe again at their time.
    const bool dropped = !_held.empty() && dropHeldOf(u);
    _local.erase(u);
    auto* uni = findUniverse(u);
    bool any = false;
    if (uni)
        for (auto& layer : uni->layers)
            if (layer) {
                layer->fill(0);
                any = true;
            }
    // The layers stay, filled with 0, and the sink gets one call for the universe, not one per
    // channel. The cache is zeroed to match. A universe without layers does not reach the sink.
    if (any) {
        if (uni->owners) uni->owners->fill(kNoOwner);
        if (uni->merged) uni->merged->fill(0);
        _sink.blackout(u);
    }
    if (any || dropped)
        if (auto* f = follower()) f->followBlackout(u);
}

void DmxMergeBuffer::blackoutAll() {
    catchUp();
    if (!_held.empty()) {
        _held.clear();
        heldChanged();
    }
    _local.clear();
    for (auto& [number, uni] : _universes) {
        for (auto& layer : uni->layers)
            if (layer) layer->fill(0);
        if (uni->owners) uni->owners->fill(kNoOwner);
        if (uni->merged) uni->merged->fill(0);
    }
    // Unlike blackout of one universe, sink and follower are told even when there are no layers.
    _sink.blackoutAll();
    if (auto* f = follower()) f->followBlackoutAll();
}

// None until the universe has been merged once. Values from setValueLocal are included, and the
// bytes are copied, so later writes do not alter the result.
std::optional<QByteArray> DmxMergeBuffer::readMergedBuffer(int u) const {
    auto* uni = findUniverse(u);
    if (!uni || !uni->merged) return std::nullopt;
    return QByteArray(reinterpret_cast<const char*>(uni->merged->data()), kSlots);
}

// Looks at the source's own layers, so a nonzero value counts even when another source wins the
// merge.
bool DmxMergeBuffer::sourceHasOutput(DmxSource s) const {
    for (int u : _sourceUniverses[idx(s)]) {
        auto* uni = findUniverse(u);
        if (!uni || !uni->layers[idx(s)]) continue;
        for (auto b : *uni->layers[idx(s)])
            if (b != 0) return true;
    }
    return false;
}

int DmxMergeBuffer::mergedIfWritten(DmxSource source, int u, int channel, int value) const {
    const int slot = channel - 1;
    const Universe* uni = findUniverse(u);
    const int now = uni && uni->merged ? (*uni->merged)[std::size_t(slot)] : 0;
    if (slot < 0 || slot >= kSlots) return now;
    value = clampValue(value);
    // Mirrors writeNow, which leaves an equal held value waiting, so the output would not move.
    if (source == DmxSource::timeline && !_batchDue) {
        const int held = latestHeld(u, slot);
        if (held >= 0 && (held & 0xFF) == value) return now;
    }
    if (_exclusiveSource) {
        if (*_exclusiveSource == source) return value;
        const auto* layer = uni ? uni->layers[idx(*_exclusiveSource)].get() : nullptr;
        return layer ? (*layer)[std::size_t(slot)] : 0;
    }
    if (mode == DmxMergeMode::ltp) return value;
    // The source's own old value is left out, as the write replaces it. With manual at 200 and
    // timeline at 50, writing manual 80 gives 80; with timeline at 120 it gives 120.
    int best = value;
    if (uni)
        for (int s = 0; s < kDmxSourceCount; ++s)
            if (s != idx(source) && uni->layers[std::size_t(s)])
                best = std::max<int>(best, (*uni->layers[std::size_t(s)])[std::size_t(slot)]);
    return best;
}

void DmxMergeBuffer::flush() {
    if (_batchDue) {
        // The flush of what this batch made for later, at its time; a batch that made nothing
        // for later has nothing to send then.
        bool made = false;
        for (auto& h : _held)
            if (h.batch == _batchSerial) {
                made = true;
                if (!h.flush) {
                    h.flush = true;
                    // The mark changes what nextDue and promote find when they filter by it, so it
                    // counts as a change of the held entries.
                    heldChanged();
                }
            }
        if (made)
            if (auto* f = follower()) f->followFlush();
        return;
    }
    _sink.flush();
    if (auto* f = follower()) f->followFlush();
}

// ---- a follower that starts afresh ----

DmxMergeBuffer::State DmxMergeBuffer::snapshot() const {
    State s;
    s.mode = mode;
    s.exclusive = _exclusiveSource;
    // Follows the order in which the sources appeared, so a restore enters them in the same order.
    for (auto source : _sourceOrder)
        for (int u : _sourceUniverses[idx(source)]) {
            const Universe* uni = findUniverse(u);
            if (!uni || !uni->layers[idx(source)]) continue;
            auto& layer = s.layers.emplace_back();
            layer.source = source;
            layer.universe = u;
            layer.values = *uni->layers[idx(source)];
            // Local writes are not known to the follower, so their channels go out with the value
            // kept from before them.
            if (source != DmxSource::manual) continue;
            if (auto local = _local.find(u); local != _local.end())
                for (int i = 0; i < kSlots; ++i)
                    if (local->second[std::size_t(i)] >= 0)
                        layer.values[std::size_t(i)] =
                            static_cast<std::uint8_t>(local->second[std::size_t(i)]);
        }
    for (const auto& [number, uni] : _universes)
        if (uni->owners) s.owners.emplace_back(number, *uni->owners);
    s.held = _held;
    return s;
}

void DmxMergeBuffer::tellFollowerAll() {
    if (!_follower) return;
    // Set first, as the snapshot carries the mode and follower() need not send it again.
    _followedMode = mode;
    _follower->followRestore(snapshot());
}

void DmxMergeBuffer::restore(const State& state) {
    DmxWriteBatch batch(*this);
    _universes.clear();
    // These hold plain pointers into the universes just cleared and would dangle if kept.
    _byNumber.clear();
    _last = nullptr;
    for (auto& list : _sourceUniverses)
        list.clear();
    _sourceOrder.clear();
    _local.clear();
    mode = state.mode;
    _exclusiveSource = state.exclusive;
    for (const auto& layer : state.layers) {
        // The source is used as an array index, so a value outside the known sources is skipped.
        if (idx(layer.source) < 0 || idx(layer.source) >= kDmxSourceCount) continue;
        ensureSourceLayer(layer.source, universe(layer.universe)) = layer.values;
    }
    for (const auto& [u, owners] : state.owners) {
        auto& uni = universe(u);
        ensureOwners(uni);
        *uni.owners = owners;
    }
    _held = state.held;
    // A copied serial could equal that of the current batch, and its writes would then land in a
    // restored entry.
    for (auto& h : _held)
        h.batch = 0;
    // The merged values are not part of the state. They are built here from layers, owners, mode
    // and exclusive source, so all of these must be in place first.
    for (const auto& [number, uni] : _universes)
        remergeUniverse(*uni);
    if (_hasOutput && !anyLayer()) {
        _hasOutput = false;
        if (onOutputActivity) onOutputActivity(false);
    }
    heldChanged();
}

void DmxMergeBuffer::beginBatch() {
    // Inner batches keep the serial of the outermost one, so what they hold for the same time and
    // tag lands in one entry.
    if (_batchDepth++ == 0) {
        ++_batchSerial;
        _sink.beginBatch();
    }
}

void DmxMergeBuffer::endBatch() {
    // A call without a matching begin is ignored, which keeps the depth from going below 0.
    if (_batchDepth == 0) return;
    --_batchDepth;
    // With a hold set at depth 2, an inner batch going from 3 to 2 leaves it in force, and going
    // to 1 ends it.
    if (_batchDue && _batchDepth < _batchDueDepth) {
        // Its batch ended inside one that goes on: the rest of that one is written now.
        const bool reported = _holdReported;
        endHold();
        if (_batchDepth > 0 && reported)
            if (auto* f = follower()) f->followHoldEnd();
    }
    if (_batchDepth == 0) {
        _sink.endBatch();
        // Comes after the sink's batch is closed. The mark is cleared before the call, so changes
        // made from the callback are counted anew.
        if (std::exchange(_heldDirty, false) && onHeldChanged) onHeldChanged();
    }
}

std::vector<int> DmxMergeBuffer::mergedUniverses() const {
    std::vector<int> out;
    for (const auto& [number, uni] : _universes)
        if (uni->merged) out.push_back(number);
    // Gives callers ascending numbers whatever order the map has.
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace kl
