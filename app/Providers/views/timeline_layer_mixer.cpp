/*
 * Merges the frames of several clients into one frame per universe. Each client keeps its latest
 * values and mask per universe, stamped from a shared counter. Whole-universe writes and releases
 * rebuild the universe from these parts, while a single-channel write goes straight to the output
 * and only records its part for later rebuilds. A batch opened by beginBatch() or holdUntil()
 * stays open until flush().
 */
#include "Providers/views/timeline_layer_mixer.h"

#include "Providers/network/dmx_output_provider.h"

#include <algorithm>

namespace kl {

TimelineLayerMixer::TimelineLayerMixer(std::shared_ptr<DmxOutput> output)
    : _output(std::move(output)) {}

// Defined here because the header only forward-declares DmxWriteBatch, and unique_ptr needs the
// full type to delete it. The batch is the last member, so it is destroyed while the output is
// still held.
TimelineLayerMixer::~TimelineLayerMixer() = default;

// Ids start at 1 and are not reused within a mixer. A client keeps its id after release() and may
// write again with it.
int TimelineLayerMixer::addClient() {
    return _nextClient++;
}

void TimelineLayerMixer::write(int client, int universe, const QByteArray& data,
                               const QByteArray& mask) {
    auto& part = _parts[universe][client];
    // Copies: the player hands over its own buffers and reuses them.
    part.data = QByteArray(data.constData(), std::min<qsizetype>(data.size(), 512));
    // Cutting both arrays to 512 bytes keeps the indexes in compose() inside its 512-byte frame.
    // Shorter arrays are stored as they are.
    part.mask = QByteArray(mask.constData(), std::min<qsizetype>(mask.size(), 512));
    part.order = _nextOrder++;
    compose(universe);
}

void TimelineLayerMixer::writeChannel(int client, int universe, int channel, int value) {
    if (channel < 1 || channel > 512) return;
    auto& parts = _parts[universe];
    auto& part = parts[client];
    // A new part has empty arrays, so both must reach 512 bytes before they are indexed below.
    if (part.data.size() != 512) part.data = QByteArray(512, '\0');
    if (part.mask.size() != 512) part.mask = QByteArray(512, '\0');
    // Channels count from 1 and bytes from 0: channel 1 is byte 0 and channel 512 is byte 511. A
    // value of 300 is stored as 255, and -5 as 0.
    part.data[channel - 1] = char(std::clamp(value, 0, 255));
    part.mask[channel - 1] = 1;
    // The channel's latest writer is this client now; only the one channel changes.
    part.order = _nextOrder++;
    _output->setValue(DmxSource::timeline, universe, channel, std::clamp(value, 0, 255));
}

// A part alone is no claim: a client whose masks are all zero claims nothing.
bool TimelineLayerMixer::claims(int client) const {
    for (const auto& [u, parts] : _parts)
        if (auto it = parts.find(client); it != parts.end())
            for (char b : it->second.mask)
                if (b) return true;
    return false;
}

void TimelineLayerMixer::compose(int universe) {
    auto& parts = _parts[universe];
    std::vector<const Part*> ordered;
    for (const auto& [c, p] : parts)
        ordered.push_back(&p);
    // Ascending order puts the newest part last, so its claimed channels overwrite older ones. If
    // client 1 set channel 5 to 100 with order 3 and client 2 set it to 40 with order 4, the frame
    // carries 40.
    std::sort(ordered.begin(), ordered.end(),
              [](const Part* a, const Part* b) { return a->order < b->order; });
    QByteArray data(512, '\0');
    QByteArray mask(512, '\0');
    for (const Part* p : ordered)
        for (int i = 0; i < p->mask.size(); ++i)
            if (p->mask[i]) {
                // A mask may be longer than its data. A channel claimed beyond the end of the data
                // is sent as 0, still claimed.
                data[i] = i < p->data.size() ? p->data[i] : '\0';
                mask[i] = 1;
            }
    _output->setFrameSource(universe, data, mask);
}

void TimelineLayerMixer::release(int client) {
    bool any = false;
    DmxWriteBatch batch = _output->batch();
    // What it made for later goes with it.
    _output->buffer().cancelPending(client, kl::clock().monotonic());
    for (auto& [u, parts] : _parts)
        if (parts.erase(client)) {
            // Erasing leaves the universe's map in place, perhaps empty, so compose() finds the
            // key and writes the frame without this client.
            any = true;
            compose(u);
        }
    // Universes can remain as empty maps, so looking at _parts.empty() would not tell whether a
    // client still holds something.
    bool left = false;
    for (const auto& [u, parts] : _parts)
        left = left || !parts.empty();
    if (!left) {
        _parts.clear();
        // Nobody writes whole universes any more: the layer goes, and with it the output's
        // hold on the wake lock.
        _output->releaseSource(DmxSource::timeline);
    }
    if (any) _output->flush();
}

void TimelineLayerMixer::beginBatch() {
    // Does nothing while a batch is open, so several frames of one send share the first batch.
    if (!_batch) _batch = std::make_unique<DmxWriteBatch>(_output->buffer());
}

void TimelineLayerMixer::flush() {
    // The output is flushed while the batch is still open, and only then does the batch end.
    // Without a batch the reset does nothing.
    _output->flush();
    _batch.reset();
}

void TimelineLayerMixer::holdUntil(int client, Monotonic due) {
    beginBatch();
    _output->buffer().holdUntil(due, client);
}

void TimelineLayerMixer::cancelAhead(int client, Monotonic at) {
    _output->buffer().cancelPending(client, at);
}

// _mixer is declared before _id, so it is already set when addClient() is called through it. The
// mixer must not be null.
TimelineLayerClient::TimelineLayerClient(std::shared_ptr<TimelineLayerMixer> mixer)
    : _mixer(std::move(mixer)), _id(_mixer->addClient()) {}

// Does not take the client's channels out of the layer; the owner calls release() for that.
TimelineLayerClient::~TimelineLayerClient() = default;

void TimelineLayerClient::attach(ShowPlayerService& service) {
    // The callbacks hold the mixer weakly and the id by value. A service that outlives the mixer
    // does not keep it alive, and its calls then do nothing.
    std::weak_ptr<TimelineLayerMixer> weak = _mixer;
    const int id = _id;
    service.onFrame = [weak, id](int u, const QByteArray& data, const QByteArray& mask) {
        if (auto m = weak.lock()) {
            // Called for each universe, but only the first call opens a batch; onFlush sends and
            // closes it.
            m->beginBatch();
            m->write(id, u, data, mask);
        }
    };
    service.onFlush = [weak] {
        if (auto m = weak.lock()) m->flush();
    };
    service.onAhead = [weak, id](Monotonic due) {
        if (auto m = weak.lock()) m->holdUntil(id, due);
    };
    service.onCancelAhead = [weak, id](Monotonic at) {
        if (auto m = weak.lock()) m->cancelAhead(id, at);
    };
    service.lead = ShowPlayerService::kOutputLead;
}

void TimelineLayerClient::writeChannel(int universe, int channel, int value) {
    _mixer->writeChannel(_id, universe, channel, value);
}

// Works on the output's buffer directly, apart from the batch the mixer holds, so flush() does not
// close a group: each begin needs its own end.
void TimelineLayerClient::group(bool begin) {
    if (begin)
        _mixer->output().buffer().beginBatch();
    else
        _mixer->output().buffer().endBatch();
}

void TimelineLayerClient::holdUntil(Monotonic due) {
    // Unlike the mixer's holdUntil(), this opens no batch itself, hence the need for an open
    // group.
    _mixer->output().buffer().holdUntil(due, _id);
}

void TimelineLayerClient::cancelAhead() {
    _mixer->cancelAhead(_id, kl::clock().monotonic());
}

void TimelineLayerClient::flush() {
    _mixer->flush();
}

void TimelineLayerClient::release() {
    _mixer->release(_id);
}

Provider<TimelineLayerMixer> timelineLayerMixerProvider{
    "timelineLayerMixerProvider",
    [](Ref& ref) { return std::make_shared<TimelineLayerMixer>(ref.read(dmxOutputProvider)); }};

} // namespace kl
