#pragma once
// The local player of node recordings: PlaybackFilePlaybackService plays a stored recording
// to one node as ArtDmx, one packet per frame, straight to the node's address (not through
// the DMX merge). Frames are timed from the recording's hold times against the moment play
// started (kl::clock()), so a late timer never delays the frames after it: each frame goes
// out at its own offset from the start, and a frame whose whole window has passed is
// dropped. It offers play, stop, a step to the next or previous frame ("scene"), repeat, the
// target node, and the recording's information for the upload to the node.
//
// The player is its universe's one writer at the node: from the first frame it sends (playing,
// or a step while stopped) it holds that universe at the node's address, however long a frame
// stands, and gives it back when it stops, is cleared, switches node or goes (dispose, or the
// page that owns it closing); the engine's own values then reach the node at its next flush.
//
// ZazezevuPlaybackFilePlayer is the player state; PlaybackFilePlaybackNotifier
// (playbackFilePlaybackProvider) publishes it. A recording file that cannot be used puts its
// CorruptRecording message in the state's `error`, which the player bar shows; nothing plays.
//
//   service.initiate(info);   // reads the file, then plays it from the start
//
// UI thread only; file reads run on the pool and come back to the UI thread.

#include "Controllers/Helpers/clock.h"
#include "Controllers/Helpers/future_guard.h"
#include "Models/Data/artnet/artnet_data_packet.h"
#include "Models/Data/device_model.h"
#include "Models/Data/show_playback_file_info.h"
#include "Models/Data/zazezevu_playback_recording.h"
#include "Providers/core/state_container.h"
#include "Providers/network/universe_hold.h"

#include <QFuture>
#include <QHostAddress>
#include <QObject>
#include <functional>
#include <memory>

namespace kl {

struct ZazezevuPlaybackFilePlayer {
    DeviceModel device = DeviceModel::broadcastDevice();
    PlaybackFileRecording recordingFile;
    bool isPlaying = false;
    bool isRepeating = false;
    bool shouldPlayAtStart = false;
    int currentFrame = 0;
    int currentTime = 0;
    // The information of the loaded recording (none while nothing is loaded).
    std::optional<ShowPlaybackFileInfo> info;
    // Why the last recording asked for could not be played (empty: none).
    QString error;
};

struct PlaybackServices {
    // The node's address; none sends nothing.
    std::function<std::optional<QHostAddress>(const Mac&)> addressOf;
    // The universe to send to; never negative.
    std::function<int(const Mac&)> universeOf;
    std::function<void(int count, const QByteArray& bytes, const QHostAddress& ip,
                       const QString& description)>
        send;
    // The recording file's bytes (empty when unreadable).
    std::function<QFuture<QByteArray>(const QString& fileName)> readFile;
    // Holds (true) or gives back (false) the universe at the node's address (UniverseHold's
    // claim); none holds nothing.
    UniverseHold::Claim hold;
};

class PlaybackFilePlaybackService : public QObject {
    Q_OBJECT
public:
    using Listener = std::function<void(const ZazezevuPlaybackFilePlayer&)>;
    explicit PlaybackFilePlaybackService(PlaybackServices services, QObject* parent = nullptr);
    ~PlaybackFilePlaybackService() override;

    const ZazezevuPlaybackFilePlayer& state() const { return _state; }
    void setListener(Listener l) { _listener = std::move(l); }

    // Loads the recording's file and plays it from the start; completes when it plays or
    // has been refused (state().error).
    QFuture<void> initiate(const ShowPlaybackFileInfo& info);
    // Plays a recording already in memory (the file's content), as initiate does after reading.
    void initiateWithBytes(const ShowPlaybackFileInfo& info, const QByteArray& bytes);
    void play();
    void stop();
    void seek(bool forward);
    void toggleRepeat();
    void switchDevice(const DeviceModel& device);
    void resetDevice();
    void clear();
    double calculateProgressOfCurrentFrame(int offset) const;
    std::optional<ShowPlaybackFileInfo> extractShowInfo() const;
    void dispose();

    int currentIndex() const { return _index; }

private:
    void emitState() {
        if (_listener) _listener(_state);
    }
    void setFullFrame(const QByteArray& values);
    void startPreview();
    void playFrom(int index);
    void onFrameDue();
    qint64 offsetOf(int index) const; // ms from the start frame to frame `index`
    qint64 nowMs() const;

    PlaybackServices _services;
    UniverseHold _hold;
    ArtnetDataPacket _packet;
    ZazezevuPlaybackFilePlayer _state;
    int _index = 0;
    Timer _frameTimer;
    qint64 _anchor = 0; // the clock's ms at which the start frame began (for this run)
    int _generation = 0;
    Listener _listener;
    FutureGuard _guard; // last: its continuations go before the state they touch
};

class PlaybackFilePlaybackNotifier : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY changed)
    Q_PROPERTY(bool isRepeating READ isRepeating NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(double totalTime READ totalTime NOTIFY changed)
    Q_PROPERTY(QString deviceMac READ deviceMac NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
public:
    explicit PlaybackFilePlaybackNotifier(QObject* parent = nullptr) : QObject(parent) {}
    ~PlaybackFilePlaybackNotifier() override;

    const ZazezevuPlaybackFilePlayer& state() const {
        return _service ? _service->state() : _empty;
    }
    PlaybackFilePlaybackService* service() const { return _service.get(); }
    bool isPlaying() const { return state().isPlaying; }
    bool isRepeating() const { return state().isRepeating; }
    QString title() const { return state().recordingFile.title; }
    double totalTime() const { return double(state().recordingFile.totalTime); }
    QString deviceMac() const { return state().device.mac.toString(); }
    QString error() const { return state().error; }

    void setService(std::unique_ptr<PlaybackFilePlaybackService> service);
    // Makes sure the file is there (fetching a missing one), then the service's initiate.
    QFuture<void> initiate(const ShowPlaybackFileInfo& info);
    // Fetches a recording file missing from the folder (cloud storage); set by the page.
    std::function<QFuture<void>(const ShowPlaybackFileInfo&)> fetchMissing;

    Q_INVOKABLE void play();
    Q_INVOKABLE void stop();
    Q_INVOKABLE void seek(bool forward);
    Q_INVOKABLE void toggleRepeat();
    void switchDevice(const DeviceModel& device);
    Q_INVOKABLE void resetDevice();
    Q_INVOKABLE void clear();
    Q_INVOKABLE double calculateProgressOfCurrentFrame(int offset) const;
    std::optional<ShowPlaybackFileInfo> extractShowInfo() const;

signals:
    void changed();

private:
    std::unique_ptr<PlaybackFilePlaybackService> _service;
    ZazezevuPlaybackFilePlayer _empty;
    FutureGuard _guard; // last: its continuations go before the service they reach
};

extern Provider<PlaybackFilePlaybackNotifier> playbackFilePlaybackProvider;

} // namespace kl
