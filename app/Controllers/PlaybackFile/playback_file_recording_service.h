#pragma once
// The recorder of live DMX: PlaybackFileRecordingService captures the universe the old
// keypad console sends into a PlaybackFileRecording: the universe when recording starts,
// then one frame for each packet that changes a channel, stamped with its capture time
// (kl::clock()), and at the stop the hold time of every frame and the length. It writes no
// file; the record page saves what it holds.
//
// PlaybackFileRecordingNotifier is its observable holder (playbackFileRecordingProvider):
// every change of the service's recording is published at once (changed()).
//
//   service.startRecording(startDmx); service.addFrameFromDMX(slots); service.stopRecording();
//
// UI thread only.

#include "Models/Data/zazezevu_playback_recording.h"
#include "Providers/core/state_container.h"

#include <QObject>
#include <functional>
#include <memory>
#include <optional>

namespace kl {

class PlaybackFileRecordingService {
public:
    using Listener = std::function<void(const PlaybackFileRecording&)>;
    explicit PlaybackFileRecordingService(PlaybackFileRecording recording)
        : _recording(std::move(recording)) {}

    const PlaybackFileRecording& recording() const { return _recording; }
    void setListener(Listener l) { _listener = std::move(l); }

    void clearRecording();
    void startRecording(const QByteArray& startDmx);
    // Adds a frame when at least one channel differs; nothing (and no publication) otherwise.
    void addFrameFromDMX(const QByteArray& values);
    void stopRecording();
    void updateTitle(const QString& title);
    void updateNotes(const QString& notes);
    void dispose() { _listener = nullptr; }

private:
    void emitState() {
        if (_listener) _listener(_recording);
    }
    qint64 capturedAt() const;

    PlaybackFileRecording _recording;
    // The monotonic time at startRecording; capture times are measured from it.
    std::optional<qint64> _startMonotonic;
    Listener _listener;
};

class PlaybackFileRecordingNotifier : public QObject {
    Q_OBJECT
    Q_PROPERTY(int frameCount READ frameCount NOTIFY changed)
    Q_PROPERTY(double totalTime READ totalTime NOTIFY changed)
public:
    explicit PlaybackFileRecordingNotifier(QObject* parent = nullptr);
    ~PlaybackFileRecordingNotifier() override;

    const PlaybackFileRecording& state() const { return _service ? _service->recording() : _empty; }
    int frameCount() const { return state().frameCount; }
    double totalTime() const { return double(state().totalTime); }

    void setService(std::unique_ptr<PlaybackFileRecordingService> service);
    void clearRecording();
    void startRecording(const QByteArray& startDmx);
    void addFrameFromDMX(const QByteArray& values);
    void stopRecording();
    void updateTitle(const QString& title);
    void updateNotes(const QString& notes);

signals:
    void changed();

private:
    std::unique_ptr<PlaybackFileRecordingService> _service;
    PlaybackFileRecording _empty = PlaybackFileRecording::empty();
};

extern Provider<PlaybackFileRecordingNotifier> playbackFileRecordingProvider;

} // namespace kl
