/*
 * Connects one playback service at a time to its own client of the shared layer. Channel values,
 * flushes and step times go from the service through callbacks to the client, while player state
 * comes back, is stored as a copy and is announced by stateChanged. Transport calls go the other
 * way, and stopping or restarting first cancels output that is still held for later.
 */
#include "Providers/views/timeline_playback_provider.h"

#include "Controllers/Helpers/future_helpers.h"
#include "Providers/network/dmx_output_provider.h"

namespace kl {

TimelinePlaybackNotifier::TimelinePlaybackNotifier(std::shared_ptr<TimelineLayerMixer> mixer,
                                                   QObject* parent)
    : QObject(parent), _mixer(std::move(mixer)),
      _client(std::make_unique<TimelineLayerClient>(_mixer)) {}

TimelinePlaybackNotifier::~TimelinePlaybackNotifier() {
    if (_service) {
        _service->clearTimers();
        _service->setOnState(nullptr);
        // The service is shared and may live on, while these callbacks hold a raw pointer to the
        // client that dies with this object.
        _service->setWriter(nullptr, nullptr);
    }
    // Released after the timers and the writer are gone, because a later write would claim
    // channels again.
    _client->release();
}

// Null is accepted and leaves the holder without a service. The old service is quieted before it
// is let go, since others may still hold it.
void TimelinePlaybackNotifier::setService(std::shared_ptr<TimelinePlaybackService> service) {
    if (_service) {
        _service->clearTimers();
        _service->setOnState(nullptr);
    }
    _service = std::move(service);
    if (!_service) return;
    _service->setOnState([this](TimelinePlayerData s) {
        // Stored before the signal, so that slots reading state() get the new values.
        _state = std::move(s);
        emit stateChanged();
    });
    TimelineLayerClient* client = _client.get();
    _service->setWriter([client](int u, int c, int v) { client->writeChannel(u, c, v); },
                        [client] { client->flush(); },
                        [client](bool begin) { client->group(begin); });
    _service->setStepTime([client](Monotonic due) { client->holdUntil(due); });
}

QFuture<void> TimelinePlaybackNotifier::initiate(ShowPtr show, bool autoPlay) {
    // Whatever the live-control pages set gives way to the preview.
    _mixer->output().releaseSource(DmxSource::manual);
    if (!_service) return readyFuture();
    return _service->initiate(std::move(show), autoPlay);
}

void TimelinePlaybackNotifier::play() {
    if (_service) _service->play();
}
// Time stops (or goes back to the start): the fade steps made for later do not come.
void TimelinePlaybackNotifier::stop() {
    _client->cancelAhead();
    if (_service) _service->stop();
}
void TimelinePlaybackNotifier::restart() {
    // Cancelled before the service restarts, so that steps the restart itself makes ahead are not
    // dropped with the old ones.
    _client->cancelAhead();
    if (_service) _service->restart();
}
void TimelinePlaybackNotifier::setRepeat(int repeat) {
    if (_service) _service->setRepeat(repeat);
}
void TimelinePlaybackNotifier::setOverrides(const ShowOverrides& overrides) {
    if (_service) _service->setOverrides(overrides);
}
// Leaves the service running: a later write from it claims its channel again.
void TimelinePlaybackNotifier::releaseOutput() {
    _client->release();
}

Provider<TimelinePlaybackNotifier> timelinePlaybackProvider{
    "timelinePlaybackProvider",
    [](Ref& ref) {
        return std::make_shared<TimelinePlaybackNotifier>(ref.read(timelineLayerMixerProvider));
    },
    true};

} // namespace kl
