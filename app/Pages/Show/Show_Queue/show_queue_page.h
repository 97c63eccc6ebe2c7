#pragma once
// EffectsPanelState: the show-queue page (route "single-effects-panel"). It keeps no copy of
// the queue: every read goes to the show-queue editor of its id and every change to that
// editor, which publishes at once and stores in the background. It also carries the queue
// player's transport (progress, play/stop, repeat, moving on at the end of a show, the tempo
// as the playback rate), the overrides strip with its play surface, and the tempo section.
//
//   EffectsPanelState page(container, queueId, services);
//   page.playShow(0);            // the first show plays; it is current until another is
//   page.toggleEditMode();       // stops the player; rows and tiles can be moved and removed
//
// The current position is a plain number: moving or removing other shows does not change it,
// so the highlight and "next" follow the position, not the show. A show added while none is
// current is current without a position; the play button waits for a row to be tapped.
// Overrides are pushed to the queue show player once per turn of the event loop after any
// change, in edit mode too, so removing a latched override takes it off the wire at once.
// An edit the store refuses is taken back by the editor when it loads the queue again; the
// page says so in a toast, also for the edits still being stored when it closes.
// UI thread only.

#include "Controllers/Helpers/clock.h"
#include "Controllers/Helpers/future_guard.h"
#include "Models/Data/effects_panel_data.h"
#include "Pages/Show/Show_Queue/panel_play_surface.h"
#include "Pages/Show/Show_Queue/tap_tempo.h"
#include "Providers/core/state_container.h"
#include "Providers/views/queue_show_player_provider.h"

#include <QColor>
#include <QObject>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>

namespace kl {

class ShowQueueEditorNotifier;
class ShowOverrideEffectsNotifier;
class OverrideEditorRequest;

struct ShowQueuePageServices {
    std::function<void()> closePage;
    // The show list of the patch in selection mode ("add-show-to-panel"); the answer is the
    // chosen row ({id, name, ...}) or nothing.
    std::function<void(int patchId, std::function<void(std::optional<QVariantMap>)>)> chooseShow;
    // The override editor ("create-custom-override"); it adopts and answers the request.
    std::function<void(OverrideEditorRequest*)> openOverrideEditor;
    // Closes every page above the show-queue page.
    std::function<void()> popToQueue;
    // The device check of the patch's fixtures ("device-sync") for the current show's id.
    std::function<void(int showId, std::vector<FixturePtr> fixtures)> openDeviceSync;
    // A short message on screen.
    using ToastFn = std::function<void(const QString& text, const QColor& color)>;
    ToastFn toast;
};

class EffectsPanelState : public QObject, public PlaySurfaceOwner {
    Q_OBJECT
    Q_PROPERTY(QString screen READ screen NOTIFY queueChanged)
    Q_PROPERTY(QString name READ name NOTIFY queueChanged)
    Q_PROPERTY(int tempo READ tempo NOTIFY queueChanged)
    Q_PROPERTY(int repeat READ repeat NOTIFY queueChanged)
    Q_PROPERTY(QVariantList shows READ shows NOTIFY queueChanged)
    Q_PROPERTY(QVariantList overrides READ overrides NOTIFY queueChanged)
    Q_PROPERTY(int overrideCount READ overrideCount NOTIFY queueChanged)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY queueChanged)
    Q_PROPERTY(bool hasCurrent READ hasCurrent NOTIFY queueChanged)
    Q_PROPERTY(bool isEditMode READ isEditMode NOTIFY queueChanged)
    Q_PROPERTY(bool tempoExpanded READ tempoExpanded NOTIFY queueChanged)
    Q_PROPERTY(bool overridesExpanded READ overridesExpanded NOTIFY queueChanged)
    Q_PROPERTY(int bottomBarHeight READ bottomBarHeight NOTIFY queueChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY playerChanged)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(kl::EffectsPanelTapTempoState* tapTempo READ tapTempo NOTIFY queueChanged)
    Q_PROPERTY(QString coverage READ coverage NOTIFY coverageChanged)
    Q_PROPERTY(bool isOnline READ isOnline NOTIFY onlineChanged)
    Q_PROPERTY(bool onTop READ onTop NOTIFY onTopChanged)

public:
    EffectsPanelState(ProviderContainer& container, int queueId, ShowQueuePageServices services,
                      QObject* parent = nullptr);
    ~EffectsPanelState() override;

    // "loading", "error" ("Error loading panel"), "missing" ("Panel not found") or "queue".
    QString screen() const;
    QString name() const;
    int tempo() const;
    int repeat() const;
    // {id, name, subtitle, key, isCurrent} per entry, in queue order.
    QVariantList shows() const;
    // {id, name, slider, latch, color, icon, dark, layoutIndex}, by layout index.
    QVariantList overrides() const;
    int overrideCount() const;
    // The position of the current entry in the list now; -1 when none.
    int currentIndex() const;
    bool hasCurrent() const { return _currentShow && _currentShow->id != 0; }
    bool isEditMode() const { return _editMode; }
    bool tempoExpanded() const { return _tempoExpanded; }
    bool overridesExpanded() const { return _overridesExpanded; }
    int bottomBarHeight() const { return hasCurrent() || _editMode ? 100 : 0; }
    bool playing() const;
    double progress() const { return _progress; }
    EffectsPanelTapTempoState* tapTempo();
    // The reach of the patch's fixtures on the network: "ok", "warn" or "error".
    QString coverage() const;
    // The connectivity as last told; the options sheet reads it when it opens.
    bool isOnline() const { return _online; }
    // No page stands above this one: a sheet of this page hides while another page is on
    // top and shows again when it returns.
    bool onTop() const;
    // The options sheet opens: it shows the connectivity held now.
    Q_INVOKABLE void optionsOpened();

    EffectsPanelPtr queue() const;
    ShowPtr currentShow() const { return _currentShow; }
    PanelPlaySurfaceCoordinator* playSurface() override { return &_playSurface; }
    ShowOverrideEffectsNotifier* activeOverrides() const;
    QueueShowPlayer* player() const { return _player.get(); }

    Q_INVOKABLE void playShow(int index);
    Q_INVOKABLE void playNext(bool wrap);
    Q_INVOKABLE void stopShow();
    QFuture<void> addShow(ShowPtr show);
    Q_INVOKABLE void removeShow(int showId);
    Q_INVOKABLE void moveShow(int oldIndex, int newIndex);
    QFuture<void> saveOverride(EffectsPanelItemPtr item);
    Q_INVOKABLE void removeOverride(int itemId);
    // A tile dropped on another in edit mode, by their layout indexes; false when refused.
    Q_INVOKABLE bool swapOverrides(int draggedLayoutIndex, int targetLayoutIndex);
    Q_INVOKABLE void updateTempo(int tempo);
    Q_INVOKABLE void toggleEditMode();
    Q_INVOKABLE void doneMoving();
    Q_INVOKABLE void toggleTempoSection();
    Q_INVOKABLE void toggleOverridesSection();
    Q_INVOKABLE void back();

    // The transport.
    Q_INVOKABLE void playPressed();
    Q_INVOKABLE void repeatPressed();

    // The add flows and the options sheet. The add-show flow ends (addShowFlowEnded) once the
    // show list answered, the show added or not, just before the routes above this page close.
    Q_INVOKABLE void addShowFlow();
    Q_INVOKABLE void addOverrideFlow(bool stopFirst = true);
    Q_INVOKABLE void openDeviceSync();
    Q_INVOKABLE void blackoutAll();

    // The resolved overrides were handed to the player (tests).
    int overridePushes() const { return _pushes; }

signals:
    void queueChanged();
    void playerChanged();
    void progressChanged();
    void coverageChanged();
    void onlineChanged();
    void onTopChanged();
    void addShowFlowEnded();

private:
    void onQueueChanged();
    void onPlayerChanged();
    void startTransport();
    void stopTransport();
    void tick();
    void playCurrent();
    void scheduleOverridePush();
    void pushOverrides();
    QueueShowRef refFor(const ShowPtr& show) const;
    void setCurrent(int index, ShowPtr show);
    void blackoutRowsOf(const ShowData& show);

    ProviderContainer& _container;
    int _queueId;
    ShowQueuePageServices _s;
    Watch<ShowQueueEditorNotifier> _editor;
    Watch<QueueShowPlayer> _player;
    Watch<ShowOverrideEffectsNotifier> _overrides;
    PanelPlaySurfaceCoordinator _playSurface;
    std::unique_ptr<EffectsPanelTapTempoState> _tapTempo;
    // The tempo section went with the current show: the next one starts afresh from the
    // queue's tempo. The old state stays readable until then, so no binding sees null.
    bool _tapTempoStale = false;

    bool _editMode = false;
    ShowPtr _currentShow = ShowData::emptyShow();
    int _currentIndex = -1; // the current show's position in the list; -1 for none
    bool _tempoExpanded = false;
    bool _overridesExpanded = false;

    // The transport: it exists while the page shows a queue outside edit mode.
    bool _transport = false;
    bool _warmed = false;
    int _lastTempo = -1;
    double _progress = 0;
    QueuePlayerStatus _lastStatus = QueuePlayerStatus::idle;
    Timer _ticker;
    Timer _pushTimer;
    bool _pushPending = false;
    int _pushes = 0;
    bool _loggedError = false;
    bool _online = false;
    bool _onlineSeen = false; // the value last told, stored without redrawing
    FutureGuard _guard;
};

} // namespace kl
