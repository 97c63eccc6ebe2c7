#include "Controllers/PlaybackFile/playback_file_recording_service.h"

#include "Controllers/Helpers/clock.h"

namespace kl {
namespace {
qint64 nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(clock().now().time_since_epoch())
        .count();
}
} // namespace

qint64 PlaybackFileRecordingService::capturedAt() const {
    // The start is a wall time (the recording's date); what follows is measured on the
    // monotonic clock from there, so a step of the wall clock while recording cannot give a
    // frame a negative or a days-long hold time.
    if (!_startMonotonic) return nowMs();
    return _recording.initialTime + (clock().monotonicMs() - *_startMonotonic);
}

void PlaybackFileRecordingService::clearRecording() {
    _recording = PlaybackFileRecording::empty();
    _startMonotonic.reset();
    emitState();
}

void PlaybackFileRecordingService::startRecording(const QByteArray& startDmx) {
    _recording.initialTime = nowMs();
    _startMonotonic = clock().monotonicMs();
    QByteArray start = startDmx.left(PlaybackFileRecording::kChannels);
    start.append(QByteArray(PlaybackFileRecording::kChannels - start.size(), 0));
    _recording.startingDMX = start;
    emitState();
}

void PlaybackFileRecordingService::addFrameFromDMX(const QByteArray& values) {
    auto frame = _recording.buildFrameFromDMX(values);
    if (frame.diffCount == 0) return;
    frame.timestamp = capturedAt();
    if (_recording.frameCount < 1 || _recording.frames.empty())
        _recording.initialDelay = frame.timestamp - _recording.initialTime;
    else
        _recording.frames.back().holdTime = frame.timestamp - _recording.frames.back().timestamp;
    _recording.frames.push_back(std::move(frame));
    _recording.frameCount += 1;
    emitState();
}

void PlaybackFileRecordingService::stopRecording() {
    if (!_recording.frames.empty()) {
        auto& last = _recording.frames.back();
        last.holdTime = capturedAt() - last.timestamp;
        qint64 total = _recording.initialDelay;
        for (const auto& f : _recording.frames)
            total += f.holdTime;
        _recording.totalTime = total;
    }
    emitState();
}

void PlaybackFileRecordingService::updateTitle(const QString& title) {
    _recording.title = title;
    emitState();
}

void PlaybackFileRecordingService::updateNotes(const QString& notes) {
    _recording.notes = notes;
    emitState();
}

PlaybackFileRecordingNotifier::PlaybackFileRecordingNotifier(QObject* parent) : QObject(parent) {}

PlaybackFileRecordingNotifier::~PlaybackFileRecordingNotifier() {
    if (_service) _service->dispose();
}

void PlaybackFileRecordingNotifier::setService(
    std::unique_ptr<PlaybackFileRecordingService> service) {
    if (_service) _service->dispose();
    _service = std::move(service);
    if (_service) _service->setListener([this](const PlaybackFileRecording&) { emit changed(); });
    emit changed();
}

void PlaybackFileRecordingNotifier::clearRecording() {
    if (_service) _service->clearRecording();
}
void PlaybackFileRecordingNotifier::startRecording(const QByteArray& startDmx) {
    if (_service) _service->startRecording(startDmx);
}
void PlaybackFileRecordingNotifier::addFrameFromDMX(const QByteArray& values) {
    if (_service) _service->addFrameFromDMX(values);
}
void PlaybackFileRecordingNotifier::stopRecording() {
    if (_service) _service->stopRecording();
}
void PlaybackFileRecordingNotifier::updateTitle(const QString& title) {
    if (_service) _service->updateTitle(title);
}
void PlaybackFileRecordingNotifier::updateNotes(const QString& notes) {
    if (_service) _service->updateNotes(notes);
}

Provider<PlaybackFileRecordingNotifier> playbackFileRecordingProvider{
    "playbackFileRecordingProvider",
    [](Ref&) { return std::make_shared<PlaybackFileRecordingNotifier>(); }, true};

} // namespace kl
