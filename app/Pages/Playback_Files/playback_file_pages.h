#pragma once
// The states of the node recording pages, for their QML:
//  - PlaybackFileListState: "Your Recordings" (route "playback-file-list", for one node's
//    MAC): the stored recordings newest first, the device bar that picks the node the player
//    sends to, each row's details / upload / play buttons, the add button, and the player
//    bar (PlaybackFileBottomPlayer: title, progress, repeat, previous, play/stop, next,
//    upload). The bar's progress runs on kl::clock() and ends or repeats play.
//  - RecordPlaybackFileState: the record page (route "create-playback-file"): pick a node,
//    record what the old keypad console sends to it, name and save.
//  - PlaybackFileDetailsState: one recording (route "playback-file-details"): its date,
//    length, frames and notes; rename, edit the notes, delete. A rename the store refuses
//    is told in a toast and the page shows the stored title and notes again.
//  - RecordingNodeCardsState: the legacy node's recordings card and show player cards, on the
//    configuration page's Tools tab (and on the route "dravo-recording-cards").
//
// Saving writes the file first (atomically, on the pool), then its row (a retry after a
// failure reuses the row and the file name), then starts the cloud upload without waiting.
// Two recordings never share a file: a name already used in the folder or by a row gets
// "_2", "_3", ...
//
// Every outside reach goes through RecordingPageServices (tests replace the parts).
// UI thread only.

#include "Controllers/Helpers/future_guard.h"
#include "Controllers/PlaybackFile/playback_file_playback_service.h"
#include "Controllers/PlaybackFile/playback_file_recording_service.h"
#include "Controllers/PlaybackFile/playback_file_upload.h"
#include "Controllers/PlaybackFile/show_player_card.h"
#include "Models/Data/flat/playback_file_snapshot.h"
#include "Models/Data/show_playback_file_info.h"
#include "Providers/core/state_container.h"

#include <QFuture>
#include <QObject>
#include <QUrl>
#include <QVariantList>
#include <functional>
#include <memory>

namespace kl {

class DiscoveredNodesNotifier;
class SnapshotStreamNotifier;
template <class T> class SnapshotStream;

struct RecordingPageServices {
    ProviderContainer* container = nullptr;
    // Opens a page route that a swipe from the screen edge closes.
    std::function<void(const QString& route, const QVariantMap& properties)> push;
    // Closes routes until the named one is on top (or none can close).
    std::function<void(const QString& route)> popUntil;
    std::function<void()> pop;
    // Whether a route of that name is on the navigator's stack; and its change.
    std::function<bool(const QString& route)> onStack;
    std::function<QMetaObject::Connection(QObject* context, std::function<void()>)> onRoutesChanged;
    // Not awaited by the pages: the cloud copy of a saved recording.
    std::function<void(const QString& localFile, const QString& fileName)> uploadToCloud;
    // A recording file missing from the folder, from cloud storage.
    std::function<QFuture<void>(const ShowPlaybackFileInfo&)> fetchMissing;
    std::function<void(const QString& text)> toast;
    // Offers to stop the legacy node's own show (StoreHelpers.checkIfShowFileIsPlaying).
    std::function<void(const Mac&, QObject* context)> checkIfShowFileIsPlaying;
};

RecordingPageServices defaultRecordingPageServices(ProviderContainer& container);

// The QML file of each route of these pages (empty for another route).
QUrl recordingPageUrl(const QString& route);

// A recording's information as a route property, and back.
QVariantMap recordingRowOf(const ShowPlaybackFileInfo& info);
ShowPlaybackFileInfo recordingInfoOfRow(const QVariantMap& row);

// Nodes with a poll reply, in the registry's order: [{mac, name}].
QVariantList recordingDeviceChoices(const DiscoveredNodesNotifier& registry);

class PlaybackFileListState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY rowsChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY rowsChanged)
    Q_PROPERTY(QVariantList devices READ devices NOTIFY devicesChanged)
    Q_PROPERTY(QString deviceMac READ deviceMac NOTIFY playerChanged)
    Q_PROPERTY(int deviceIndex READ deviceIndex NOTIFY playerChanged)
    Q_PROPERTY(int signalStrength READ signalStrength NOTIFY devicesChanged)
    // Player bar.
    Q_PROPERTY(bool barVisible READ barVisible NOTIFY playerChanged)
    Q_PROPERTY(QString playerTitle READ playerTitle NOTIFY playerChanged)
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY playerChanged)
    Q_PROPERTY(bool isRepeating READ isRepeating NOTIFY playerChanged)
    Q_PROPERTY(QString playerError READ playerError NOTIFY playerChanged)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(PlaybackFileUploadState* upload READ upload CONSTANT)
public:
    static constexpr auto kProgressTick = std::chrono::milliseconds(40);

    PlaybackFileListState(Mac mac, RecordingPageServices services, QObject* parent = nullptr);
    ~PlaybackFileListState() override;

    // After the first frame: the player's new service, then the node choice.
    Q_INVOKABLE void start();

    QVariantList rows() const;
    bool loading() const;
    bool hasError() const;
    QVariantList devices() const;
    QString deviceMac() const;
    int deviceIndex() const;
    int signalStrength() const;
    bool barVisible() const;
    QString playerTitle() const;
    bool isPlaying() const;
    bool isRepeating() const;
    QString playerError() const;
    double progress() const { return _progress; }
    PlaybackFileUploadState* upload() const { return _upload; }
    PlaybackFilePlaybackNotifier* player() const { return _player.get(); }

    Q_INVOKABLE void selectDevice(int index);
    Q_INVOKABLE void playRow(int index);
    Q_INVOKABLE void openDetails(int index);
    Q_INVOKABLE void uploadRow(int index);
    Q_INVOKABLE void addRecording();
    Q_INVOKABLE void openDeviceConfig();
    Q_INVOKABLE void back() {
        if (_s.pop) _s.pop();
    }
    // Player bar.
    Q_INVOKABLE void togglePlay();
    Q_INVOKABLE void previous();
    Q_INVOKABLE void next();
    Q_INVOKABLE void toggleRepeat();
    Q_INVOKABLE void uploadCurrent();

signals:
    void rowsChanged();
    void devicesChanged();
    void playerChanged();
    void progressChanged();

private:
    std::vector<ShowPlaybackFileInfo> infos() const;
    void getActiveDevice();
    void afterRegistryChange();
    void afterPlayerChange();
    void afterRecordPageClosed();
    void setProgress(double p);
    void runProgress(double from);
    void tickProgress();

    Mac _mac;
    RecordingPageServices _s;
    Watch<SnapshotStream<std::vector<PlaybackFileSnapshot>>> _files;
    Watch<PlaybackFilePlaybackNotifier> _player;
    std::shared_ptr<DiscoveredNodesNotifier> _registry;
    PlaybackFileUploadState* _upload = nullptr;
    bool _recordPageOpen = false;
    // The bar's progress: a value 0..1 that runs over the recording's length while playing.
    double _progress = 0.0;
    double _progressFrom = 0.0;
    qint64 _progressStartMs = 0;
    Timer _progressTimer;
    bool _wasPlaying = false;
};

class RecordPlaybackFileState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString view READ view NOTIFY changed) // "prompt", "recording", "finished"
    Q_PROPERTY(QVariantList devices READ devices NOTIFY devicesChanged)
    Q_PROPERTY(int deviceIndex READ deviceIndex NOTIFY changed)
    Q_PROPERTY(QString deviceMac READ deviceMac NOTIFY changed)
    Q_PROPERTY(int signalStrength READ signalStrength NOTIFY devicesChanged)
    Q_PROPERTY(bool showPercentages READ showPercentages WRITE setShowPercentages NOTIFY changed)
    Q_PROPERTY(int frameCount READ frameCount NOTIFY changed)
    Q_PROPERTY(QString lengthText READ lengthText NOTIFY changed)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY changed)
    Q_PROPERTY(QString notes READ notes WRITE setNotes NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
public:
    explicit RecordPlaybackFileState(RecordingPageServices services, QObject* parent = nullptr);
    ~RecordPlaybackFileState() override;

    Q_INVOKABLE void start(); // after the first frame

    QString view() const;
    QVariantList devices() const;
    int deviceIndex() const;
    QString deviceMac() const { return _device.mac.toString(); }
    int signalStrength() const;
    bool showPercentages() const { return _showPercentages; }
    void setShowPercentages(bool on);
    int frameCount() const;
    QString lengthText() const;
    QString title() const { return _title; }
    void setTitle(const QString& t);
    QString notes() const { return _notes; }
    void setNotes(const QString& n);
    bool saving() const { return _saving; }
    PlaybackFileRecordingNotifier* recording() const { return _recording.get(); }

    Q_INVOKABLE void selectDevice(int index);
    Q_INVOKABLE void startRecording();
    Q_INVOKABLE void stopRecording();
    Q_INVOKABLE void restart();              // "Restart" confirmed
    Q_INVOKABLE bool canLeaveAtOnce() const; // no frame captured
    Q_INVOKABLE void leave();                // back (after "Hold up" when needed)
    Q_INVOKABLE QFuture<void> save();
    Q_INVOKABLE void saveFromQml() { save(); }
    Q_INVOKABLE void openDeviceConfig();

    // The title a blank title becomes: the start date ("Mar 5, 2024") and " Show".
    static QString defaultTitle(qint64 initialTimeMs);

signals:
    void changed();
    void devicesChanged();
    void saved();
    void saveFailed(const QString& message);

private:
    void getActiveDevice();
    void afterFileWritten(const QString& fileName, const ShowPlaybackFileInfo& info);
    void afterRowStored(const PlaybackFileSnapshot& row, const QString& fileName);
    void failSave(const QString& message);

    RecordingPageServices _s;
    Watch<PlaybackFileRecordingNotifier> _recording;
    std::shared_ptr<DiscoveredNodesNotifier> _registry;
    DeviceModel _device = DeviceModel::broadcastDevice();
    bool _isRecording = false;
    bool _showPercentages = false;
    bool _saving = false;
    QString _title, _notes;
    // The row of a save that got that far, and its file name: a retry reuses both.
    std::optional<qint64> _savedRowId;
    QString _savedFileName;
    FutureGuard _guard; // last: its continuations go before the state they touch
};

class PlaybackFileDetailsState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString notes READ notes NOTIFY changed)
    Q_PROPERTY(QString recordedOn READ recordedOn CONSTANT)
    Q_PROPERTY(QString lengthText READ lengthText CONSTANT)
    Q_PROPERTY(int frameCount READ frameCount CONSTANT)
    Q_PROPERTY(bool canEdit READ canEdit CONSTANT)
    Q_PROPERTY(bool editing READ editing NOTIFY changed)
    Q_PROPERTY(QString titleField MEMBER _titleField NOTIFY changed)
    Q_PROPERTY(QString notesField MEMBER _notesField NOTIFY changed)
public:
    PlaybackFileDetailsState(ShowPlaybackFileInfo info, RecordingPageServices services,
                             QObject* parent = nullptr);

    QString title() const { return _info.title; }
    QString notes() const { return _info.notes; }
    QString recordedOn() const;
    QString lengthText() const;
    int frameCount() const { return _info.frameCount; }
    bool canEdit() const { return _info.creatorId != QLatin1String("public"); }
    bool editing() const { return _editing; }
    const ShowPlaybackFileInfo& info() const { return _info; }

    Q_INVOKABLE void saveOrEdit();
    Q_INVOKABLE void deleteRecording(); // after "Sink this show?" confirmed
    Q_INVOKABLE void back();

signals:
    void changed();

private:
    void toggleEditMode();
    void renameFailed(int save, const QString& message);
    int fileId() const { return int(_info.localId.value_or(0)); }

    ShowPlaybackFileInfo _info;
    RecordingPageServices _s;
    bool _editing = false;
    QString _titleField, _notesField;
    // What the row holds as far as the page knows: a refused save shows it again.
    QString _storedTitle, _storedNotes;
    int _saves = 0;     // saves started; only the last one's refusal changes what is shown
    FutureGuard _guard; // last: its continuations go before the state they touch
};

// The legacy node's cards until the node pages host them.
class RecordingNodeCardsState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString mac READ mac CONSTANT)
    Q_PROPERTY(bool broadcast READ broadcast CONSTANT)
    Q_PROPERTY(QVariantList devices READ devices NOTIFY devicesChanged)
    Q_PROPERTY(ShowPlayerCardState* player READ player CONSTANT)
    Q_PROPERTY(BroadcastShowPlayerCardState* broadcastPlayer READ broadcastPlayer CONSTANT)
public:
    RecordingNodeCardsState(Mac mac, RecordingPageServices services, QObject* parent = nullptr);
    QString mac() const { return _mac.toString(); }
    bool broadcast() const { return _mac == Mac::broadcast; }
    QVariantList devices() const;
    ShowPlayerCardState* player() const { return _player; }
    BroadcastShowPlayerCardState* broadcastPlayer() const { return _broadcast; }
    // "View Recordings" of the recordings card.
    Q_INVOKABLE void viewRecordings();
    Q_INVOKABLE void back() {
        if (_s.pop) _s.pop();
    }
    // The cards of another node (the route's node picker).
    Q_INVOKABLE void openNode(const QString& mac);

signals:
    void devicesChanged();

private:
    Mac _mac;
    RecordingPageServices _s;
    std::shared_ptr<DiscoveredNodesNotifier> _registry;
    ShowPlayerCardState* _player = nullptr;
    BroadcastShowPlayerCardState* _broadcast = nullptr;
    QMetaObject::Connection _routes;
    bool _listOpen = false;
};

// The services of the upload button and the show player cards over the application's parts.
PlaybackUploadServices recordingUploadServices(ProviderContainer& container,
                                               const RecordingPageServices& pages);
ShowPlayerServices showPlayerServices(ProviderContainer& container,
                                      const RecordingPageServices& pages);

} // namespace kl
