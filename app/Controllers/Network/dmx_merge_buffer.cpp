#include "Controllers/Network/dmx_merge_buffer.h"

#include "Controllers/Helpers/logs.h"

#include <algorithm>

namespace kl {

namespace {
constexpr std::int8_t kNoOwner = -1;

int clampValue(int v) {
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}
int idx(DmxSource s) {
    return static_cast<int>(s);
}
} // namespace

DmxMergeBuffer::DmxMergeBuffer(DmxSink& sink) : _sink(sink) {}
DmxMergeBuffer::~DmxMergeBuffer() = default;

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
    _last = entry.get();
    if (u >= 0 && u < kIndexedUniverses) {
        if (std::size_t(u) >= _byNumber.size()) _byNumber.resize(std::size_t(u) + 1, nullptr);
        _byNumber[std::size_t(u)] = _last;
    }
    _universes.emplace(u, std::move(entry));
    return *_last;
}

DmxMergeBuffer::Slots& DmxMergeBuffer::ensureSourceLayer(DmxSource s, Universe& u) {
    auto& layer = u.layers[idx(s)];
    if (!layer) {
        if (std::find(_sourceOrder.begin(), _sourceOrder.end(), s) == _sourceOrder.end())
            _sourceOrder.push_back(s);
        layer = std::make_unique<Slots>();
        layer->fill(0);
        _sourceUniverses[idx(s)].push_back(u.number);
    }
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

void DmxMergeBuffer::setValue(DmxSource source, int u, int channel, int value) {
    if (channel < 1 || channel > kSlots) {
        Logs::warn.print(
            QStringLiteral("setValue: channel %1 out of range 1-%2").arg(channel).arg(kSlots));
        return;
    }
    value = clampValue(value);
    auto& uni = universe(u);
    const int slot = channel - 1;
    ensureSourceLayer(source, uni)[slot] = static_cast<std::uint8_t>(value);
    if (mode == DmxMergeMode::ltp) {
        ensureOwners(uni);
        (*uni.owners)[slot] = static_cast<std::int8_t>(idx(source));
    }
    forwardIfChanged(uni, slot, computeMerged(uni, slot));
}

void DmxMergeBuffer::setValueLocal(int u, int channel, int value) {
    if (channel < 1 || channel > kSlots) {
        Logs::warn.print(
            QStringLiteral("setValueLocal: channel %1 out of range 1-%2").arg(channel).arg(kSlots));
        return;
    }
    value = clampValue(value);
    auto& uni = universe(u);
    const int slot = channel - 1;
    ensureSourceLayer(DmxSource::manual, uni)[slot] = static_cast<std::uint8_t>(value);
    if (mode == DmxMergeMode::ltp) {
        ensureOwners(uni);
        (*uni.owners)[slot] = static_cast<std::int8_t>(idx(DmxSource::manual));
    }
    ensureMerged(uni);
    (*uni.merged)[slot] = static_cast<std::uint8_t>(computeMerged(uni, slot));
}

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
    if (values.empty()) return;
    DmxWriteBatch batch(*this);
    int n = static_cast<int>(values.size());
    if (n > kSlots) {
        Logs::warn.print(
            QStringLiteral("setValues: range 1..%1 truncated to 1..%2").arg(n).arg(kSlots));
        n = kSlots;
    }
    auto& uni = universe(u);
    auto& layer = ensureSourceLayer(source, uni);
    if (mode == DmxMergeMode::ltp) ensureOwners(uni);
    ensureMerged(uni);
    for (int i = 0; i < n; ++i) {
        layer[i] = static_cast<std::uint8_t>(clampValue(values[i]));
        if (mode == DmxMergeMode::ltp) (*uni.owners)[i] = static_cast<std::int8_t>(idx(source));
        forwardIfChanged(uni, i, computeMerged(uni, i));
    }
}

void DmxMergeBuffer::setRange(DmxSource source, int u, int firstChannel,
                              const std::vector<int>& values) {
    if (values.empty()) return;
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
    auto& uni = universe(u);
    auto& layer = ensureSourceLayer(source, uni);
    if (mode == DmxMergeMode::ltp) ensureOwners(uni);
    for (int c = from; c <= to; ++c) {
        const int slot = c - 1;
        layer[slot] = static_cast<std::uint8_t>(clampValue(values[std::size_t(c - firstChannel)]));
        if (mode == DmxMergeMode::ltp) (*uni.owners)[slot] = static_cast<std::int8_t>(idx(source));
        forwardIfChanged(uni, slot, computeMerged(uni, slot));
    }
}

void DmxMergeBuffer::setValues(DmxSource source, int u, const QByteArray& values) {
    std::vector<int> v(values.size());
    for (qsizetype i = 0; i < values.size(); ++i)
        v[i] = static_cast<std::uint8_t>(values[i]);
    setValues(source, u, v);
}

void DmxMergeBuffer::setFrameSource(int u, const QByteArray& frame,
                                    const std::optional<QByteArray>& ltpMask) {
    DmxWriteBatch batch(*this);
    auto& uni = universe(u);
    auto& layer = ensureSourceLayer(DmxSource::timeline, uni);
    const bool ltp = mode == DmxMergeMode::ltp;
    if (ltp) ensureOwners(uni);
    ensureMerged(uni);
    const int n = static_cast<int>(std::min<qsizetype>(frame.size(), kSlots));
    const auto timeline = static_cast<std::int8_t>(idx(DmxSource::timeline));
    for (int i = 0; i < kSlots; ++i) {
        layer[i] = i < n ? static_cast<std::uint8_t>(frame[i]) : 0;
        if (ltp) {
            auto& owner = (*uni.owners)[i];
            const bool owns =
                !ltpMask || (i < ltpMask->size() && static_cast<std::uint8_t>((*ltpMask)[i]) != 0);
            if (owns)
                owner = timeline;
            else if (owner == timeline)
                owner = kNoOwner;
        }
        forwardIfChanged(uni, i, computeMerged(uni, i));
    }
}

void DmxMergeBuffer::releaseSource(DmxSource s) {
    auto it = std::find(_sourceOrder.begin(), _sourceOrder.end(), s);
    if (it == _sourceOrder.end()) return;
    DmxWriteBatch batch(*this);
    _sourceOrder.erase(it);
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
    if (_hasOutput && !anyLayer()) {
        _hasOutput = false;
        if (onOutputActivity) onOutputActivity(false);
    }
}

void DmxMergeBuffer::setExclusiveSource(DmxSource source) {
    DmxWriteBatch batch(*this);
    _exclusiveSource = source;
    remergeAllUniverses();
}

void DmxMergeBuffer::clearExclusiveSource() {
    DmxWriteBatch batch(*this);
    _exclusiveSource.reset();
    remergeAllUniverses();
}

void DmxMergeBuffer::blackout(int u) {
    auto* uni = findUniverse(u);
    bool any = false;
    if (uni)
        for (auto& layer : uni->layers)
            if (layer) {
                layer->fill(0);
                any = true;
            }
    if (!any) return;
    if (uni->owners) uni->owners->fill(kNoOwner);
    if (uni->merged) uni->merged->fill(0);
    _sink.blackout(u);
}

void DmxMergeBuffer::blackoutAll() {
    for (auto& [number, uni] : _universes) {
        for (auto& layer : uni->layers)
            if (layer) layer->fill(0);
        if (uni->owners) uni->owners->fill(kNoOwner);
        if (uni->merged) uni->merged->fill(0);
    }
    _sink.blackoutAll();
}

std::optional<QByteArray> DmxMergeBuffer::readMergedBuffer(int u) const {
    auto* uni = findUniverse(u);
    if (!uni || !uni->merged) return std::nullopt;
    return QByteArray(reinterpret_cast<const char*>(uni->merged->data()), kSlots);
}

bool DmxMergeBuffer::sourceHasOutput(DmxSource s) const {
    for (int u : _sourceUniverses[idx(s)]) {
        auto* uni = findUniverse(u);
        if (!uni || !uni->layers[idx(s)]) continue;
        for (auto b : *uni->layers[idx(s)])
            if (b != 0) return true;
    }
    return false;
}

void DmxMergeBuffer::flush() {
    _sink.flush();
}

void DmxMergeBuffer::flushAt(Monotonic due) {
    _sink.flushAt(due);
}

void DmxMergeBuffer::holdUntil(Monotonic due) {
    _sink.holdUntil(due);
}

void DmxMergeBuffer::beginBatch() {
    if (_batchDepth++ == 0) _sink.beginBatch();
}

void DmxMergeBuffer::endBatch() {
    if (_batchDepth > 0 && --_batchDepth == 0) _sink.endBatch();
}

std::vector<int> DmxMergeBuffer::mergedUniverses() const {
    std::vector<int> out;
    for (const auto& [number, uni] : _universes)
        if (uni->merged) out.push_back(number);
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace kl
