#pragma once
// The play-show page's state (PlayShowPage.qml draws it): the loaded show, its player's state,
// the waveform's samples for the shared waveform view (Views/ShowWaveformView.qml) and the
// playhead's progress, the transport, the lock-out and the timecode chase with its
// diagnostics. The page primes its player once the show has loaded (a new service attached,
// the show baked or loaded from the cache), stops the show when another page covers it,
// re-primes the output when the application returns to the foreground, and holds the
// "play-show" wake lock while the show plays.
//
// UI thread only.

#include "Controllers/Helpers/clock.h"
#include "Controllers/ShowPlayback/playback_lockout.h"
#include "Controllers/ShowPlayback/show_waveform.h"
#include "Models/Data/show.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <optional>

namespace kl {

class ShowPlayer;
class WakelockCoordinator;

class PlayShowPageState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString body READ body NOTIFY changed)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed)
    // A word on a show that plays but not wholly as stored (a scene that could not be read);
    // empty otherwise.
    Q_PROPERTY(QString notice READ notice NOTIFY changed)
    Q_PROPERTY(QString positionText READ positionText NOTIFY changed)
    Q_PROPERTY(QString totalText READ totalText NOTIFY changed)
    Q_PROPERTY(bool complete READ complete NOTIFY changed)
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    Q_PROPERTY(QString playLabel READ playLabel NOTIFY changed)
    Q_PROPERTY(bool playing READ playing NOTIFY changed)
    Q_PROPERTY(bool loopOn READ loopOn NOTIFY changed)
    Q_PROPERTY(bool locked READ locked NOTIFY changed)
    Q_PROPERTY(kl::PlaybackLockout* lockout READ lockout CONSTANT)
    Q_PROPERTY(bool chaseEnabled READ chaseEnabled NOTIFY changed)
    Q_PROPERTY(QString offsetText READ offsetText NOTIFY changed)
    Q_PROPERTY(QString lockIndicatorText READ lockIndicatorText NOTIFY changed)
    Q_PROPERTY(QColor lockIndicatorColor READ lockIndicatorColor NOTIFY changed)
    Q_PROPERTY(QString driftLine READ driftLine NOTIFY changed)
    Q_PROPERTY(QString maxLine READ maxLine NOTIFY changed)
    Q_PROPERTY(QString tcLine READ tcLine NOTIFY changed)
    // The width the waveform has (the page binds it); the samples follow it and the show, and
    // stay the same list while only the playhead moves.
    Q_PROPERTY(
        double waveformWidth READ waveformWidth WRITE setWaveformWidth NOTIFY waveformChanged)
    Q_PROPERTY(QVariantList waveformSamples READ waveformSamples NOTIFY waveformChanged)
public:
    static constexpr auto kTick = std::chrono::milliseconds(16);

    PlayShowPageState(ShowPlayer* player, PlaybackLockout* lockout, WakelockCoordinator* wakelock,
                      QString showName, QObject* parent = nullptr);
    ~PlayShowPageState() override;

    // The show's load: a value, an absent show, or a failure.
    void showLoaded(ShowPtr show);
    void showMissing();
    void showFailed(const QString& error);
    // The tracked page name changed.
    void currentPageChanged(const QString& name);
    // The application is in the foreground again.
    void resumed();

    QString title() const { return _title; }
    // The show as last loaded; null while loading, when absent or after a failure.
    ShowPtr show() const { return _show; }
    QString body() const;
    QString errorMessage() const;
    QString notice() const { return _notice; }
    int displayedPositionMs() const;
    QString positionText() const { return formatMs(displayedPositionMs()); }
    QString totalText() const;
    bool complete() const;
    double progress() const;
    QString playLabel() const;
    bool playing() const;
    bool loopOn() const;
    bool locked() const;
    PlaybackLockout* lockout() const { return _lockout.data(); }
    bool chaseEnabled() const;
    QString offsetText() const;
    QString lockIndicatorText() const;
    QColor lockIndicatorColor() const;
    QString driftLine() const;
    QString maxLine() const;
    QString tcLine() const;

    // The waveform for an available width (computed again only when the count changes).
    Q_INVOKABLE int sampleCountFor(double availableWidth) const;
    const ShowWaveform& waveformFor(int sampleCount);
    double waveformWidth() const { return _waveformWidth; }
    void setWaveformWidth(double width);
    // [{intensity, color}] for the current width; empty without a show.
    QVariantList waveformSamples() const { return _waveformList; }

    Q_INVOKABLE void togglePlay();
    Q_INVOKABLE void stop();
    Q_INVOKABLE void blackout();
    Q_INVOKABLE void toggleLoop();
    Q_INVOKABLE void setChase(bool on);
    Q_INVOKABLE void offsetStep(int direction);
    // The back button: leaves the page unless the lock is on, which asks for the unlock
    // dialog instead. True when the page left.
    Q_INVOKABLE bool back();
    Q_INVOKABLE void retry();

    static QString formatMs(int ms);
    static QString formatOffset(int ms);

signals:
    void changed();
    void waveformChanged();
    void retryRequested();

private:
    void prime();
    void onPlayerState();
    void refreshWaveform();

    QPointer<ShowPlayer> _player;
    QPointer<PlaybackLockout> _lockout;
    QPointer<WakelockCoordinator> _wakelock;
    QString _title;
    ShowPtr _show;
    bool _loaded = false;
    bool _missing = false;
    std::optional<QString> _loadError;
    QString _notice;
    bool _primed = false;
    int _positionMs = 0;
    QString _lastStatus;
    bool _isCurrentPage = true;
    bool _wakeHeld = false;
    Timer _ticker;
    std::optional<ShowWaveform> _waveform;
    int _waveformSamples = 0;
    double _waveformWidth = 0;
    QVariantList _waveformList;
};

} // namespace kl
