/*
 * Plays a recorded DMX file to a node frame by frame, with a notifier that holds the player for
 * the UI. initiate reads the file, initiateWithBytes parses it and starts it; then playFrom sends
 * a frame and sets a one-shot timer, and onFrameDue sends the next and sets the timer again. Both
 * measure against _anchor, the clock time at which frame 0 would have begun, so timer delays do
 * not add up. playFrom, play, stop, seek and clear share _index and _frameTimer, and each cancels
 * the pending timer so that two runs of frames never overlap.
 */
#include "Controllers/PlaybackFile/playback_file_playback_service.h"

#include "Controllers/Helpers/logs.h"

#include <QFileInfo>
#include <QPromise>

namespace kl {
namespace {
const QString kLogger = QStringLiteral("PlaybackNotifier");
}

// The hold is read from _services, not from the moved-from parameter, so _services has to be
// declared before _hold.
PlaybackFilePlaybackService::PlaybackFilePlaybackService(PlaybackServices services, QObject* parent)
    : QObject(parent), _services(std::move(services)), _hold(_services.hold) {}

PlaybackFilePlaybackService::~PlaybackFilePlaybackService() {
    dispose();
}

qint64 PlaybackFilePlaybackService::nowMs() const {
    // Frame times are spans, so they run on the monotonic clock: a step of the wall clock
    // (a time sync, a change of time zone by hand) must not drop or stretch frames.
    return clock().monotonicMs();
}

// Start time of a frame within the recording, as the sum of the holds before it: with holds of 40,
// 40 and 100 ms, index 2 gives 80 and index 3 gives the full 180. An index beyond the end gives
// the full length, and 0 or less gives 0.
qint64 PlaybackFilePlaybackService::offsetOf(int index) const {
    const auto& frames = _state.recordingFile.frames;
    qint64 sum = 0;
    for (int i = 0; i < index && i < int(frames.size()); ++i)
        sum += frames[std::size_t(i)].holdTime;
    return sum;
}

QFuture<void> PlaybackFilePlaybackService::initiate(const ShowPlaybackFileInfo& info) {
    // What played before stops now; the new recording starts once its file is read.
    _frameTimer.cancel();
    _index = 0;
    // Each request takes a new number. A read that ends after a newer request, or after dispose(),
    // finds a different number and is dropped.
    const int generation = ++_generation;
    if (!isRecordingFileName(info.filename)) {
        // Never handed to the reader: a name from a row or the cloud is not a path.
        initiateWithBytes(info, {});
        return QtFuture::makeReadyFuture();
    }
    if (!_services.readFile) return QtFuture::makeReadyFuture();
    return _guard.on(_services.readFile(info.filename))
        .then([this, info, generation](QByteArray bytes) {
            // The initiate asked last decides the recording.
            if (generation != _generation) return;
            if (bytes.isEmpty()) {
                // The reader logged why; the player says the file is not there, which a
                // "corrupt" message about 0 bytes would hide.
                _state.error = QStringLiteral("The recording file \"%1\" is missing or cannot be "
                                              "read")
                                   .arg(info.filename);
                _state.isPlaying = false;
                emitState();
                return;
            }
            initiateWithBytes(info, bytes);
        });
}

void PlaybackFilePlaybackService::initiateWithBytes(const ShowPlaybackFileInfo& info,
                                                    const QByteArray& bytes) {
    _frameTimer.cancel();
    PlaybackFileRecording base;
    base.title = info.title;
    base.filename = info.filename;
    base.notes = info.notes;
    base.totalTime = info.recordingLength;
    base.frameCount = info.frameCount;
    base.initialTime = info.creationDate;
    base.metaDataID = info.id;
    auto read = readZazezevuPlaybackFile(bytes, base);
    if (!read.ok()) {
        const QString message = read.error->message();
        Logs::error.print(QStringLiteral("Cannot play \"%1\": %2").arg(info.filename, message),
                          {.name = kLogger});
        _state.error = message;
        // Whatever played before was stopped when this recording was asked for; the state
        // must not go on saying it plays.
        _state.isPlaying = false;
        emitState();
        return;
    }
    // Only the chosen device survives a new recording; the old error, repeat setting and position
    // go back to their defaults. The state is reset before it is filled, or the new recording
    // would be wiped.
    const DeviceModel device = _state.device;
    _state = ZazezevuPlaybackFilePlayer{};
    _state.device = device;
    _state.recordingFile = std::move(*read.recording);
    _state.info = info;
    _state.isPlaying = true;
    _index = 0;
    startPreview();
    emitState();
}

// Universe and address are looked up for every frame, so a switched device takes effect with the
// next one. Without an address or a sender nothing goes out, but the timers of the callers run on.
void PlaybackFilePlaybackService::setFullFrame(const QByteArray& values) {
    _packet.copyDmxToPacket(values);
    const int universe = _services.universeOf ? _services.universeOf(_state.device.mac) : 0;
    // A universe the lookup could not find (a negative one) goes to universe 0.
    _packet.setUniverse(std::max(universe, 0));
    const auto ip = _services.addressOf ? _services.addressOf(_state.device.mac) : std::nullopt;
    if (!ip || !_services.send) return;
    // Held before its first frame: no flush of the engine comes between the two.
    _hold.drive(_packet.universe(), *ip);
    _services.send(1, _packet.udpPacket(), *ip, QStringLiteral("DMX Data"));
}

void PlaybackFilePlaybackService::startPreview() {
    playFrom(_index);
}

void PlaybackFilePlaybackService::playFrom(int index) {
    _frameTimer.cancel();
    const auto& frames = _state.recordingFile.frames;
    if (index < 0 || index >= int(frames.size())) return;
    _index = index;
    // Sets the anchor back by the frame's own offset: starting at offset 80 when the clock reads
    // 1000 gives 920, so the elapsed time is 80 from the outset.
    _anchor = nowMs() - offsetOf(index);
    setFullFrame(frames[std::size_t(index)].dmxValues);
    // A negative hold in the recording counts as 0.
    const qint64 wait = std::max<qint64>(0, frames[std::size_t(index)].holdTime);
    _frameTimer = clock().singleShot(std::chrono::milliseconds(wait), [this] { onFrameDue(); });
}

void PlaybackFilePlaybackService::onFrameDue() {
    if (!_state.isPlaying) return;
    const auto& frames = _state.recordingFile.frames;
    const int last = int(frames.size()) - 1;
    ++_index;
    // No new timer is set, so the last frame sent stands. _index is left one past the last frame,
    // a position from which play() begins again at 0 once it reaches frameCount.
    if (_index > last) return; // the end: the player bar ends or repeats play
    const qint64 elapsed = nowMs() - _anchor;
    // A frame whose whole window has already passed is dropped, so the ones after it keep
    // their places in time.
    while (_index < last && offsetOf(_index + 1) <= elapsed)
        ++_index;
    // With holds of 40 ms and a timer that fires at 130 ms, frames 1 and 2 are already over (80
    // and 120), so frame 3 goes out and waits 160 - 130 = 30 ms. The last frame is sent however
    // late it is.
    setFullFrame(frames[std::size_t(_index)].dmxValues);
    const qint64 wait = std::max<qint64>(0, offsetOf(_index + 1) - elapsed);
    _frameTimer = clock().singleShot(std::chrono::milliseconds(wait), [this] { onFrameDue(); });
}

void PlaybackFilePlaybackService::play() {
    _frameTimer.cancel();
    if (_state.recordingFile.frames.empty()) return;
    if (_index >= _state.recordingFile.frameCount) _index = 0;
    _state.isPlaying = true;
    // The frame at _index is sent again and held for its full time, since playFrom sets a new
    // anchor.
    startPreview();
    emitState();
}

void PlaybackFilePlaybackService::stop() {
    _frameTimer.cancel();
    // Released after the timer is cancelled, because another frame would take the hold again
    // through setFullFrame.
    _hold.release();
    _index = 0;
    _state.isPlaying = false;
    _state.currentFrame = 0;
    _state.currentTime = 0;
    emitState();
}

void PlaybackFilePlaybackService::seek(bool forward) {
    const auto& frames = _state.recordingFile.frames;
    if (frames.empty()) return;
    const int last = int(frames.size()) - 1;
    _index += forward ? 1 : -1;
    _frameTimer.cancel();
    // Stepping past the end shows the last frame and rewinds to 0 without a timer, so no frame
    // follows until playback is started again.
    if (_index > last) {
        setFullFrame(frames[std::size_t(last)].dmxValues);
        _index = 0;
    } else if (_index >= 1) {
        // While playing, the jump sets a new anchor and goes on from there; otherwise the frame is
        // sent once and stands.
        if (_state.isPlaying)
            playFrom(_index);
        else
            setFullFrame(frames[std::size_t(_index)].dmxValues);
    } else {
        // At the beginning, playing restarts with frame 0, while a halted player sends the
        // recording's starting values instead of a frame.
        _index = 0;
        if (_state.isPlaying)
            startPreview();
        else
            setFullFrame(_state.recordingFile.startingDMX);
    }
    _state.currentFrame = _index;
    emitState();
}

void PlaybackFilePlaybackService::toggleRepeat() {
    _state.isRepeating = !_state.isRepeating;
    emitState();
}

void PlaybackFilePlaybackService::switchDevice(const DeviceModel& device) {
    // The node left behind is the engine's again; the next frame holds the new one.
    if (device.mac != _state.device.mac) _hold.release();
    _state.device = device;
    emitState();
}

void PlaybackFilePlaybackService::resetDevice() {
    switchDevice(DeviceModel::broadcastDevice());
}

void PlaybackFilePlaybackService::clear() {
    _frameTimer.cancel();
    _hold.release();
    _index = 0;
    // The device is a choice of the user, not part of the recording, so it outlives the reset.
    const DeviceModel device = _state.device;
    _state = ZazezevuPlaybackFilePlayer{};
    _state.device = device;
    emitState();
}

// The share of the total time that lies before frame _index + offset. With _index 1, offset 1, two
// holds of 40 ms and a total of 200 ms the result is 80 / 200 = 0.4. Positions outside
// 1..frameCount and a total of 0 give 0, which also avoids the division by zero.
double PlaybackFilePlaybackService::calculateProgressOfCurrentFrame(int offset) const {
    const int n = _index + offset;
    const auto& r = _state.recordingFile;
    if (n <= 0 || n > r.frameCount || r.totalTime <= 0) return 0.0;
    return double(offsetOf(n)) / double(r.totalTime);
}

std::optional<ShowPlaybackFileInfo> PlaybackFilePlaybackService::extractShowInfo() const {
    // The loaded row's own information: its cloud id is the one it has, never a local id.
    if (_state.info) return _state.info;
    const auto& r = _state.recordingFile;
    // Without a file name no recording is loaded. Otherwise the information is rebuilt from the
    // recording, and its id stays as the constructor left it.
    if (r.filename.isEmpty()) return std::nullopt;
    ShowPlaybackFileInfo info(r.filename);
    info.title = r.title;
    info.notes = r.notes;
    info.recordingLength = int(r.totalTime);
    info.frameCount = r.frameCount;
    info.creationDate = r.initialTime;
    return info;
}

// Runs twice when the holder drops a service, once called by the holder and once from the
// destructor, so each step must bear repeating. Clearing the listener keeps late changes from
// reaching the notifier.
void PlaybackFilePlaybackService::dispose() {
    _frameTimer.cancel();
    _hold.release();
    ++_generation;
    _listener = nullptr;
}

// ---- holder ----

PlaybackFilePlaybackNotifier::~PlaybackFilePlaybackNotifier() {
    if (_service) _service->dispose();
}

void PlaybackFilePlaybackNotifier::setService(std::unique_ptr<PlaybackFilePlaybackService> s) {
    // The old service lets go of its timer and its node before the new one takes its place.
    if (_service) _service->dispose();
    _service = std::move(s);
    if (_service)
        _service->setListener([this](const ZazezevuPlaybackFilePlayer&) { emit changed(); });
    emit changed();
}

QFuture<void> PlaybackFilePlaybackNotifier::initiate(const ShowPlaybackFileInfo& info) {
    if (!_service) return QtFuture::makeReadyFuture();
    const QString path = recordingFilePath(info.filename);
    if (path.isEmpty()) {
        Logs::error.print(QStringLiteral("Refused recording file name \"%1\"").arg(info.filename),
                          {.name = kLogger});
        // The service still gets the request, without bytes, so that the pending frame of the
        // earlier recording is cancelled.
        _service->initiateWithBytes(info, {});
        return QtFuture::makeReadyFuture();
    }
    if (!QFileInfo::exists(path) && fetchMissing) {
        Logs::info.print(QStringLiteral("Binary file missing for \"%1\" — downloading on-demand")
                             .arg(info.title),
                         {.name = kLogger});
        // Finishes also when the download fails or the service is gone by then; a failed download
        // reaches the caller only through the log.
        auto done = std::make_shared<QPromise<void>>();
        done->start();
        _guard.on(fetchMissing(info))
            .then([this, info, done] {
                // Checked again because setService may have removed the service during the
                // download; if it was replaced, the new one plays the file.
                if (!_service) return done->finish();
                _service->initiate(info).then([done] { done->finish(); });
            })
            .onFailed([info, done](const std::exception& e) {
                Logs::error.print(
                    QStringLiteral("On-demand download failed for \"%1\"").arg(info.filename),
                    {.error = QString::fromUtf8(e.what()), .name = kLogger});
                done->finish();
            });
        return done->future();
    }
    return _service->initiate(info);
}

void PlaybackFilePlaybackNotifier::play() {
    if (_service) _service->play();
}
void PlaybackFilePlaybackNotifier::stop() {
    if (_service) _service->stop();
}
void PlaybackFilePlaybackNotifier::seek(bool forward) {
    if (_service) _service->seek(forward);
}
void PlaybackFilePlaybackNotifier::toggleRepeat() {
    if (_service) _service->toggleRepeat();
}
void PlaybackFilePlaybackNotifier::switchDevice(const DeviceModel& device) {
    if (_service) _service->switchDevice(device);
}
void PlaybackFilePlaybackNotifier::resetDevice() {
    if (_service) _service->resetDevice();
}
void PlaybackFilePlaybackNotifier::clear() {
    if (_service) _service->clear();
}
double PlaybackFilePlaybackNotifier::calculateProgressOfCurrentFrame(int offset) const {
    // Without a service the queries give neutral values and the commands above do nothing, so
    // callers need not check for one.
    return _service ? _service->calculateProgressOfCurrentFrame(offset) : 0.0;
}
std::optional<ShowPlaybackFileInfo> PlaybackFilePlaybackNotifier::extractShowInfo() const {
    return _service ? _service->extractShowInfo() : std::nullopt;
}

Provider<PlaybackFilePlaybackNotifier> playbackFilePlaybackProvider{
    "playbackFilePlaybackProvider",
    [](Ref&) { return std::make_shared<PlaybackFilePlaybackNotifier>(); }, true};

} // namespace kl
