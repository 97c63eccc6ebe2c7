#include "Pages/Show/play_show_page.h"

#include "Controllers/Helpers/app_navigator.h"
#include "Controllers/Helpers/show_hydration_helpers.h"
#include "Controllers/ShowPlayback/playback_lockout.h"
#include "Providers/network/wake_lock_coordinator.h"
#include "Providers/views/show_player_provider.h"
#include "Views/Decorations/kl_colors.h"

#include <algorithm>
#include <cmath>

namespace kl {
namespace {
const QString kRoute = QStringLiteral("play-show");
const QString kWakeTag = QStringLiteral("play-show");
const QColor kGreen = QColor::fromRgba(0xFF2ECC71);
} // namespace

PlayShowPageState::PlayShowPageState(ShowPlayer* player, PlaybackLockout* lockout,
                                     WakelockCoordinator* wakelock, QString showName,
                                     QObject* parent)
    : QObject(parent), _player(player), _lockout(lockout), _wakelock(wakelock),
      _title(std::move(showName)) {
    if (_player) {
        connect(_player, &ShowPlayer::stateChanged, this, &PlayShowPageState::onPlayerState);
        _lastStatus = _player->statusName();
    }
    if (_lockout) connect(_lockout, &PlaybackLockout::changed, this, &PlayShowPageState::changed);
}

PlayShowPageState::~PlayShowPageState() {
    _ticker.cancel();
    if (_wakeHeld && _wakelock) _wakelock->release(kWakeTag);
}

void PlayShowPageState::showLoaded(ShowPtr show) {
    // A scene whose look no longer reads plays without it, as the rest of the show plays as
    // stored; the page says which scene that is, so that the darkness is not taken for the
    // show's own.
    _notice = show ? unreadableSceneIn(*show) : QString();
    _loaded = true;
    _missing = !show;
    _loadError.reset();
    _show = std::move(show);
    _waveform.reset();
    prime();
    refreshWaveform();
    emit changed();
}

void PlayShowPageState::showMissing() {
    showLoaded(nullptr);
}

void PlayShowPageState::showFailed(const QString& error) {
    _notice.clear();
    _loaded = false;
    _loadError = error;
    emit changed();
}

void PlayShowPageState::prime() {
    if (_primed || !_show || !_player) return;
    _primed = true;
    _player->attach(std::make_unique<ShowPlayerService>());
    _player->bake(_show);
}

void PlayShowPageState::onPlayerState() {
    const QString status = _player->statusName();
    if (status != _lastStatus) {
        _lastStatus = status;
        _positionMs = _player->state().positionMs;
        const bool isPlaying = status == QStringLiteral("playing");
        if (isPlaying && !_ticker.active()) {
            _ticker = clock().periodic(kTick, [this] {
                const int p = _player ? _player->positionMs() : 0;
                if (p != _positionMs) {
                    _positionMs = p;
                    emit changed();
                }
            });
        } else if (!isPlaying) {
            _ticker.cancel();
        }
        // The machine stays awake while the show plays.
        if (_wakelock && isPlaying != _wakeHeld) {
            _wakeHeld = isPlaying;
            if (isPlaying)
                _wakelock->acquire(kWakeTag);
            else
                _wakelock->release(kWakeTag);
        }
    }
    emit changed();
}

void PlayShowPageState::currentPageChanged(const QString& name) {
    const bool now = name == kRoute;
    if (_isCurrentPage && !now && _player) _player->stop();
    _isCurrentPage = now;
}

void PlayShowPageState::resumed() {
    if (_primed && _player) _player->markNeedsReprime();
}

QString PlayShowPageState::body() const {
    if (_loadError) return QStringLiteral("error");
    if (_player && _player->state().status == ShowPlayerStatus::error)
        return QStringLiteral("error");
    if (_loaded && _missing) return QStringLiteral("error");
    if (_loaded && _player && _player->state().status != ShowPlayerStatus::preparing)
        return QStringLiteral("player");
    return QStringLiteral("preparing");
}

QString PlayShowPageState::errorMessage() const {
    if (_loadError) return QStringLiteral("Could not load this show.\n") + *_loadError;
    if (_player && _player->state().status == ShowPlayerStatus::error) {
        const QString e = _player->errorText();
        return e.isEmpty() ? QStringLiteral("Could not prepare this show.") : e;
    }
    if (_loaded && _missing) return QStringLiteral("Show not found.");
    return {};
}

bool PlayShowPageState::playing() const {
    return _player && _player->state().status == ShowPlayerStatus::playing;
}

int PlayShowPageState::displayedPositionMs() const {
    if (!_player) return 0;
    return playing() ? _positionMs : _player->state().positionMs;
}

QString PlayShowPageState::totalText() const {
    return formatMs(_player ? _player->totalMs() : 0);
}

bool PlayShowPageState::complete() const {
    return _player && _player->state().status == ShowPlayerStatus::completed;
}

double PlayShowPageState::progress() const {
    const int total = _player ? _player->totalMs() : 0;
    if (total <= 0) return 0;
    return std::clamp(double(displayedPositionMs()) / total, 0.0, 1.0);
}

QString PlayShowPageState::playLabel() const {
    if (playing()) return QStringLiteral("Pause");
    if (_player && _player->state().status == ShowPlayerStatus::paused)
        return QStringLiteral("Resume");
    return QStringLiteral("Play");
}

bool PlayShowPageState::loopOn() const {
    return _player && _player->loop();
}
bool PlayShowPageState::locked() const {
    return _lockout && _lockout->locked();
}
bool PlayShowPageState::chaseEnabled() const {
    return _player && _player->chaseEnabled();
}
QString PlayShowPageState::offsetText() const {
    return formatOffset(_player ? _player->chaseOffsetMs() : 0);
}

QString PlayShowPageState::lockIndicatorText() const {
    const auto l = _player ? _player->state().chaseLock : ChaseLockState::off;
    switch (l) {
    case ChaseLockState::off:
        return QStringLiteral("Waiting for timecode");
    case ChaseLockState::acquiring:
        return QStringLiteral("Acquiring…");
    case ChaseLockState::locked:
        return QStringLiteral("Locked to audio");
    case ChaseLockState::holding:
        return QStringLiteral("Audio paused — holding");
    case ChaseLockState::freewheel:
        return QStringLiteral("No timecode — free-running");
    }
    return {};
}

QColor PlayShowPageState::lockIndicatorColor() const {
    const auto l = _player ? _player->state().chaseLock : ChaseLockState::off;
    switch (l) {
    case ChaseLockState::acquiring:
    case ChaseLockState::freewheel:
        return KLColors::orange;
    case ChaseLockState::locked:
        return kGreen;
    default:
        return KLColors::lightGrey;
    }
}

QString PlayShowPageState::driftLine() const {
    if (!_player) return {};
    const int e = _player->chaseErrorMs();
    return QStringLiteral("drift %1%2 ms    %3×")
        .arg(e >= 1 ? "+" : "")
        .arg(e)
        .arg(_player->chaseRate(), 0, 'f', 3);
}

QString PlayShowPageState::maxLine() const {
    if (!_player) return {};
    return QStringLiteral("max ±%1 ms · dropouts %2 · re-sync %3")
        .arg(_player->chaseMaxDriftMs())
        .arg(_player->chaseDropoutCount())
        .arg(_player->chaseResyncCount());
}

QString PlayShowPageState::tcLine() const {
    if (!_player) return {};
    return QStringLiteral("TC age %1 ms · TC step %2 ms · stalls %3")
        .arg(_player->chaseTcAgeMs())
        .arg(_player->chaseTcUpdateIntervalMs())
        .arg(_player->reprimeCount());
}

int PlayShowPageState::sampleCountFor(double availableWidth) const {
    const double width = std::max(1.0, std::min(availableWidth, 820.0) - 68);
    const int count = int(std::lround(width / 64.0)) * 64;
    return std::clamp(count, 200, 1500);
}

const ShowWaveform& PlayShowPageState::waveformFor(int sampleCount) {
    static const ShowWaveform none;
    if (!_show) return none;
    if (!_waveform || _waveformSamples != sampleCount) {
        _waveform = computeShowWaveform(*_show, KLColors::blue, sampleCount);
        _waveformSamples = sampleCount;
    }
    return *_waveform;
}

void PlayShowPageState::setWaveformWidth(double width) {
    if (width == _waveformWidth) return;
    _waveformWidth = width;
    refreshWaveform();
}

void PlayShowPageState::refreshWaveform() {
    // The column around the waveform is 68 px wider than the waveform itself.
    const int count = sampleCountFor(_waveformWidth + 68);
    if (_show && _waveform && _waveformSamples == count && !_waveformList.isEmpty()) return;
    QVariantList list;
    if (_show && _waveformWidth > 0)
        for (const auto& sample : waveformFor(count).samples)
            list.append(QVariantMap{{QStringLiteral("intensity"), sample.intensity},
                                    {QStringLiteral("color"), sample.color}});
    // The show comes again on every stored change of its records, most of them leaving its
    // looks as they were (a save giving its scenes their server ids): the bars are redrawn only
    // when they differ, since building them holds the UI thread past a playing show's frame.
    if (list == _waveformList) return;
    _waveformList = std::move(list);
    emit waveformChanged();
}

void PlayShowPageState::togglePlay() {
    if (!_player) return;
    if (playing())
        _player->pause();
    else
        _player->play();
}
void PlayShowPageState::stop() {
    if (_player) _player->stop();
}
void PlayShowPageState::blackout() {
    if (_player) _player->blackout();
}
void PlayShowPageState::toggleLoop() {
    if (_player) _player->setLoop(!_player->loop());
}
void PlayShowPageState::setChase(bool on) {
    if (_player && !locked()) _player->setChaseEnabled(on);
}
void PlayShowPageState::offsetStep(int direction) {
    if (!_player || locked()) return;
    _player->setChaseOffset(
        std::clamp(_player->chaseOffsetMs() + (direction < 0 ? -10 : 10), -1000, 1000));
}
bool PlayShowPageState::back() {
    if (locked()) {
        _lockout->requestUnlock();
        return false;
    }
    auto* nav = AppNavigator::instance();
    return nav && nav->pop();
}

void PlayShowPageState::retry() {
    _primed = false;
    _loaded = false;
    _loadError.reset();
    emit changed();
    emit retryRequested();
}

QString PlayShowPageState::formatMs(int ms) {
    ms = std::max(ms, 0);
    return QStringLiteral("%1:%2").arg(ms / 60000).arg((ms / 1000) % 60, 2, 10, QChar('0'));
}

QString PlayShowPageState::formatOffset(int ms) {
    return (ms >= 1 ? QStringLiteral("+") : QString()) + QString::number(ms) +
           QStringLiteral(" ms");
}

} // namespace kl
