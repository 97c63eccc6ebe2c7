#pragma once
// QueuePlaybackState: the queue playback panel page (route "queue-playback-panel",
// {panelId}). It follows the stored panel (queuePlaybackPanelProvider), lays its cues out
// (category strips of packed columns, a list, or the flow canvas), fires them through the cue
// output engine into the `effects` layer, and keeps the panel's layout and tempo settings in
// the panel UI document (saved at once for switches, 750 ms after the last tempo tap).
//
//   QueuePlaybackState page(container, panelId, services);
//   page.press(cueId);  page.release(cueId);     // a flash, a button (latched), a fader's pad
//   page.setFaderLevel(cueId, 128);
//   page.blackout();                             // every cue off, effects and manual released
//
// Cues fire by touch through the play surface (several fingers at once), by mouse and keyboard
// through press/release, and by MIDI through the panel's PanelMidiMapper. A user input writes
// and asks the output to send at once; fades and the 13 ms repeater keep it going. A colour
// wheel paints into the `manual` layer, which it shares with every other writer of that layer
// (the other wheels, the live control pages): turning a wheel off, or leaving the panel,
// releases the whole layer, and a wheel that is on goes off when the layer holds nothing any
// more. UI thread only.

#include "Controllers/Helpers/clock.h"
#include "Controllers/Helpers/future_guard.h"
#include "Controllers/QueuePlayback/cue_output_engine.h"
#include "Models/Data/hsl.h"
#include "Models/Data/midi/midi_binding.h"
#include "Models/Data/queue_panel_ui_config.h"
#include "Pages/Show/Queue_Playback/flow_layout.h"
#include "Pages/Show/Queue_Playback/panel_grid_layout.h"
#include "Pages/Show/Queue_Playback/panel_item_request.h"
#include "Pages/Show/Show_Queue/panel_play_surface.h"
#include "Providers/core/state_container.h"
#include "Providers/views/queue_playback_panel_providers.h"
#include "Providers/views/queue_show_player_provider.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QVariantList>
#include <QVariantMap>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

namespace kl {

class DmxOutput;
}
class QQuickWindow;
namespace kl {
class PanelMidiLearn;
class PanelMidiMapper;
class QueueShowPlayer;
class WakelockCoordinator;
class PlaybackLockout;
class MidiEngine;
struct PanelInputEvent;

struct QueuePlaybackServices {
    std::function<void()> closePage;
    // The cue editor ("single-fader-config"); it adopts and answers the request. Absent
    // (or answering false) while that page does not exist in this build.
    std::function<bool(PanelItemRequest*)> openItemEditor;
    // The route name of the page on top (the page tracker's value).
    std::function<QString()> currentPage;
    std::function<void(const QString&)> showMessage;
    // The patch map page ("patch-map") of a patch, on a universe.
    std::function<void(int patchId, int universe)> openPatchMap;
};

// Which fixtures a colour wheel can paint: the effective colour channel mode of the fixture's
// active profile ("" without one), whether a mode holds red, green and blue ("rgb" in it), and
// the fixtures among `fixtures` with such a mode, in order.
QString colorWheelModeOf(const Fixture& fixture);
bool colorWheelSupported(const QString& mode);
std::vector<FixturePtr> colorWheelPaintable(const std::vector<FixturePtr>& fixtures);
// The subtitle of a colour wheel tile: how many of its `targets` it can paint (`paintable`),
// said as the cue aims: at all fixtures, at a group, at several fixtures, or at one by name.
QString colorWheelTargetLabel(bool allFixtures, bool group, int paintable, int targets,
                              const QString& singleName);

// A cue's share of a packed column's height (a column holds 6).
int stackFlexOf(const QueuePlaybackPanelItem& cue);
// Greedy and order-preserving: a column is closed when the next cue would pass 6.
std::vector<std::vector<QueuePlaybackPanelItemPtr>>
packIntoColumns(const std::vector<QueuePlaybackPanelItemPtr>& cues);

struct TimecodeState;
// The chase offset a show button starts its show with: minus the running timecode position
// when timecode is on and its last frame is fresh and past 500 ms, else 0.
int showChaseOffsetMs(bool timecodeOn, const TimecodeState* last, WallTime now);

// One drawn frame as the platform reports it (microseconds on one steady clock).
struct FrameTiming {
    std::int64_t vsyncStartUs = 0;
    std::int64_t buildStartUs = 0, buildFinishUs = 0;
    std::int64_t rasterStartUs = 0, rasterFinishUs = 0;
};

// What a show button's options change; a field not given keeps the button's value. The step
// length is replaced only with stepMsSet, so that it can be cleared.
struct ShowItemUpdate {
    std::optional<QString> name, category, playMode;
    std::optional<EffectsPanelUIData> iconData;
    std::optional<bool> endHold, stepJump;
    std::optional<int> stepMs;
    bool stepMsSet = false;
    std::optional<int> showId;
};

// A show button's playback texts and its step length field, shared by the button's options
// sheet and the MIDI learn drawer.
namespace showbutton {
// "once", "loop", "bounce" or "step" ("once" for any other value).
QString playModeOf(const EffectsPanelUIData& ui);
QString playbackSubtitle(const QString& mode);
QString endSubtitle(bool endHold);
QString stepSubtitle(bool stepJump);
QString lengthSubtitle(int frameTimeMs);
// A whole number of at least 1; none (the show's frame time) for anything else.
std::optional<int> parseStepLength(const QString& text);
} // namespace showbutton

class QueuePlaybackState : public QObject, public PlaySurfaceOwner {
    Q_OBJECT
    Q_MOC_INCLUDE("Controllers/ShowPlayback/playback_lockout.h")
    Q_PROPERTY(QString screen READ screen NOTIFY panelChanged)
    Q_PROPERTY(QString name READ name NOTIFY panelChanged)
    Q_PROPERTY(QVariantList categories READ categories NOTIFY panelChanged)
    Q_PROPERTY(QStringList categoryNames READ categoryNames NOTIFY panelChanged)
    Q_PROPERTY(QVariantList cues READ cues NOTIFY panelChanged)
    Q_PROPERTY(QVariantList listCues READ listCues NOTIFY panelChanged)
    Q_PROPERTY(int cueCount READ cueCount NOTIFY panelChanged)
    Q_PROPERTY(QVariantMap values READ values NOTIFY valuesChanged)
    Q_PROPERTY(bool list READ list NOTIFY settingsChanged)
    Q_PROPERTY(bool flow READ flow NOTIFY settingsChanged)
    // The one body shown over the cues, first that holds: "flow", "moveCategories", "list",
    // "grid".
    Q_PROPERTY(QString body READ body NOTIFY settingsChanged)
    Q_PROPERTY(bool flowScrollLocked READ flowScrollLocked NOTIFY settingsChanged)
    Q_PROPERTY(bool glissando READ glissando NOTIFY settingsChanged)
    Q_PROPERTY(bool sequence READ sequence NOTIFY settingsChanged)
    Q_PROPERTY(bool tempoOn READ tempoOn NOTIFY settingsChanged)
    Q_PROPERTY(bool timecodeOn READ timecodeOn NOTIFY settingsChanged)
    Q_PROPERTY(int tempo READ tempo NOTIFY settingsChanged)
    Q_PROPERTY(bool moveCues READ moveCues NOTIFY settingsChanged)
    Q_PROPERTY(bool moveCategories READ moveCategories NOTIFY settingsChanged)
    Q_PROPERTY(bool rearrange READ rearrange NOTIFY settingsChanged)
    Q_PROPERTY(bool showPercentage READ showPercentage NOTIFY settingsChanged)
    Q_PROPERTY(QString precedence READ precedence NOTIFY settingsChanged)
    Q_PROPERTY(bool drawerOpen READ drawerOpen WRITE setDrawerOpen NOTIFY settingsChanged)
    Q_PROPERTY(bool surfaceActive READ surfaceActive NOTIFY settingsChanged)
    Q_PROPERTY(QString background READ background WRITE setBackground NOTIFY backgroundChanged)
    Q_PROPERTY(int blackoutCount READ blackoutCount NOTIFY valuesChanged)
    Q_PROPERTY(bool locked READ locked NOTIFY settingsChanged)
    Q_PROPERTY(kl::PlaybackLockout* lockout READ lockout CONSTANT)
    // The flow view's drag: the dragged cue (0: none), whether it resizes, its offset in pixels.
    Q_PROPERTY(int flowDragId READ flowDragId NOTIFY flowDragChanged)
    Q_PROPERTY(bool flowDragResize READ flowDragResize NOTIFY flowDragChanged)
    Q_PROPERTY(double flowDragDx READ flowDragDx NOTIFY flowDragChanged)
    Q_PROPERTY(double flowDragDy READ flowDragDy NOTIFY flowDragChanged)
    Q_PROPERTY(bool flowCommitting READ flowCommitting NOTIFY flowDragChanged)
    // MIDI learning: the badges and the learn drawer; the "MIDI Learn" switch shows while MIDI
    // control is on in the MIDI settings.
    Q_PROPERTY(kl::PanelMidiLearn* midiLearn READ midiLearn CONSTANT)
    Q_PROPERTY(bool midiControlEnabled READ midiControlEnabled NOTIFY midiChanged)
    Q_PROPERTY(bool midiLearning READ midiLearning NOTIFY midiChanged)
    Q_PROPERTY(int midiBoundCount READ midiBoundCount NOTIFY midiChanged)

public:
    static constexpr auto kPersistDelay = std::chrono::milliseconds(750);
    static constexpr int kMidiHoldReleaseMs = 500;
    static inline const QString kRoute = QStringLiteral("queue-playback-panel");

    QueuePlaybackState(ProviderContainer& container, int panelId, QueuePlaybackServices services,
                       QObject* parent = nullptr);
    ~QueuePlaybackState() override;

    // "loading", "error" ("Error loading panel"), "missing" ("Panel not found") or "panel".
    QString screen() const;
    QString name() const;
    // [{name, columns: [[cue, ...], ...], cues: [cue, ...]}] in the shown category order.
    QVariantList categories() const;
    // Every cue in order index order (the flow and list views).
    // The cues grouped by category in display order, as the list layout's sections need them.
    QVariantList listCues() const;
    QVariantList cues() const;
    int cueCount() const;
    // cue id (text) -> the value its tile shows, 0..255.
    QVariantMap values() const;
    bool list() const { return _list; }
    bool flow() const { return _flow; }
    QString body() const;
    bool flowScrollLocked() const { return _flowScrollLocked; }
    bool glissando() const { return _glissando; }
    bool sequence() const { return _sequence; }
    bool tempoOn() const { return _tempoOn; }
    bool timecodeOn() const { return _timecodeOn; }
    int tempo() const { return _tempo; }
    bool moveCues() const { return _moveCues; }
    bool moveCategories() const { return _moveCategories; }
    bool rearrange() const { return _rearrange; }
    bool showPercentage() const { return _showPercentage; }
    QString precedence() const { return _engine.precedence(); }
    bool drawerOpen() const { return _drawerOpen; }
    void setDrawerOpen(bool open);
    // Tiles go through the play surface: glissando on, and the flow view off or locked.
    bool surfaceActive() const { return _glissando && (!_flow || _flowScrollLocked); }
    // The background photo's file (the backgrounds store sets it; empty for none).
    QString background() const { return _background; }
    void setBackground(const QString& file);
    int blackoutCount() const { return _blackoutCount; }
    // The playback lock-out: edit buttons and the floating button go while it is on.
    bool locked() const { return _locked; }
    // The lock-out the page's shell shows its overlay and dialogs for; none without one.
    PlaybackLockout* lockout() const { return _lockout.get(); }

    PanelPlaySurfaceCoordinator* playSurface() override { return &_playSurface; }
    CueOutputEngine& engine() { return _engine; }
    QueuePlaybackPanelPtr panel() const { return _panel; }
    int panelId() const { return _panelId; }
    // A toast; and the whole composed output written again (after a preview over it).
    void showMessage(const QString& text);
    void flushNow();
    std::shared_ptr<PanelMidiMapper> midiMapper() const { return _midi; }
    // The bindings in this panel's MIDI map (cues and arm toggles; not the shared actions).
    int midiBoundCount() const;
    std::vector<QString> displayCategoryNames() const;

    // Firing. press/release are the pointer, mouse and keyboard roads: a flash is on while
    // held; a button toggles at each press; a fader's pad goes to full / off.
    Q_INVOKABLE void press(int cueId);
    Q_INVOKABLE void release(int cueId);
    // A "Flash" held by several fingers at once: the first finger on it fires it, the last one
    // off it lets it go.
    Q_INVOKABLE void flashPointerEnter(int cueId, int pointId);
    Q_INVOKABLE void flashPointerLeave(int cueId, int pointId);
    Q_INVOKABLE void setFaderLevel(int cueId, double level);
    Q_INVOKABLE bool isLatched(int cueId) const;
    Q_INVOKABLE void toggleInhibitor(int cueId);
    Q_INVOKABLE bool inhibitorArmed(int cueId) const { return _engine.isInhibitorArmed(cueId); }
    // The list layout's rows. listRow gives what a cue's row shows at its live level: kind
    // ("tile", "show", "fader", "press", "toggle"), level, on, fill (0..1), animate (no fades:
    // the fill jumps between empty and full, so it slides), dark (the foreground turns dark)
    // and the fader readout. listRowSet switches a row's cue fully on or off; listRowTap
    // toggles it by whether its level is above zero.
    Q_INVOKABLE QVariantMap listRow(int cueId) const;
    Q_INVOKABLE QString faderReadout(int level) const;
    Q_INVOKABLE void listRowSet(int cueId, bool on);
    Q_INVOKABLE void listRowTap(int cueId);
    // A pointer on a row: a flash is on from down to up; a show or another cue acts at a tap
    // (up inside before the hold time), and a hold opens its options or the cue editor unless
    // the page is locked. While learning, the down arms the row's binding instead.
    Q_INVOKABLE void listRowDown(int cueId);
    Q_INVOKABLE void listRowUp(int cueId, bool inside);
    static constexpr int kListHoldMs = 500;
    // The keyboard: digits 1..9 and 0 hold the first ten cues in order (press and release).
    Q_INVOKABLE bool keyPressed(int key);
    Q_INVOKABLE bool keyReleased(int key);

    // The app bar and the options drawer.
    Q_INVOKABLE void blackout(bool fromDrawer = false);
    Q_INVOKABLE void tapTempo();
    Q_INVOKABLE void cyclePrecedence();
    Q_INVOKABLE void setList(bool on);
    Q_INVOKABLE void setFlow(bool on);
    Q_INVOKABLE void setFlowScrollLocked(bool on);
    Q_INVOKABLE void setGlissando(bool on);
    Q_INVOKABLE void setSequence(bool on);
    Q_INVOKABLE void setTempoOn(bool on);
    Q_INVOKABLE void setTimecodeOn(bool on);
    // The BPM field: a whole number, kept within 20..300; other text is ignored.
    Q_INVOKABLE void submitTempo(const QString& text);
    Q_INVOKABLE void setMoveCues(bool on);
    Q_INVOKABLE void setMoveCategories(bool on);
    Q_INVOKABLE void setRearrange(bool on);
    // Leaves the page; while locked it asks for the code instead.
    Q_INVOKABLE void back();

    // Items. saveItem stores a cue of this panel (id 0: a new one, which takes the next order
    // index); the answer is false when the store refused it (a message says so).
    QFuture<bool> saveItem(const QueuePlaybackPanelItem& item);
    // The hook of the add sheet: a new cue (its id is ignored).
    QFuture<bool> addItem(QueuePlaybackPanelItem item);
    Q_INVOKABLE void removeItem(int cueId);
    Q_INVOKABLE void setItemFlash(int cueId, bool flash);
    // "Move Cues": a cue dropped on another of its category swaps places; "Save" stores the
    // order in one write.
    Q_INVOKABLE bool swapCues(int draggedId, int targetId);
    Q_INVOKABLE void saveOrder();
    Q_INVOKABLE void moveCategory(int from, int to);
    // "Move Categories": the two names exchange places in the displayed order, which is saved
    // whole at once. False when either is not a category or both are the same.
    Q_INVOKABLE bool swapCategories(const QString& dragged, const QString& target);
    QStringList categoryNames() const;
    // The cue editor for a cue (0: a new cue).
    Q_INVOKABLE void openEditor(int cueId);
    // The editor on a cue that is not on the panel yet (id 0, say one made from a preset):
    // the user adjusts it there, and saving adds it as a new cue.
    void openEditorOn(const QueuePlaybackPanelItem& draft);
    // Writes the panel's whole output again, over whatever another writer of the effects
    // layer (a preset preview) left on the cues' channels.
    void rewriteOutput();

    // The grid for a window of this size, with or without "Move Cues": {mode ("wide",
    // "landscape" or "portrait"), area ("row", "column" or "wrap"), categoryScrolls,
    // stripHeight, wideTileHeight}.
    Q_INVOKABLE QVariantMap gridLayout(double windowWidth, double windowHeight,
                                       bool movingCues) const;
    // A strip that scrolls its own row keeps its horizontal offset under its category's name
    // while the page lives, so a rebuilt strip (a cue swapped, the panel reloaded) stays where
    // it was.
    Q_INVOKABLE double stripOffset(const QString& category) const;
    Q_INVOKABLE void setStripOffset(const QString& category, double offset);

    // The flow view. flowLayout places every cue for a view of this size and keeps the map for
    // the drag's end: {columns, rows, width, height, labels, tiles: [cue + x, y, w, h]}.
    Q_INVOKABLE QVariantMap flowLayout(double viewWidth, double viewHeight);
    std::vector<QueuePlaybackPanelItemPtr> flowOrderedItems() const;
    const FlowPlacementMap& flowPlacements() const { return _flowMap; }
    Q_INVOKABLE void startFlowDrag(int cueId, bool resize);
    Q_INVOKABLE void updateFlowDrag(int cueId, double dx, double dy);
    Q_INVOKABLE void endFlowDrag(int cueId);
    Q_INVOKABLE void cancelFlowDrag(int cueId);
    // The dragged cue's candidate {x, y, w, h, fits}; empty outside a drag.
    Q_INVOKABLE QVariantMap flowCandidate() const;
    int flowDragId() const { return _flowDragId; }
    bool flowDragResize() const { return _flowDrag.resize; }
    double flowDragDx() const { return _flowDrag.dx; }
    double flowDragDy() const { return _flowDrag.dy; }
    bool flowCommitting() const { return _flowCommitting; }
    // Stores the cue at p and, the first time, every automatically placed cue where it is shown;
    // the stores run one after another. Resolves when all are done (or one failed).
    QFuture<void> commitFlowPlacement(int cueId, const GridPlacement& p);

    // Colour wheel tiles. A wheel paints into the shared `manual` layer; turning one off,
    // deleting one that is on, or retargeting it releases that whole layer (the other wheels'
    // colours and the live control pages' values with it).
    std::vector<FixturePtr> colorWheelTargets(int cueId) const;
    // The fixtures an item (stored or not) targets: all, its group's, or its first effect's.
    std::vector<FixturePtr> colorWheelTargets(const QueuePlaybackPanelItem& item) const;
    // The targets whose colour mode holds red, green and blue.
    std::vector<FixturePtr> colorWheelPaintable(int cueId) const;
    // {paintable, targets, label}
    Q_INVOKABLE QVariantMap wheelInfo(int cueId) const;
    // Hue in degrees, saturation and lightness 0..1; false when nothing could be painted.
    Q_INVOKABLE bool wheelPaint(int cueId, double hue, double saturation, double lightness);
    Q_INVOKABLE void wheelRelease(int cueId);
    Q_INVOKABLE bool wheelOn(int cueId) const;
    // The colour a wheel painted last (#1F8CF9 before its first paint); a tile made anew starts
    // there.
    Q_INVOKABLE QColor wheelColor(int cueId) const;
    // The wheel's remote control (MIDI): a hue in degrees (any value, taken modulo 360) moves
    // the tile's thumb (wheelHueSet) and paints with the wheel's saturation and lightness;
    // on and off paint the wheel's colour or release its channels.
    void wheelSetHue(int cueId, double degrees);
    void wheelTurnOn(int cueId);
    void wheelTurnOff(int cueId);
    void wheelToggle(int cueId);
    // DMX map tiles: the merged values of the tile's universe (512), refreshed every 100 ms.
    Q_INVOKABLE int dmxMapUniverse(int cueId) const;
    Q_INVOKABLE QVariantList dmxMapValues(int universe) const;
    // For each of the 512 channels of a universe, the colours of the patch's fixtures on it
    // (as the patch map draws them); an empty list for a free channel.
    Q_INVOKABLE QVariantList dmxMapBands(int universe) const;
    // The distinct universes of the patch's fixtures, ascending.
    std::vector<int> patchUniverses() const;
    // The patch map page of the panel's patch on that universe.
    Q_INVOKABLE void openPatchMap(int universe);
    // A colour wheel's or DMX map's edit control: its options sheet where the editing tools are
    // loaded (never the cue editor, which would make the tile a cue).
    Q_INVOKABLE void showWidgetOptions(int cueId);

    // Show buttons: a tap plays the linked show on the queue show player under the button's
    // id, or stops it (steps a step-mode show) when it is the one playing.
    Q_INVOKABLE void playShowItem(int cueId);
    Q_INVOKABLE bool showPlaying(int cueId) const;
    // The panel's show ids already handed to the player's pre-baker while this page lives.
    const std::set<int>& warmedShowIds() const { return _warmedShowIds; }
    // Starts the button after cueId in the show order (category rank, then order index)
    // unless cueId's show loops or it is the last one.
    void advanceShowSequence(int cueId);
    // Saves the button with the update applied; a playing button takes the new playback
    // settings at once. Resolves to the saved button, or none when the store refused it.
    QFuture<std::optional<QueuePlaybackPanelItem>>
    updateShowItem(const QueuePlaybackPanelItem& item, const ShowItemUpdate& update);
    // The default frame time of a stored show; 1000 without a show or when it is gone.
    QFuture<int> showFrameTime(std::optional<int> showId);
    // The show tile's edit control: the show button's options sheet where the editing tools
    // are loaded, else the cue editor.
    Q_INVOKABLE void openShowOptions(int cueId);
    // The platform's frame reports: slow frames are logged for 3 s after a show was started.
    void onFrameTimings(const std::vector<FrameTiming>& timings);
    // A frame was drawn (the first after a play request is logged).
    void onFrameDrawn();
    // The page's window: each frame it draws is timed on the clock and reported to
    // onFrameTimings and onFrameDrawn (on this thread, whichever thread renders).
    Q_INVOKABLE void watchFrames(QQuickWindow* window);
    // position / total of the show playing, read every 150 ms while one plays; 0 otherwise.
    Q_PROPERTY(double showProgress READ showProgress NOTIFY showChanged)
    double showProgress() const { return _showProgress; }

    // MIDI (the mapper's events arrive here).
    void dispatchPanelInput(const PanelInputEvent& event);
    void releaseMidiHeld();
    PanelMidiLearn* midiLearn() const { return _learn; }
    bool midiControlEnabled() const;
    bool midiLearning() const;
    // Learning on ends the editing modes first; the panel goes silent when the mapper starts
    // learning (show buttons keep playing), so the tap that arms a cue lights nothing.
    Q_INVOKABLE void setMidiLearn(bool on);
    void silenceForMidiLearn();
    // While learning, a tile's tap arms its key and a wheel's power (an inhibitor's toggle) its
    // arm key; a DMX map is never learned.
    Q_INVOKABLE void armForMidiLearn(int cueId);
    Q_INVOKABLE void armToggleForMidiLearn(int cueId);
    // The page tracker's current page changed (the session forwards it).
    void onCurrentPageChanged();
    bool midiWakelockHeld() const { return _midiWakelockHeld; }

    // Tests: settle the loads and reach inner state.
    bool uiApplied() const { return _panelUIApplied; }
    QString buildPanelUIJson() const;
    void flushPanelUI(bool fromDispose = false);
    int uiWrites() const { return _uiWrites; }

signals:
    void panelChanged();
    void valuesChanged();
    void settingsChanged();
    void backgroundChanged();
    void message(const QString& text);
    void wheelsChanged();
    void wheelHueSet(int cueId, double hue);
    void showChanged();
    void dmxMapChanged();
    void flowDragChanged();
    void midiChanged();
    void showOptionsRequested(int cueId);
    void widgetOptionsRequested(int cueId);

private:
    void openEditorWith(std::optional<QueuePlaybackPanelItem> existing, int cueId);
    void pushChaseToPlayer();
    void onPanel();
    void applyPanelUIConfig(const QString& text);
    void loadLegacyPrefs();
    void persistPanelUI(bool debounced = false);
    void pushTempoToPlayer();
    QueuePlaybackPanelItemPtr cueById(int id) const;
    std::vector<QueuePlaybackPanelItemPtr> sortedCues() const;
    QVariantMap cueMap(const QueuePlaybackPanelItem& c) const;
    void syncMidiWakelock(bool enabled);
    // MIDI firing.
    QueuePlaybackPanelItemPtr itemForMidiKey(const QString& key) const;
    void midiSetItem(const QueuePlaybackPanelItemPtr& cue, int level);
    void midiNotePress(const QString& key, std::int64_t nowMs);
    void midiReleaseWithMinHold(const QString& key, const QueuePlaybackPanelItemPtr& cue,
                                std::int64_t nowMs);
    void cancelDeferredMidiRelease(int cueId);
    void dispatchWheelInput(const QString& key, const QueuePlaybackPanelItemPtr& cue,
                            const PanelInputEvent& event, bool blocked);
    bool inputBlocked() const;
    void saveQueueOrderNow(const std::vector<int>& ids);
    void dropPendingOrderOnceStored();
    void clearFlowDrag();
    using FlowSaveSteps = std::vector<std::pair<QueuePlaybackPanelItem, GridPlacement>>;
    void saveFlowChain(std::shared_ptr<FlowSaveSteps> steps, std::size_t next,
                       std::shared_ptr<QPromise<void>> done);

    ProviderContainer& _container;
    int _panelId;
    QueuePlaybackServices _s;
    Watch<QueuePlaybackPanelValue> _panelValue;
    std::shared_ptr<DmxOutput> _dmx;
    Watch<QueueShowPlayer> _player;
    std::shared_ptr<PanelMidiMapper> _midi;
    std::shared_ptr<MidiEngine> _midiEngine;
    std::shared_ptr<WakelockCoordinator> _wakelock;
    CueOutputEngine _engine;
    PanelPlaySurfaceCoordinator _playSurface;
    QueuePlaybackPanelPtr _panel;
    // A "Move Cues" order being stored, shown until the stored one comes back.
    std::optional<std::vector<int>> _pendingOrder;
    int _reorderWrites = 0; // the last order write started (only it clears the pending order)
    bool _reorderInFlight = false;

    // Settings (the panel UI document).
    bool _list = false, _flow = false, _flowScrollLocked = false, _glissando = false;
    bool _sequence = false, _tempoOn = false, _timecodeOn = false;
    int _tempo = 120;
    std::vector<QString> _categoryOrder;
    Json _extraUIKeys = Json::object();
    std::optional<QString> _appliedPanelUI;
    // Settings texts written and not yet seen back from the store, oldest first.
    std::deque<QString> _unechoedUI;
    static constexpr std::size_t kMaxUnechoedUI = 16;
    bool _panelUIApplied = false;
    std::optional<bool> _legacyList, _legacySequence, _legacyTempoOn, _legacyTimecodeOn;
    std::optional<int> _legacyTempo;
    bool _showPercentage = false;
    std::vector<std::int64_t> _tempoTapsMs;
    Timer _persistTimer;
    Timer _listHold;             // the long press of a list row
    int _listDownId = 0;         // the row under the pointer, 0 for none
    bool _listHoldFired = false; // the hold already acted: the up is no tap
    bool _onPanelPage = true;
    bool _moveCues = false, _moveCategories = false, _rearrange = false;
    bool _drawerOpen = false;
    FlowPlacementMap _flowMap;
    std::map<QString, double> _stripOffsets;
    int _flowDragId = 0;
    FlowDrag _flowDrag;
    bool _flowCommitting = false;
    QString _background;
    int _blackoutCount = 0;
    int _uiWrites = 0;
    bool _disposed = false;
    bool _locked = false;
    std::shared_ptr<PlaybackLockout> _lockout;
    void onLockout();
    Timer _dmxMapTimer;
    Timer _showTicker;
    double _showProgress = 0;
    void onPlayerState();
    std::optional<QueuePlayerState> _lastPlayerState;
    std::set<int> _warmedShowIds;
    std::vector<int> _warmQueue;
    Timer _warmTimer;
    void warmShowItems();
    void warmShows(std::vector<int> showIds);
    std::optional<Monotonic> _timingWindowUntil;
    int _firstFrameItem = 0;
    Monotonic _firstFrameSince{};
    std::map<int, QByteArray> _dmxMapShown;
    QPointer<QObject> _frameWindow;
    std::vector<QMetaObject::Connection> _frameConns;
    std::shared_ptr<FrameTiming> _frameInFlight;
    void refreshDmxMaps();
    mutable std::map<int, QVariantList> _dmxMapBands; // per universe, until the patch changes
    // A release or blackout anywhere: when the `manual` layer holds nothing any more, every
    // wheel that was on is off.
    void onManualRevision();

    // MIDI.
    std::map<QString, bool> _midiDown;
    std::map<QString, std::int64_t> _midiPressedAt;
    std::map<QString, Timer> _midiReleaseTimers;
    bool _midiWakelockHeld = false;
    bool _wasLearning = false;
    PanelMidiLearn* _learn = nullptr;
    std::optional<int> _learnCount;
    void onMidiMapState();
    std::map<int, Hsl> _wheelColours;           // each wheel's colour
    std::map<int, std::set<int>> _wheelPainted; // the fixture ids each wheel painted last
    std::set<int> _wheelsOn;                    // the wheels whose colour is in the layer
    // A wheel that is on and whose paintable fixtures changed lets go and paints the new ones.
    void retargetWheels();
    Hsl wheelHsl(int cueId) const;
    std::set<int> _latched;                      // buttons switched on by a press
    std::map<int, std::set<int>> _flashPointers; // cue id -> the fingers holding it
    FutureGuard _guard;
};

} // namespace kl
