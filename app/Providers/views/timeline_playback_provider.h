#pragma once
// The state holder of the live timeline player (the preview of the timeline pages): owns one
// TimelinePlaybackService at a time, wires its values into the shared `timeline` layer as a
// client of its own, publishes its TimelinePlayerData (a copy) and forwards the transport.
//
//   kl::TimelinePlaybackNotifier holder(mixer);
//   holder.setService(std::make_shared<kl::TimelinePlaybackService>(engine, tracking));
//   holder.initiate(show, /*autoPlay=*/true);   // drops the live-control (manual) values first
//   holder.releaseOutput();                     // the page is left: only our channels go
//
// Without a service every forwarding call does nothing. Destroying the holder cancels the
// service's timers and releases the channels it wrote (and nobody else's).
// UI thread only.

#include "Controllers/Timeline/timeline_playback_service.h"
#include "Providers/core/state_container.h"
#include "Providers/views/timeline_layer_mixer.h"

#include <QObject>
#include <memory>

namespace kl {

class TimelinePlaybackNotifier : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY stateChanged)
    Q_PROPERTY(bool buffered READ buffered NOTIFY stateChanged)
    Q_PROPERTY(int repeat READ repeat NOTIFY stateChanged)
public:
    explicit TimelinePlaybackNotifier(std::shared_ptr<TimelineLayerMixer> mixer,
                                      QObject* parent = nullptr);
    ~TimelinePlaybackNotifier() override;

    TimelinePlayerData state() const { return _state; }
    bool isPlaying() const { return _state.isPlaying; }
    bool buffered() const { return _state.buffered; }
    int repeat() const { return _state.repeat; }
    TimelinePlaybackService* service() const { return _service.get(); }

    void setService(std::shared_ptr<TimelinePlaybackService> service);
    QFuture<void> initiate(ShowPtr show, bool autoPlay = false);
    Q_INVOKABLE void play();
    Q_INVOKABLE void stop();
    Q_INVOKABLE void restart();
    Q_INVOKABLE void setRepeat(int repeat);
    void setOverrides(const ShowOverrides& overrides);
    // Takes the channels the live player wrote out of the layer.
    Q_INVOKABLE void releaseOutput();

signals:
    void stateChanged();

private:
    std::shared_ptr<TimelineLayerMixer> _mixer;
    std::shared_ptr<TimelinePlaybackService> _service;
    std::unique_ptr<TimelineLayerClient> _client;
    TimelinePlayerData _state;
};

// The application's live player holder; disposed (timers cancelled, its channels released)
// when its last user lets go, and the next user gets one without a service.
extern Provider<TimelinePlaybackNotifier> timelinePlaybackProvider;

} // namespace kl
