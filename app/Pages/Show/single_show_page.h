#pragma once
// TimelinePageState: the timeline page of one show (route "single-show"): its header, the rows
// with their scene cards laid out by duration and zoom, the playhead, the trash can for dragged
// scenes, the range slider that zooms and pans the rows, and the player bar that previews the
// show on the rig through the live timeline player.
//
// Every edit goes to the show's TimelineEditorNotifier (timelineEditorProvider), which shows it
// at once and stores it on its serial queue; the page keeps nothing of its own. The view state
// shared by the page's parts lives in the holders of timeline_ui_providers.h. Leaving the page
// (another page pushed over it, or closing it) stops the preview and releases only the
// preview's channels; the page's watches go with it, so its holders are disposed.
//
// In sequence mode (the sequence editor's body) the page has no header: it draws the one-row show
// that SequenceEditorNotifier (sequenceEditorProvider) publishes, sends drops and deletions there,
// and its preview plays that show and follows each change.
//
// A tap on a scene card or on empty time opens the scene sheet (SceneSheetState), which opens
// the scene editors and hands their answers to the show's editor. The page's other parts with
// state of their own are children of this state: the multiple-selection options, the show and
// row sheets, and the presets strip, whose cards dropped on a row become scenes there (in
// sequence mode only the presets strip, whose cards go into the sequence). UI thread only.
//
// A page drawn in a window (shownIn) has the rows in view read first: it draws them while the
// editor reads the rest of the show behind its first frame, and swaps the whole show in where it
// stands (scroll, window, selection). Until then a tap, a drop or Play waits, and is done on the
// whole show once it is in; the preview is only ever given the whole show.

#include "Controllers/Helpers/clock.h"
#include "Controllers/Helpers/future_guard.h"
#include "Controllers/Helpers/keyed_list_model.h"
#include "Models/Data/show.h"
#include "Pages/Show/Timeline/timeline_bottom_sheet.h"
#include "Pages/Show/Timeline/timeline_building_blocks.h"
#include "Pages/Show/Timeline/timeline_item_bottom_sheet.h"
#include "Pages/Show/Timeline/timeline_layout.h"
#include "Pages/Show/Timeline/timeline_multiple_selection.h"
#include "Pages/Show/Timeline/timeline_row_cards.h"
#include "Providers/core/state_container.h"
#include "Providers/views/timeline_playback_provider.h"
#include "Providers/views/timeline_ui_providers.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <functional>
#include <map>
#include <memory>

namespace kl {

class TimelineEditorNotifier;
class SequenceEditorNotifier;
class TimelineZoomNotifier;
class TimelineRangeSliderNotifier;
class TimelineSelectionsNotifier;
class TimelineFlagNotifier;
class TimelineProgressNotifier;
class TimelinePlaybackNotifier;
class TimelinePlaybackService;

// The glyph of a TimelineConfig icon key (scene types among them); empty for none.
QString timelineIconGlyph(const QString& key);
// The colour of a scene's basic card: its "color" hue with saturation and brightness, else
// black.
QColor sceneColor(const Effect* effect);

struct FadeLook {
    QColor from;
    QColor to;
    QColor text;
};
// The two ends of a fade card; `previous` and `next` are the neighbouring scenes' effects.
FadeLook fadeLook(const Effect& fade, const Effect* previous, const Effect* next);

struct TimelinePageServices {
    std::function<void(const QString& text, const QColor& color)> toast;
    // Closes the page with the show's list row (an empty map: no result).
    std::function<void(const QVariantMap& result)> close;
    // Makes the live player of the preview; none: the page has no preview.
    std::function<std::shared_ptr<TimelinePlaybackService>()> makePlaybackService;
    // Blacks out one universe of the DMX output.
    std::function<void(int universe)> blackoutUniverse;
    // The scene sheet's editor pages: whether a route has a page, and pushing one (see
    // SceneSheetServices).
    std::function<bool(const QString& route)> routeExists;
    std::function<void(const QString& route, const QString& pageRoute, FrameEditorRequest* request)>
        openEditor;
    // The show sheet's and the presets strip's own (each may be left empty).
    TimelineSheetServices sheets;
    TimelinePresetsServices presets;
};

class TimelinePageState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(double titleInset READ titleInset NOTIFY changed)
    // "loading", "error", "empty" or "rows".
    Q_PROPERTY(QString body READ body NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
    // The rows for the view, without their cards (id, name, key): an edit of a row's scenes
    // leaves the rows as they are, and cardsOf gives each row the cards in view.
    Q_PROPERTY(QObject* rowsModel READ rowsModel CONSTANT)
    // A zoom changes these alone: the cards take their widths from them (fraction of the show
    // times the row box's width), so the rows are not built again.
    Q_PROPERTY(double rowBoxWidth READ rowBoxWidth NOTIFY zoomChanged)
    Q_PROPERTY(double narrowCardWidth READ narrowCardWidth CONSTANT)
    Q_PROPERTY(double rowBoxHeight READ rowBoxHeight NOTIFY rowsChanged)
    Q_PROPERTY(double zoom READ zoom NOTIFY zoomChanged)
    // While a slider thumb is held, its zooms are shown by stretching the rows as laid out at
    // `zoom` by this factor about the row area's left edge (1: no stretch); they are laid out
    // for real when the thumb is let go or rests (see holdThumb).
    Q_PROPERTY(double stretch READ stretch NOTIFY stretchChanged)
    Q_PROPERTY(bool dragging READ dragging NOTIFY dragChanged)
    Q_PROPERTY(bool dragMode READ dragMode NOTIFY dragChanged)
    Q_PROPERTY(bool multiSelect READ multiSelect NOTIFY dragChanged)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(double sliderMax READ sliderMax NOTIFY sliderChanged)
    Q_PROPERTY(double sliderStart READ sliderStart NOTIFY sliderChanged)
    Q_PROPERTY(double sliderEnd READ sliderEnd NOTIFY sliderChanged)
    Q_PROPERTY(bool panHandleVisible READ panHandleVisible NOTIFY sliderChanged)
    Q_PROPERTY(double panHandleWidth READ panHandleWidth NOTIFY sliderChanged)
    Q_PROPERTY(double panHandleX READ panHandleX NOTIFY sliderChanged)
    Q_PROPERTY(bool buffered READ buffered NOTIFY playerChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY playerChanged)
    Q_PROPERTY(bool repeatOn READ repeatOn NOTIFY playerChanged)
    Q_PROPERTY(QString timeText READ timeText NOTIFY progressChanged)
    // The open scene sheet, or none.
    Q_PROPERTY(QObject* sceneSheet READ sceneSheet NOTIFY sceneSheetChanged)
    Q_PROPERTY(bool sequenceMode READ sequenceMode CONSTANT)
    Q_PROPERTY(kl::TimelineMultipleSelectionState* selectionOptions READ selectionOptions CONSTANT)
    Q_PROPERTY(kl::TimelineSheetsState* sheets READ sheets CONSTANT)
    Q_PROPERTY(kl::TimelinePresetsState* presets READ presets CONSTANT)
public:
    struct SequenceMode {
        // The route of the page that shows the timeline (its preview stops when another page
        // covers it).
        QString routeName;
    };
    static constexpr auto kTick = std::chrono::milliseconds(16);
    static constexpr auto kThumbRest = std::chrono::milliseconds(150);

    TimelinePageState(ProviderContainer& container, int showId, QString name,
                      TimelinePageServices services, QObject* parent = nullptr);
    // The timeline of the sequence being edited (show id 0).
    TimelinePageState(ProviderContainer& container, SequenceMode mode,
                      TimelinePageServices services, QObject* parent = nullptr);
    ~TimelinePageState() override;

    bool sequenceMode() const { return bool(_sequence); }

    int showId() const { return _showId; }
    ShowPtr show() const;
    QString title() const;
    double titleInset() const { return timeline::titleInset(title()); }
    QString body() const;
    QString message() const;
    // Every row with all its entries (cards and strips) at this zoom; made on each call.
    QVariantList rows() const;
    QObject* rowsModel() const { return _rowsModel; }
    double rowBoxWidth() const { return timeline::rowBoxWidth(_width, zoom()); }
    double narrowCardWidth() const { return timeline::kNarrowCard; }
    double rowBoxHeight() const;
    double zoom() const;
    double stretch() const;
    bool dragging() const;
    bool dragMode() const;
    bool multiSelect() const;
    double progress() const;
    double sliderMax() const { return _slider.max(); }
    double sliderStart() const { return displayedWindow().start; }
    double sliderEnd() const { return displayedWindow().end; }
    bool panHandleVisible() const {
        return _slider.panHandle(displayedWindow(), _width).has_value();
    }
    double panHandleWidth() const;
    double panHandleX() const;
    bool buffered() const;
    bool playing() const;
    bool repeatOn() const;
    QString timeText() const;
    SceneSheetState* sceneSheet() const { return _sheet; }
    TimelineMultipleSelectionState* selectionOptions() const { return _selectionOptions.get(); }
    TimelineSheetsState* sheets() const { return _sheets.get(); }
    TimelinePresetsState* presets() const { return _presets.get(); }

    // The page's size in px.
    Q_INVOKABLE void setViewport(double width, double height);
    // The height the rows will have in the page's column (before it is laid out).
    Q_INVOKABLE void setRowsHeight(double height);
    // The window the page is drawn in (a QQuickWindow; null: none yet). Its frames tell when
    // the rows read first have been drawn, and the rest of the show may be read.
    Q_INVOKABLE void shownIn(QObject* window);
    // The rows read first are drawn; the rest of the show is being read (edits wait for it).
    bool partial() const;
    // The row area's horizontal scroll: position, maximum position and visible width.
    Q_INVOKABLE void scrolled(double pixels, double maxExtent, double viewport);
    // The cards of a row that lie in view (and a quarter screen either side), for the row's
    // Repeater.
    Q_INVOKABLE QObject* cardsOf(int rowId);
    // A row's delegate went out of view: its cards go with it.
    Q_INVOKABLE void releaseCards(int rowId, QObject* cards);
    // The x of the playhead in the row area (negative: none).
    Q_INVOKABLE double playheadX(double areaWidth) const;

    Q_INVOKABLE void sliderMoved(double start, double end);
    // A slider thumb is held (pressed) or let go. While it is held, each zoom it makes is only
    // a stretch of the rows already laid out, so a drag never waits on the cards being made
    // and painted again; letting go, or holding still for kThumbRest, lays the rows out at the
    // zoom shown, exactly where the same zoom made at once would.
    Q_INVOKABLE void holdThumb(bool held);
    Q_INVOKABLE void panBy(double dx);

    Q_INVOKABLE void back();
    Q_INVOKABLE void currentPageChanged(const QString& name);
    // A tap on a scene card or on empty time (the scene sheet's trigger).
    Q_INVOKABLE void tapScene(int frameId, int rowId);
    // A tap on a row's empty time (its placeholder slot).
    Q_INVOKABLE void tapPlaceholder(int rowId);
    Q_INVOKABLE void closeSceneSheet();
    // A control whose page is not in this version: `what` is not available (a toast).
    Q_INVOKABLE void tapUnavailable(const QString& what);

    // Drag and drop of scene cards; frames are named by id and row id.
    Q_INVOKABLE void dragStarted();
    Q_INVOKABLE void dragEnded();
    // Whether a target takes the dragged scene.
    Q_INVOKABLE bool cardAccepts(int dragFrameId, int dragRowId, int frameId, int rowId) const;
    Q_INVOKABLE bool trashAccepts(int dragFrameId, int dragRowId) const;
    // label: "before" or "after".
    Q_INVOKABLE void dropOnCard(int dragFrameId, int dragRowId, int frameId, int rowId,
                                const QString& label);
    Q_INVOKABLE void dropOnPlaceholder(int dragFrameId, int dragRowId, int rowId);
    Q_INVOKABLE void dropOnTrash(int dragFrameId, int dragRowId);
    // A preset card of the strip dropped before or after a scene, or on a row's empty time:
    // a scene built from the preset goes there.
    Q_INVOKABLE void dropPresetOnCard(int presetId, int frameId, int rowId, const QString& label);
    Q_INVOKABLE void dropPresetOnPlaceholder(int presetId, int rowId);

    Q_INVOKABLE void togglePlay();
    Q_INVOKABLE void toggleRepeat();
    Q_INVOKABLE void blackout();

    // Tests and the bench: the editor behind the page (none in sequence mode).
    TimelineEditorNotifier* editor() const;
    SequenceEditorNotifier* sequenceEditor() const;
    const timeline::SliderModel& slider() const { return _slider; }

signals:
    void changed();
    void rowsChanged();
    void zoomChanged();
    void stretchChanged();
    void dragChanged();
    void progressChanged();
    void sliderChanged();
    void playerChanged();
    void sceneSheetChanged();
    // The row area must scroll to this x.
    void scrollRequested(double x);

private:
    void connectParts();
    SceneSheetEditor showSheetEditor() const;
    SceneSheetEditor sequenceSheetEditor() const;
    bool loading() const;
    QString loadError() const;
    void onEditor();
    // While only the rows read first are drawn, `action` waits for the whole show (true);
    // otherwise it is for the caller to do now (false).
    bool waitsForWhole(std::function<void()> action);
    // The show as the editor holds it: never the rows read first (what edits and the preview take).
    ShowPtr wholeShow() const;
    // The editor reads the rows in view first when the page is shown in a window.
    void askRowsFirst();
    void onFrameDrawn();
    void stopWatchingFrames();
    void rebuildRows();
    // A row as its cards' model holds it: each scene's share, and the makers of its entries.
    TimelineRowCards::Source sourceOf(const RowPtr& row) const;
    // The rows in view, by id.
    std::map<int, QPointer<TimelineRowCards>> _rowCards;
    void updateCardWindows(TimelineRowCards* only = nullptr, bool remake = false);
    // The slider's zoom: laid out at once, or only stretched to while a thumb is held.
    void applyZoom(double zoom);
    // Lays out a held thumb's zoom.
    void settleZoom();
    timeline::Window displayedWindow() const;
    FramePtr findFrame(int frameId, int rowId) const;
    // The scene a drop names; none (and the user is told) when it is not on the timeline.
    FramePtr draggedFrame(int frameId, int rowId) const;
    // A scene built from a preset card goes into the row (the show's, or the sequence's).
    void addPresetScene(const FramePtr& scene, int position, int rowId);
    RowPtr findRow(int rowId) const;
    void leave();
    void openSheet(const FramePtr& frame, const RowPtr& row, bool isPlaceholder);
    void setUpPreview();
    void onPlayerState();
    void startProgress(double from);
    void stopProgress();
    void resetProgress();
    void tick();

    ProviderContainer& _container;
    int _showId;
    QString _name;
    TimelinePageServices _s;
    Watch<TimelineEditorNotifier> _editor;
    Watch<SequenceEditorNotifier> _sequence;
    QString _routeName = QStringLiteral("single-show");
    // The shared view state, the same for both modes.
    Watch<TimelineZoomNotifier> _zoom = _container.watch(timelineZoomProvider);
    Watch<TimelineRangeSliderNotifier> _range = _container.watch(timelineRangeSliderProvider);
    Watch<TimelineSelectionsNotifier> _selections = _container.watch(timelineSelectionsProvider);
    Watch<TimelineFlagNotifier> _killSwitch = _container.watch(timelineKillSwitchProvider);
    Watch<TimelineFlagNotifier> _multiSelect = _container.watch(timelineMultiSelectProvider);
    Watch<TimelineFlagNotifier> _dragging = _container.watch(timelineDraggingProvider);
    Watch<TimelineFlagNotifier> _dragMode = _container.watch(timelineDragModeProvider);
    Watch<TimelineProgressNotifier> _progress = _container.watch(timelineProgressProvider);
    Watch<TimelinePlaybackNotifier> _playback = _container.watch(timelinePlaybackProvider);
    QString _missingReason;
    // What the user did while only the rows read first were drawn, in order.
    std::vector<std::function<void()>> _afterWhole;
    // The window's frames, watched until the rows read first are drawn.
    QPointer<QObject> _window;
    QMetaObject::Connection _animated, _swapped;
    bool _rowsFrame = false;
    bool _rowsFirstAsked = false;
    KeyedListModel* _rowsModel = new KeyedListModel(QStringLiteral("key"), this);
    double _width = 1280;
    double _height = 720;
    double _rowsHeight = 0;
    double _scrollPixels = 0;
    double _scrollMax = 0;
    double _scrollViewport = 0;
    timeline::SliderModel _slider{timeline::SliderModel::Rows{
        .pixels = [this] { return _scrollPixels; },
        .maxExtent = [this] { return _scrollMax; },
        .viewport = [this] { return _scrollViewport; },
        .jumpTo = [this](double px) { emit scrollRequested(px); },
        .setZoom = [this](double z) { applyZoom(z); },
        .publish = [this](timeline::Window w) { _range->set(w.start, w.end); }}};
    // A held thumb's zoom not laid out yet (see holdThumb), and the rest that lays it out.
    bool _thumbHeld = false;
    std::optional<double> _heldZoom;
    Timer _thumbRest;
    bool _onShowPage = true;
    bool _previewSetUp = false;
    ShowPtr _previewShow;
    std::optional<int> _lastShowId;
    // The show has been read, and the preview has been prepared (each frees what it read).
    bool _loaded = false;
    bool _buffered = false;
    // The preview's clock: the progress runs over the show's playing time.
    int _durationMs = 0;
    double _progressFrom = 0;
    std::int64_t _progressStartMs = 0;
    bool _running = false;
    Timer _ticker;
    SceneSheetState* _sheet = nullptr;
    std::unique_ptr<TimelineMultipleSelectionState> _selectionOptions;
    std::unique_ptr<TimelineSheetsState> _sheets;
    std::unique_ptr<TimelinePresetsState> _presets;
    FutureGuard _guard;
};

} // namespace kl
