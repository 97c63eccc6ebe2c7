#include "Pages/Show/single_show_page.h"

#include "Controllers/Helpers/logs.h"
#include "Controllers/Helpers/memory_trim.h"
#include "Controllers/Helpers/show_store.h"
#include "Controllers/Helpers/text_helpers.h"
#include "Pages/Show/Timeline/timeline_strip_parts.h"
#include "Providers/repos/database_provider.h"
#include "Providers/views/sequence_editor_provider.h"
#include "Providers/views/show_editor_providers.h"
#include "Providers/views/show_providers.h"
#include "Providers/views/timeline_playback_provider.h"
#include "Providers/views/timeline_ui_providers.h"

#include <QJSEngine>
#include <QPointer>
#include <QQuickWindow>
#include <algorithm>
#include <cmath>

namespace kl {

namespace {

const QColor kRed(0xF4, 0x43, 0x36);

// A long show's page reads, prepares and frees many small blocks that the allocator would keep
// for the process. A moment after the show has loaded, after its preview is prepared and after
// the page has gone (its show goes on a later turn, and on the editor's thread), they go back
// to the system.
void trimSoon() {
    giveBackFreedMemorySoon();
}

const ChannelValueUpdateData* exactUpdate(const Effect* e, const QString& name) {
    if (!e) return nullptr;
    for (const auto& u : e->channelUpdates)
        if (u.channelName == name) return &u;
    return nullptr;
}

// The first update whose lower-cased name matches; "dimmer" also matches "intensity".
int channelValue(const Effect* e, const QString& name) {
    if (!e) return 0;
    for (const auto& u : e->channelUpdates) {
        const QString n = u.channelName.toLower();
        if (n == name || (name == QLatin1String("dimmer") && n == QLatin1String("intensity")))
            return u.value;
    }
    return 0;
}

// The end of a neighbour a fade runs from (last: its last sequence step, or that step's to-look)
// or to (its first step, or that step's from-look).
const Effect* fadeEnd(const Effect* look, bool last) {
    if (!look) return nullptr;
    if (look->sequenceList && !look->sequenceList->empty()) {
        const EffectPtr& step = last ? look->sequenceList->back() : look->sequenceList->front();
        const EffectPtr& inner = last ? step->fadeTo : step->fadeFrom;
        return inner ? inner.get() : step.get();
    }
    return look;
}

struct Hsb {
    int hue = 0;
    int saturation = 100;
    int brightness = 0;
};

Hsb hsbOf(const Effect* look) {
    Hsb out;
    if (!look) return out;
    out.brightness = channelValue(look, QStringLiteral("brightness"));
    out.hue = channelValue(look, QStringLiteral("color"));
    if (const auto* s = exactUpdate(look, QStringLiteral("saturation"))) out.saturation = s->value;
    return out;
}

QColor hsl(double hue, double saturation, double lightness) {
    return QColor::fromHslF(std::clamp(std::fmod(hue, 360.0) / 360.0, 0.0, 1.0),
                            std::clamp(saturation, 0.0, 1.0), std::clamp(lightness, 0.0, 1.0));
}

} // namespace

QString timelineIconGlyph(const QString& key) {
    static const std::pair<const char*, const char*> glyphs[] = {
        {"graph", "\u2295"},
        {"sliders", "\u2630"},
        {"color", "\u25D0"},
        {"fade", "\u25E9"},
        {"delete", "\u2716"},
        {"close", "\u2715"},
        {"add", "+"},
        {"edit", "\u270E"},
        {"add-before", "\u23EE"},
        {"add-after", "\u23ED"},
        {"fade-to", "\u27A1"},
        {"device-synced", "\u2714"},
        {"device-not-found", "\u26A0"},
        {"broadcast", "\u25C9"},
        {"config", "\u2699"},
        {"busy", "\u26A0"},
        {"sequence", "\u22EF"},
        {"presets", "\u229E"},
        {"audio", "\u266B"},
        {"effects-panel", "\u2637"},
        {"animation", "\u2728"},
        {"preset", "\u2661"},
        {"preset-selected", "\u2665"},
        {"checkbox", "\u2611"},
        {"unchecked", "\u2610"},
        {"duration", "\u23F1"},
        {"copy", "\u2398"},
    };
    for (const auto& [k, g] : glyphs)
        if (key == QLatin1String(k)) return QString::fromUtf8(g);
    return {};
}

QColor sceneColor(const Effect* effect) {
    const auto* color = exactUpdate(effect, QStringLiteral("color"));
    if (!color) return QColor(Qt::black);
    const auto* s = exactUpdate(effect, QStringLiteral("saturation"));
    const auto* b = exactUpdate(effect, QStringLiteral("brightness"));
    return hsl(color->value, s ? s->value / 100.0 : 1.0, b ? b->value / 100.0 : 0.5);
}

FadeLook fadeLook(const Effect& fade, const Effect* previous, const Effect* next) {
    const Effect* from = fadeEnd(fade.fadeFrom ? fade.fadeFrom.get() : previous, true);
    const Effect* to = fadeEnd(fade.fadeTo ? fade.fadeTo.get() : next, false);
    const Hsb a = hsbOf(from);
    const Hsb b = hsbOf(to);
    FadeLook out;
    out.from = hsl(a.hue, a.saturation / 100.0, a.brightness / 100.0);
    out.to = hsl(b.hue, b.saturation / 100.0, b.brightness / 100.0);
    out.text = a.brightness > 80 || b.brightness > 80 ? QColor(Qt::black) : QColor(Qt::white);
    return out;
}

TimelinePageState::TimelinePageState(ProviderContainer& container, int showId, QString name,
                                     TimelinePageServices services, QObject* parent)
    : QObject(parent), _container(container), _showId(showId), _name(std::move(name)),
      _s(std::move(services)), _editor(container.watch(timelineEditorProvider(showId))) {
    connect(_editor.get(), &TimelineEditorNotifier::stateChanged, this,
            &TimelinePageState::onEditor);
    // The editor takes the refused edit back. The store's own words, with its SQL, are in the
    // editor's log line, not on screen.
    connect(_editor.get(), &TimelineEditorNotifier::persistFailed, this, [this](const QString&) {
        if (_s.toast) _s.toast(QStringLiteral("Could not save your change."), kRed);
    });
    connectParts();
}

TimelinePageState::TimelinePageState(ProviderContainer& container, SequenceMode mode,
                                     TimelinePageServices services, QObject* parent)
    : QObject(parent), _container(container), _showId(0), _s(std::move(services)),
      _sequence(container.watch(sequenceEditorProvider)), _routeName(mode.routeName) {
    connect(_sequence.get(), &SequenceEditorNotifier::changed, this, &TimelinePageState::onEditor);
    connectParts();
}

void TimelinePageState::connectParts() {
    connect(_zoom.get(), &TimelineZoomNotifier::changed, this, [this] {
        // A zoom changes the cards' widths; the rows in view make their window's entries
        // again, where scenes cross the strip's width, and no other row does any work.
        updateCardWindows(nullptr, true);
        emit zoomChanged();
    });
    connect(_selections.get(), &TimelineSelectionsNotifier::changed, this,
            &TimelinePageState::rebuildRows);
    connect(_multiSelect.get(), &TimelineFlagNotifier::changed, this, [this] {
        rebuildRows();
        emit dragChanged();
    });
    connect(_dragging.get(), &TimelineFlagNotifier::changed, this, &TimelinePageState::dragChanged);
    connect(_dragMode.get(), &TimelineFlagNotifier::changed, this, &TimelinePageState::dragChanged);
    connect(_progress.get(), &TimelineProgressNotifier::changed, this,
            &TimelinePageState::progressChanged);
    connect(_range.get(), &TimelineRangeSliderNotifier::changed, this,
            &TimelinePageState::sliderChanged);
    connect(_playback.get(), &TimelinePlaybackNotifier::stateChanged, this,
            &TimelinePageState::onPlayerState);
    connect(_killSwitch.get(), &TimelineFlagNotifier::changed, this, [this] {
        if (!_killSwitch->value()) return;
        if (playing()) {
            _playback->stop();
            resetProgress();
        }
        _killSwitch->set(false);
    });
    // The sequence editor's timeline has no header or sheets of its own (and no multiple
    // selection); its presets strip drops into the sequence.
    if (!_sequence) {
        _selectionOptions = std::make_unique<TimelineMultipleSelectionState>(_container, _showId);
        _sheets = std::make_unique<TimelineSheetsState>(_container, _showId, _s.sheets);
        _presets = std::make_unique<TimelinePresetsState>(_container, _showId, _s.presets);
    } else {
        QPointer<SequenceEditorNotifier> seq(_sequence.get());
        _presets = std::make_unique<TimelinePresetsState>(
            _container, 0, _s.presets, nullptr, [seq] { return seq ? seq->show() : nullptr; });
    }
    setUpPreview();
    onEditor();
}

TimelinePageState::~TimelinePageState() {
    stopWatchingFrames();
    _ticker.cancel();
    if (_onShowPage) leave();
    trimSoon();
}

TimelineEditorNotifier* TimelinePageState::editor() const {
    return _editor.get();
}

SequenceEditorNotifier* TimelinePageState::sequenceEditor() const {
    return _sequence.get();
}

ShowPtr TimelinePageState::show() const {
    if (_sequence) return _sequence->show();
    if (ShowPtr s = _editor->show()) return s;
    return _editor->firstRows();
}

ShowPtr TimelinePageState::wholeShow() const {
    return _sequence ? _sequence->show() : _editor->show();
}

bool TimelinePageState::loading() const {
    return _editor && _editor->loading() && !_editor->firstRows();
}

bool TimelinePageState::partial() const {
    return _editor && _editor->loading() && _editor->firstRows();
}

bool TimelinePageState::waitsForWhole(std::function<void()> action) {
    if (!partial()) return false;
    _afterWhole.push_back(std::move(action));
    // Someone waits on it: the rest is read now.
    _editor->readRest();
    return true;
}

void TimelinePageState::askRowsFirst() {
    if (!_editor || !_window) return;
    // The rows in view, the last one perhaps in part. The one the row list makes ahead of them
    // is out of sight: it is drawn empty until the rest comes.
    const double shown = _rowsHeight > 0 ? _rowsHeight : _height;
    _editor->readRowsFirst(int(std::ceil(shown / timeline::kRowHeight)));
}

void TimelinePageState::setRowsHeight(double height) {
    if (!(height > 0) || height == _rowsHeight) return;
    _rowsHeight = height;
    askRowsFirst();
}

void TimelinePageState::shownIn(QObject* window) {
    if (window == _window) return;
    stopWatchingFrames();
    _window = window;
    auto* w = qobject_cast<QQuickWindow*>(window);
    if (!w || !_editor || !_editor->loading()) return;
    askRowsFirst();
    // A frame prepared while the rows read first are up draws them; once it has been shown, the
    // rest of the show is read (before, it would compete with that frame for the cores).
    _animated = connect(w, &QQuickWindow::afterAnimating, this, [this] {
        if (partial()) _rowsFrame = true;
    });
    _swapped = connect(w, &QQuickWindow::frameSwapped, this, &TimelinePageState::onFrameDrawn,
                       Qt::QueuedConnection);
}

void TimelinePageState::stopWatchingFrames() {
    disconnect(_animated);
    disconnect(_swapped);
    _rowsFrame = false;
}

void TimelinePageState::onFrameDrawn() {
    if (!_editor || !_editor->loading()) return stopWatchingFrames();
    if (!_rowsFrame) return;
    stopWatchingFrames();
    _editor->readRest();
}

QString TimelinePageState::loadError() const {
    return _editor ? _editor->error() : QString();
}

QString TimelinePageState::title() const {
    if (loading()) return QStringLiteral("Loading...");
    if (!loadError().isEmpty()) return QStringLiteral("Error");
    const ShowPtr s = show();
    return s ? s->name : QString();
}

QString TimelinePageState::body() const {
    if (loading()) return QStringLiteral("loading");
    if (!loadError().isEmpty()) return QStringLiteral("error");
    const ShowPtr s = show();
    if (!s || s->timelineRows.empty()) return QStringLiteral("empty");
    return QStringLiteral("rows");
}

QString TimelinePageState::message() const {
    const QString b = body();
    if (b == QLatin1String("error")) return QStringLiteral("Error loading show data.\n");
    if (b != QLatin1String("empty")) return {};
    // A show that cannot be loaded says why (not stored, or its patch is missing).
    if (!show() && !_missingReason.isEmpty()) return _missingReason;
    return QStringLiteral(
        "It looks like you don't have any fixtures or groups configured for this show.");
}

double TimelinePageState::rowBoxHeight() const {
    const ShowPtr s = show();
    return timeline::rowBoxHeight(s ? int(s->timelineRows.size()) : 0, _height);
}

double TimelinePageState::zoom() const {
    return _zoom->value();
}

bool TimelinePageState::dragging() const {
    return _dragging->value();
}

bool TimelinePageState::dragMode() const {
    return _dragMode->value();
}

bool TimelinePageState::multiSelect() const {
    return _multiSelect->value();
}

double TimelinePageState::progress() const {
    return _progress->value();
}

timeline::Window TimelinePageState::displayedWindow() const {
    return _slider.displayed({_range->start(), _range->end()});
}

double TimelinePageState::panHandleWidth() const {
    const auto h = _slider.panHandle(displayedWindow(), _width);
    return h ? h->width : 0;
}

double TimelinePageState::panHandleX() const {
    const auto h = _slider.panHandle(displayedWindow(), _width);
    if (!h) return 0;
    // The alignment scale (-1 .. +1) as a left edge on the strip.
    return (h->alignX + 1) / 2 * (_width - h->width);
}

bool TimelinePageState::buffered() const {
    return _playback->buffered();
}

bool TimelinePageState::playing() const {
    return _playback->isPlaying();
}

bool TimelinePageState::repeatOn() const {
    return _playback->repeat() == 1;
}

QString TimelinePageState::timeText() const {
    // While nothing plays the bar shows the edited show's length: an idle preview keeps the
    // show it was prepared with until Play takes the current one.
    const ShowPtr s = show();
    const int ms = !_running && s ? s->totalTime : _durationMs;
    const int total = ms / 1000;
    return timeline::playerTimeText(progress() * total) + QStringLiteral(" / ") +
           timeline::playerTimeText(total);
}

void TimelinePageState::setViewport(double width, double height) {
    if (width <= 0 || height <= 0 || (width == _width && height == _height)) return;
    _width = width;
    _height = height;
    askRowsFirst();
    rebuildRows();
    emit zoomChanged();
    emit sliderChanged();
}

void TimelinePageState::scrolled(double pixels, double maxExtent, double viewport) {
    // A change of size is no scroll by hand, even when the content moved with it: the area
    // pulls its content back within a box that shrank before it reports the new width, so
    // that notice comes with the new extent. The window stays and the rows follow it.
    const bool resized = maxExtent != _scrollMax || viewport != _scrollViewport;
    _scrollPixels = pixels;
    _scrollMax = maxExtent;
    _scrollViewport = viewport;
    if (resized)
        _slider.onResized();
    else
        _slider.onScrolled();
    updateCardWindows();
    emit progressChanged(); // the playhead follows the scroll
}

QObject* TimelinePageState::cardsOf(int rowId) {
    auto& model = _rowCards[rowId];
    if (!model) {
        model = new TimelineRowCards(this);
        QJSEngine::setObjectOwnership(model, QJSEngine::CppOwnership);
        model->setSource(sourceOf(findRow(rowId)));
        updateCardWindows(model);
    }
    return model;
}

void TimelinePageState::releaseCards(int rowId, QObject* cards) {
    const auto it = _rowCards.find(rowId);
    // A delegate made again for the row (the rows reset) has a model of its own by now.
    if (it == _rowCards.end() || it->second != cards) return;
    // The row's delegate is going: its Repeater lets go of the model after this call.
    if (it->second) it->second->deleteLater();
    _rowCards.erase(it);
}

void TimelinePageState::updateCardWindows(TimelineRowCards* only, bool remake) {
    // A quarter of a screen either side of the one in view, as shares of the show: a scroll
    // step finds its cards made, and a row coming into view makes little more than it shows.
    const double box = rowBoxWidth();
    if (!(box > 0)) return;
    // A stretch below 1 shows more of the laid-out rows than a screen: that much is made.
    const double shown = _width / std::min(stretch(), 1.0);
    const double from = (_scrollPixels - _width / 4) / box;
    const double to = (_scrollPixels + shown + _width / 4) / box;
    if (only) {
        only->setWindow(from, to, remake);
        return;
    }
    for (auto& [id, model] : _rowCards)
        if (model) model->setWindow(from, to, remake);
}

double TimelinePageState::playheadX(double areaWidth) const {
    const double b = timeline::scrollFraction(_scrollPixels, 0, _scrollMax, _scrollViewport);
    return timeline::playheadX(progress(), b, _heldZoom.value_or(zoom()), areaWidth).value_or(-1);
}

void TimelinePageState::sliderMoved(double start, double end) {
    _slider.updateRange({start, end});
}

double TimelinePageState::stretch() const {
    const double z = zoom();
    return _heldZoom && *_heldZoom > 0 && z > 0 ? z / *_heldZoom : 1.0;
}

void TimelinePageState::holdThumb(bool held) {
    if (held == _thumbHeld) return;
    _thumbHeld = held;
    if (!held) settleZoom();
}

void TimelinePageState::applyZoom(double z) {
    if (!_thumbHeld) {
        settleZoom();
        _zoom->setZoom(z);
        return;
    }
    const double before = stretch();
    _heldZoom = z;
    // Stretched to less than half, the laid-out rows would need more than twice a screen of
    // cards made to fill the view: the rows are laid out now instead.
    if (stretch() < 0.5) {
        settleZoom();
        return;
    }
    if (stretch() != before) {
        if (stretch() < 1) updateCardWindows();
        emit stretchChanged();
        emit progressChanged(); // the playhead follows the zoom shown
    }
    _thumbRest = clock().singleShot(kThumbRest, [this] { settleZoom(); });
}

void TimelinePageState::settleZoom() {
    _thumbRest.cancel();
    if (!_heldZoom) return;
    const double z = *_heldZoom;
    _heldZoom.reset();
    // The zoom's own notice makes the cards in view again and the rows' new width brings them
    // under the slider's window (onResized), as a zoom made at once does.
    _zoom->setZoom(z);
    emit stretchChanged();
    emit progressChanged();
}

void TimelinePageState::panBy(double dx) {
    _slider.pan(displayedWindow(), dx, _width);
}

void TimelinePageState::onEditor() {
    const ShowPtr s = show();
    const bool whole = !partial();
    if (_editor && !loading() && !s && loadError().isEmpty() && _missingReason.isEmpty()) {
        const ShowStore st = ShowStore::of(*_container.read(databaseProvider));
        _guard.on(showUnavailableReason(st, _showId)).then([this](QFuture<QString> f) {
            try {
                _missingReason = f.result();
            } catch (const std::exception& e) {
                _missingReason = QString::fromUtf8(e.what());
            }
            emit changed();
        });
    }
    // The rows read first know the show's stored length: the slider takes it at once.
    if (s && !whole) _slider.showChanged(s->totalTime);
    if (s && whole) {
        if (!_loaded) trimSoon();
        _loaded = true;
        _slider.showChanged(s->totalTime);
        // The preview follows the edited show while it plays; an idle preview keeps the show it
        // was prepared with (Play takes the current one).
        // In sequence mode it always takes the latest sequence.
        if (_previewSetUp && (!_previewShow || playing() || _sequence)) {
            const bool first = !_previewShow;
            _previewShow = s;
            if (!first) resetProgress();
            const RowPtr r = s->timelineRows.empty() ? nullptr : s->timelineRows.front();
            if (r && (r->fixture || r->fixtureGroup)) _playback->initiate(s, false);
        }
    }
    rebuildRows();
    emit changed();
    emit sliderChanged();
    emit progressChanged(); // the bar's length follows the edited show
    // What the user did meanwhile, now on the whole show (dropped with a show that failed).
    if (!_afterWhole.empty() && whole && !loading()) {
        const auto actions = std::exchange(_afterWhole, {});
        if (wholeShow())
            for (const auto& action : actions)
                action();
    }
}

TimelineRowCards::Source TimelinePageState::sourceOf(const RowPtr& row) const {
    TimelineRowCards::Source src;
    const ShowPtr s = show();
    if (!s || !row) return src;
    const int total = std::max(s->totalTime, 1);
    const int rowId = row->id;
    const auto key = [rowId](int frameId) {
        return QString::number(rowId) + QString::number(frameId);
    };
    const bool anyReal = std::any_of(row->frames.begin(), row->frames.end(),
                                     [](const FramePtr& f) { return !f->isPlaceholder; });
    if (!anyReal) {
        src.wholeRow = QVariantMap{{"id", 0},         {"rowId", rowId}, {"placeholder", true},
                                   {"width", _width}, {"index", 0},     {"key", key(0)}};
        return src;
    }
    src.shares.reserve(row->frames.size());
    for (const FramePtr& f : row->frames)
        src.shares.push_back(double(f->duration) / total);
    // The row is held by the show the entries are made from; a new show gives a new source.
    QPointer<const TimelinePageState> self(this);
    src.narrow = [self, row, total](int i) {
        const FramePtr& f = row->frames[std::size_t(i)];
        // Narrower than a strip's limit at this zoom: a run of two or more is one strip.
        return self && !f->isPlaceholder &&
               timeline::cardWidth(self->_width, f->duration, total, self->zoom()) <
                   timeline::kClusterCard;
    };
    // A strip spans at most a screen's share of the show: its painting stays a screen wide.
    src.stripSpan = [self] { return self ? self->zoom() : 1.0; };
    src.strip = [row, total, key](int i, int j) {
        int duration = 0;
        for (int k = i; k < j; ++k)
            duration += row->frames[std::size_t(k)]->duration;
        // One shared value for the whole run: a strip of a thousand scenes reaches its
        // painter without a map per scene.
        std::vector<TimelineStripPart> parts;
        parts.reserve(std::size_t(j - i));
        for (int k = i; k < j; ++k) {
            const FramePtr& p = row->frames[std::size_t(k)];
            parts.push_back(
                {p->id, double(p->duration) / std::max(duration, 1), sceneColor(p->effect.get())});
        }
        return QVariantMap{{"id", 0},
                           {"rowId", row->id},
                           {"index", i},
                           {"key", QStringLiteral("strip-") + key(row->frames[std::size_t(i)]->id)},
                           {"cluster", true},
                           {"placeholder", false},
                           {"parts", QVariant::fromValue(TimelineStripParts(std::move(parts)))},
                           {"fraction", double(duration) / total}};
    };
    src.card = [self, row, total, key](int i) {
        const FramePtr& f = row->frames[std::size_t(i)];
        // No width of its own: the page sizes a card from its share of the show, so a zoom
        // that makes no card a strip or a strip cards changes no card.
        QVariantMap m{{"id", f->id},
                      {"rowId", row->id},
                      {"index", i},
                      {"key", key(f->id)},
                      {"fraction", double(f->duration) / total},
                      {"placeholder", f->isPlaceholder}};
        if (f->isPlaceholder) return m;
        const bool multi = self && self->multiSelect();
        const QString type = f->effect ? f->effect->type : QString();
        const bool selected = multi && self->_selections->contains(*f);
        m.insert("name", f->name);
        m.insert("type", type);
        m.insert("durationText", zazezevuMillisecondsToNiceString(f->duration));
        m.insert("icon", timelineIconGlyph(multi ? (selected ? QStringLiteral("checkbox")
                                                             : QStringLiteral("unchecked"))
                                                 : type));
        m.insert("selected", selected);
        const bool fade = type == QLatin1String("fade") && f->effect;
        m.insert("fade", fade);
        if (fade) {
            const std::size_t at = std::size_t(i);
            const Effect* prev = at > 0 ? row->frames[at - 1]->effect.get() : nullptr;
            const Effect* next =
                at + 1 < row->frames.size() ? row->frames[at + 1]->effect.get() : nullptr;
            const FadeLook look = fadeLook(*f->effect, prev, next);
            m.insert("fromColor", look.from);
            m.insert("toColor", look.to);
            m.insert("textColor", look.text);
        } else {
            m.insert("color", sceneColor(f->effect.get()));
            m.insert("textColor", QColor(Qt::white));
        }
        return m;
    };
    return src;
}

QVariantList TimelinePageState::rows() const {
    QVariantList rows;
    const ShowPtr s = show();
    if (!s) return rows;
    for (const auto& row : s->timelineRows) {
        TimelineRowCards all;
        all.setSource(sourceOf(row));
        rows << QVariantMap{{"id", row->id},
                            {"name", row->name},
                            {"key", QStringLiteral("row-container-") + QString::number(row->id)},
                            {"frames", all.entries(-1, 2)}};
    }
    return rows;
}

void TimelinePageState::rebuildRows() {
    QVariantList bare;
    const ShowPtr s = show();
    std::map<int, RowPtr> byId;
    if (s)
        for (const auto& row : s->timelineRows) {
            byId[row->id] = row;
            bare << QVariantMap{
                {"id", row->id},
                {"name", row->name},
                {"key", QStringLiteral("row-container-") + QString::number(row->id)}};
        }
    _rowsModel->set(bare);
    // Only the rows in view have cards; each remakes the entries of its window alone.
    for (auto& [id, model] : _rowCards)
        if (model) {
            const auto it = byId.find(id);
            model->setSource(it == byId.end() ? TimelineRowCards::Source{} : sourceOf(it->second));
        }
    updateCardWindows();
    emit rowsChanged();
}

FramePtr TimelinePageState::findFrame(int frameId, int rowId) const {
    const RowPtr r = findRow(rowId);
    if (!r) return nullptr;
    // A scene made in this visit is drawn with its provisional id and takes its stored id in
    // place once stored, without the rows being drawn again: its card still names the first.
    const TimelineEditorNotifier* ed = editor();
    const int now = ed ? ed->currentFrameId(frameId) : frameId;
    for (const auto& f : r->frames)
        if ((f->id == frameId || f->id == now) && !f->isPlaceholder) return f;
    return nullptr;
}

FramePtr TimelinePageState::draggedFrame(int frameId, int rowId) const {
    if (FramePtr f = findFrame(frameId, rowId)) return f;
    // A drop that finds no scene must not look as if it had been taken.
    Logs::warn.print(
        QStringLiteral("Dropped scene %1 of row %2 is not on the timeline").arg(frameId).arg(rowId),
        {.name = QStringLiteral("Timeline")});
    if (_s.toast)
        _s.toast(QStringLiteral("This scene is no longer on the timeline."), QColor(Qt::black));
    return nullptr;
}

RowPtr TimelinePageState::findRow(int rowId) const {
    const ShowPtr s = show();
    if (!s) return nullptr;
    for (const auto& r : s->timelineRows)
        if (r->id == rowId) return r;
    return nullptr;
}

void TimelinePageState::back() {
    const ShowPtr s = show();
    QVariantMap result;
    if (s) {
        const ShowPreviewData p = s->toPreview();
        result = {{"id", p.id}, {"name", p.name}, {"totalTime", p.totalTime}};
    }
    if (_s.close) _s.close(result);
}

void TimelinePageState::leave() {
    _playback->stop();
    _playback->releaseOutput();
    stopProgress();
}

void TimelinePageState::currentPageChanged(const QString& name) {
    const bool now = name == _routeName;
    if (_onShowPage && !now) leave();
    _onShowPage = now;
}

void TimelinePageState::tapScene(int frameId, int rowId) {
    if (waitsForWhole([this, frameId, rowId] { tapScene(frameId, rowId); })) return;
    if (multiSelect()) {
        if (const FramePtr f = findFrame(frameId, rowId)) {
            if (_selections->contains(*f))
                _selections->removeFrame(*f);
            else
                _selections->addFrame(f);
        }
        return;
    }
    const RowPtr r = findRow(rowId);
    if (const FramePtr f = findFrame(frameId, rowId)) openSheet(f, r, false);
}

void TimelinePageState::tapPlaceholder(int rowId) {
    if (waitsForWhole([this, rowId] { tapPlaceholder(rowId); })) return;
    if (multiSelect()) return;
    if (const RowPtr r = findRow(rowId))
        openSheet(TimelineFrameData::generatePlaceholder(0, 0), r, true);
}

SceneSheetEditor TimelinePageState::showSheetEditor() const {
    SceneSheetEditor editor;
    QPointer<TimelineEditorNotifier> ed(_editor.get());
    editor.addFrame = [ed](const FramePtr& f, int position, int rowId) {
        return ed ? ed->addFrame(f, position, rowId) : QtFuture::makeReadyFuture();
    };
    editor.removeFrame = [ed](int frameId, int rowId) {
        return ed ? ed->removeFrame(frameId, rowId) : QtFuture::makeReadyFuture();
    };
    editor.updateFrame = [ed](const FramePtr& f) {
        return ed ? ed->updateFrame(f) : QtFuture::makeReadyFuture();
    };
    return editor;
}

// Inside a sequence the sheet's edits go to the sequence being edited, at once; a row the
// sequence does not hold is a failed future, as a failed store step would be.
SceneSheetEditor TimelinePageState::sequenceSheetEditor() const {
    SceneSheetEditor editor;
    QPointer<SequenceEditorNotifier> seq(_sequence.get());
    const auto run = [](const std::function<void()>& edit) -> QFuture<void> {
        try {
            edit();
        } catch (const std::exception& e) {
            Logs::warn.print(QStringLiteral("Sequence edit refused: ") +
                                 QString::fromUtf8(e.what()),
                             {.name = QStringLiteral("Timeline")});
            return QtFuture::makeExceptionalFuture(std::current_exception());
        }
        return QtFuture::makeReadyFuture();
    };
    editor.addFrame = [seq, run](const FramePtr& f, int position, int rowId) {
        return run([&] {
            if (seq) seq->addFrame(f, position, rowId);
        });
    };
    editor.removeFrame = [seq, run](int frameId, int rowId) {
        return run([&] {
            if (seq) seq->removeFrame(frameId, rowId);
        });
    };
    editor.updateFrame = [seq, run](const FramePtr& f) {
        return run([&] {
            if (seq) seq->updateFrame(f);
        });
    };
    return editor;
}

void TimelinePageState::openSheet(const FramePtr& frame, const RowPtr& row, bool isPlaceholder) {
    const ShowPtr s = show();
    if (!s || !row) return;
    closeSceneSheet();
    SceneSheetState::Setup setup;
    setup.frame = frame;
    setup.row = row;
    setup.isPlaceholder = isPlaceholder;
    setup.showId = _showId;
    setup.settings = ShowConfig{s->defaultFrameTime, s->defaultUniverse, s->patch, s->bpmMode};
    SceneSheetEditor editor = _sequence ? sequenceSheetEditor() : showSheetEditor();
    setup.insideSequence = bool(_sequence);
    SceneSheetServices sv;
    sv.routeExists = _s.routeExists;
    sv.openEditor = _s.openEditor;
    sv.toast = [this](const QString& text) {
        if (_s.toast) _s.toast(text, QColor(Qt::black));
    };
    sv.close = [this] { closeSceneSheet(); };
    sv.killSwitch = [this] { _killSwitch->set(true); };
    sv.selectMultiple = [this](const FramePtr& f) {
        _multiSelect->set(true);
        _selections->addFrame(f);
    };
    _sheet = new SceneSheetState(std::move(setup), std::move(editor), std::move(sv), this);
    emit sceneSheetChanged();
}

void TimelinePageState::closeSceneSheet() {
    if (!_sheet) return;
    // Its own entries close it: it goes once their call has returned.
    _sheet->deleteLater();
    _sheet = nullptr;
    emit sceneSheetChanged();
}

void TimelinePageState::tapUnavailable(const QString& what) {
    if (_s.toast)
        _s.toast(what + QStringLiteral(" is not available in this version yet."),
                 QColor(Qt::black));
}

void TimelinePageState::dragStarted() {
    _dragging->set(true);
}

void TimelinePageState::dragEnded() {
    _dragging->set(false);
}

bool TimelinePageState::cardAccepts(int dragFrameId, int dragRowId, int frameId, int rowId) const {
    const FramePtr dragged = findFrame(dragFrameId, dragRowId);
    const FramePtr target = findFrame(frameId, rowId);
    return dragged && target && !dragged->sameFields(*target);
}

bool TimelinePageState::trashAccepts(int dragFrameId, int dragRowId) const {
    const FramePtr f = findFrame(dragFrameId, dragRowId);
    return f && (f->id != 0 || f->builtFromEffectId);
}

void TimelinePageState::dropOnCard(int dragFrameId, int dragRowId, int frameId, int rowId,
                                   const QString& label) {
    if (waitsForWhole([=, this] { dropOnCard(dragFrameId, dragRowId, frameId, rowId, label); }))
        return;
    if (!draggedFrame(dragFrameId, dragRowId)) return;
    if (!cardAccepts(dragFrameId, dragRowId, frameId, rowId)) return;
    const FramePtr dragged = findFrame(dragFrameId, dragRowId);
    const RowPtr row = findRow(rowId);
    const FramePtr target = findFrame(frameId, rowId);
    const auto it = std::find(row->frames.begin(), row->frames.end(), target);
    const int index = int(it - row->frames.begin());
    // The editor places the scene before the one that holds this index now, in its own row
    // as in another: "after" a card is the place of the card behind it.
    const int position = label == QLatin1String("before") ? index : index + 1;
    auto moved = dragged->copy();
    moved->layoutIndex = position;
    moved->rowId = rowId;
    if (_sequence)
        _sequence->updateFrame(moved);
    else
        _editor->updateFrame(moved);
}

void TimelinePageState::dropOnPlaceholder(int dragFrameId, int dragRowId, int rowId) {
    if (waitsForWhole([=, this] { dropOnPlaceholder(dragFrameId, dragRowId, rowId); })) return;
    const FramePtr dragged = draggedFrame(dragFrameId, dragRowId);
    const RowPtr row = findRow(rowId);
    if (!dragged || !row) return;
    const int n = int(std::count_if(row->frames.begin(), row->frames.end(),
                                    [](const FramePtr& f) { return !f->isPlaceholder; }));
    // Past the row's last real scene, from its own row too: the editor places the scene
    // before the one holding the index, and n is held by none (or by the trailing empty time).
    auto moved = dragged->copy();
    moved->layoutIndex = n;
    moved->rowId = rowId;
    if (_sequence)
        _sequence->updateFrame(moved);
    else
        _editor->updateFrame(moved);
}

void TimelinePageState::dropOnTrash(int dragFrameId, int dragRowId) {
    if (waitsForWhole([=, this] { dropOnTrash(dragFrameId, dragRowId); })) return;
    const FramePtr dragged = draggedFrame(dragFrameId, dragRowId);
    if (!dragged || !trashAccepts(dragFrameId, dragRowId)) return;
    // By the id the scene holds now: the card may name the one it had before it was stored.
    if (_sequence)
        _sequence->removeFrame(dragged->id, dragRowId);
    else
        _editor->removeFrame(dragged->id, dragRowId);
}

void TimelinePageState::dropPresetOnCard(int presetId, int frameId, int rowId,
                                         const QString& label) {
    if (waitsForWhole([=, this] { dropPresetOnCard(presetId, frameId, rowId, label); })) return;
    const RowPtr row = findRow(rowId);
    const FramePtr target = findFrame(frameId, rowId);
    const FramePtr scene = _presets ? _presets->payload(presetId) : nullptr;
    if (!row || !target || !scene) return;
    const auto it = std::find(row->frames.begin(), row->frames.end(), target);
    const int index = int(it - row->frames.begin());
    addPresetScene(scene, label == QLatin1String("before") ? index : index + 1, rowId);
}

void TimelinePageState::dropPresetOnPlaceholder(int presetId, int rowId) {
    if (waitsForWhole([=, this] { dropPresetOnPlaceholder(presetId, rowId); })) return;
    const RowPtr row = findRow(rowId);
    const FramePtr scene = _presets ? _presets->payload(presetId) : nullptr;
    if (!row || !scene) return;
    const int n = int(std::count_if(row->frames.begin(), row->frames.end(),
                                    [](const FramePtr& f) { return !f->isPlaceholder; }));
    addPresetScene(scene, n, rowId);
}

void TimelinePageState::addPresetScene(const FramePtr& scene, int position, int rowId) {
    scene->rowId = rowId;
    scene->layoutIndex = position;
    if (!_sequence) {
        _editor->addFrame(scene, position, rowId);
        return;
    }
    try {
        _sequence->addFrame(scene, position, rowId);
    } catch (const std::exception& e) {
        Logs::warn.print(QStringLiteral("Sequence edit refused: ") + QString::fromUtf8(e.what()),
                         {.name = QStringLiteral("Timeline")});
    }
}

// ---- the player bar ----

void TimelinePageState::setUpPreview() {
    if (_previewSetUp || !_s.makePlaybackService) return;
    auto service = _s.makePlaybackService();
    if (!service) return;
    _previewSetUp = true;
    _playback->setService(std::move(service));
    if (const ShowPtr s = wholeShow()) {
        _previewShow = s;
        _playback->initiate(s, false);
    }
}

void TimelinePageState::onPlayerState() {
    const TimelinePlayerData st = _playback->state();
    if (st.buffered && !_buffered) trimSoon();
    _buffered = st.buffered;
    const int total = st.show ? st.show->totalTime : 0;
    const int d = int(total * st.playbackRate);
    const int id = st.show ? st.show->id : 0;
    const bool changedShow = !_lastShowId || *_lastShowId != id;
    if (d == _durationMs) {
        if (!st.isPlaying || total == 0)
            stopProgress();
        else if (changedShow)
            startProgress(0);
        else if (!_running)
            startProgress(progress());
    } else {
        const double from = changedShow ? 0 : progress();
        stopProgress();
        _durationMs = d;
        if (st.isPlaying && d > 0) startProgress(from);
    }
    if (changedShow) _lastShowId = id;
    emit playerChanged();
    emit progressChanged();
}

void TimelinePageState::startProgress(double from) {
    _progressFrom = std::clamp(from, 0.0, 1.0);
    _progressStartMs = clock().monotonicMs();
    _running = true;
    _progress->set(_progressFrom);
    _ticker = clock().periodic(kTick, [this] { tick(); });
}

void TimelinePageState::stopProgress() {
    _running = false;
    _ticker.cancel();
}

void TimelinePageState::resetProgress() {
    stopProgress();
    _progress->set(0);
}

void TimelinePageState::tick() {
    if (!_running || _durationMs <= 0) return;
    const double value =
        _progressFrom + double(clock().monotonicMs() - _progressStartMs) / _durationMs;
    if (value < 1) {
        _progress->set(value);
        return;
    }
    _progress->set(1);
    stopProgress();
    if (!playing()) return;
    if (_playback->repeat() == 1) {
        startProgress(0);
        _playback->restart();
    } else {
        _playback->stop();
    }
}

void TimelinePageState::togglePlay() {
    if (waitsForWhole([this] { togglePlay(); })) return;
    if (playing()) {
        _playback->stop();
        resetProgress();
        return;
    }
    if (const ShowPtr s = wholeShow()) {
        _previewShow = s;
        _playback->initiate(s, true);
    } else {
        _playback->play();
    }
}

void TimelinePageState::toggleRepeat() {
    _playback->setRepeat(_playback->repeat() == 0 ? 1 : 0);
}

void TimelinePageState::blackout() {
    if (!_s.blackoutUniverse) return;
    const ShowPtr s = _playback->state().show;
    if (!s) return;
    for (const auto& row : s->timelineRows)
        for (const auto& f : row->fixtures())
            if (f && f->universe) _s.blackoutUniverse(*f->universe);
}

} // namespace kl
