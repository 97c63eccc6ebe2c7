/*
 * Opens and closes the panel page's sheets, turns what they return into panel items, and loads,
 * saves or removes the background photo. setPage() comes first: it drops what belonged to the
 * former page, connects to the new one and tries the photo; without a page the open calls do
 * nothing. The add sheet lives as long as the page and has just an open flag, while the other
 * sheets are made on opening and handed to deleteLater() on closing, with sheetsChanged telling
 * QML to read the getters again. Photo work takes two asynchronous steps, the panel's server id
 * and then the store call.
 */
#include "Pages/Show/Queue_Playback/panel_editing_tools.h"
#include "Controllers/Helpers/page_container.h"

#include "Controllers/Helpers/logs.h"
#include "Controllers/Helpers/qml_registry.h"
#include "Pages/Show/Queue_Playback/midi_mappings_sheet.h"
#include "Pages/Show/Queue_Playback/panel_item_presets.h"
#include "Pages/Show/Queue_Playback/queue_playback_session.h"
#include "Providers/repos/repo_providers.h"

#include <QtQml>

namespace kl {

namespace {
// One setting shared by all editing objects. Being local to the function, it is built at the first
// call, so using it does not depend on the order in which globals are initialised.
std::optional<PanelBackgroundStore>& installedStore() {
    static std::optional<PanelBackgroundStore> s;
    return s;
}
} // namespace

void QueuePlaybackEditing::useBackgroundStore(std::optional<PanelBackgroundStore> store) {
    installedStore() = std::move(store);
}

// Read anew for each photo call, so a store installed meanwhile serves the next one.
PanelBackgroundStore QueuePlaybackEditing::store() const {
    return installedStore().value_or(PanelBackgroundStore());
}

QueuePlaybackEditing::QueuePlaybackEditing(QObject* parent) : QObject(parent) {}

QueuePlaybackEditing::~QueuePlaybackEditing() {
    // Ends the preview while all members still exist. The sheet's own destructor stops it again
    // and then finds nothing left to do.
    if (_presets) _presets->stopPreview();
}

// No page, no repo, a thrown read and a failed future all end as none instead of a failure, so the
// photo step chained to it still runs. It then works under the local prefix: panel 7 saves as
// panel_l7_... without a known server id, and as panel_s42_... once the id 42 is read.
QFuture<std::optional<std::int64_t>> QueuePlaybackEditing::panelServerId() const {
    if (!_page) return QtFuture::makeReadyFuture(std::optional<std::int64_t>());
    auto warn = [] {
        Logs::warn.print(QStringLiteral("Panel background: no server id for the panel"));
        return std::optional<std::int64_t>();
    };
    // onFailed() covers a read that fails later; the catch is for an exception thrown before there
    // is a future to attach it to.
    try {
        auto repo = containerOf(this).read(queuePlaybackPanelRepoProvider);
        if (!repo) return QtFuture::makeReadyFuture(warn());
        return repo->getServerId(_page->panelId()).onFailed(warn);
    } catch (const std::exception&) {
        return QtFuture::makeReadyFuture(warn());
    }
}

// Setting the same page again changes nothing, so open sheets survive it. For another page the old
// connections go first, then the sheets, which were made over the former page and its items. Null
// is accepted and leaves the tools idle.
void QueuePlaybackEditing::setPage(QueuePlaybackState* page) {
    if (_page == page) return;
    disconnect(_panelConn);
    disconnect(_optionsConn);
    disconnect(_widgetConn);
    _page = page;
    _options.reset();
    _widgetOptions.reset();
    _add.reset();
    _midi.reset();
    // Destroying the sheet ends its preview. Its previewEnded callback holds the page it was
    // opened on, so the former page rewrites its output, not the one just set.
    _presets.reset();
    _shows.reset();
    _backgroundLoaded = false;
    if (page) {
        _add = std::make_unique<PanelAddSheetState>(
            [this](const QString& action) { choose(action); }, [this] { closeAdd(); });
        // Runs at each panel change: the first one that finds a panel loads the photo, and an open
        // MIDI sheet gets fresh copies of the items, without the null entries.
        _panelConn = connect(page, &QueuePlaybackState::panelChanged, this, [this] {
            loadBackground();
            if (_midi && _page && _page->panel()) {
                std::vector<QueuePlaybackPanelItem> items;
                for (const auto& c : _page->panel()->panelItems)
                    if (c) items.push_back(*c);
                _midi->setItems(std::move(items));
            }
        });
        _optionsConn = connect(page, &QueuePlaybackState::showOptionsRequested, this,
                               &QueuePlaybackEditing::openShowOptions);
        _widgetConn = connect(page, &QueuePlaybackState::widgetOptionsRequested, this,
                              &QueuePlaybackEditing::openWidgetOptions);
        // The panel may already be there, and then no panelChanged need follow. If it is not, this
        // call returns without using up the page's one load.
        loadBackground();
    }
    // Both signals are needed: addSheet and hasMidi are notified by pageChanged, the other sheets
    // and addOpen by sheetsChanged.
    emit pageChanged();
    emit sheetsChanged();
}

bool QueuePlaybackEditing::hasMidi() const {
    return _page && _page->midiMapper();
}

void QueuePlaybackEditing::openAdd() {
    if (!_page || !_page->panel() || _addOpen) return;
    _addOpen = true;
    emit sheetsChanged();
}

// Only the flag is cleared; the sheet's state stays for the next opening.
void QueuePlaybackEditing::closeAdd() {
    if (!_addOpen) return;
    _addOpen = false;
    emit sheetsChanged();
}

// The texts are the action values of PanelAddSheetState::rows(); an unknown one is ignored. The
// add sheet has been closed by the time this runs, and the futures of new tiles are not waited
// for.
void QueuePlaybackEditing::choose(const QString& action) {
    if (!_page) return;
    if (action == QLatin1String("new-cue")) {
        _page->openEditor(0);
    } else if (action == QLatin1String("color-wheel")) {
        createWidgetItem(QStringLiteral("ColorWheel"));
    } else if (action == QLatin1String("dmx-map")) {
        createWidgetItem(QStringLiteral("DmxMap"));
    } else if (action == QLatin1String("from-preset")) {
        openPresets();
    } else if (action == QLatin1String("show-button")) {
        openShowPicker();
    }
}

void QueuePlaybackEditing::openShowPicker(int existingId) {
    if (!_page || !_page->panel() || _shows) return;
    const auto panel = _page->panel();
    if (!panel->patch) return;
    std::optional<QueuePlaybackPanelItem> existing;
    if (existingId != 0) {
        for (const auto& c : panel->panelItems)
            if (c && c->id == existingId && c->type == QLatin1String("Show")) existing = *c;
        // An id that names no show button opens nothing, so an outdated id cannot turn a relink
        // into a new button.
        if (!existing) return;
    }
    QPointer<QueuePlaybackState> page = _page;
    auto picked = [this, page, existing](const ShowPreviewData& show) {
        if (!page) return;
        if (existing)
            page->saveItem(relinkedShowButton(*existing, show));
        else
            createShowButton(show);
    };
    // The picker itself holds this callback, so the close is queued: the picker is let go only
    // after its own call has returned.
    auto close = [this] {
        QMetaObject::invokeMethod(
            this, [this] { closeShowPicker(); }, Qt::QueuedConnection);
    };
    _shows = std::make_unique<ShowPickerState>(
        containerOf(this), panel->patch->localId.value_or(panel->patch->id), existing.has_value(),
        std::move(picked), std::move(close));
    emit sheetsChanged();
}

void QueuePlaybackEditing::closeShowPicker() {
    if (!_shows) return;
    // The sheet's view still holds the state until this turn ends.
    _shows.release()->deleteLater();
    // The owner is already empty here, so QML reading showPicker on this signal gets null while
    // the old object still exists.
    emit sheetsChanged();
}

// The frame time is read asynchronously, and _options stays empty until it arrives;
// _optionsOpening bars a second opening in between. The button is copied before the read, so the
// continuation does not depend on the panel's item list, which may have changed by then.
void QueuePlaybackEditing::openShowOptions(int buttonId) {
    if (!_page || !_page->panel() || _options || _optionsOpening) return;
    std::optional<QueuePlaybackPanelItem> button;
    for (const auto& c : _page->panel()->panelItems)
        if (c && c->id == buttonId && c->type == QLatin1String("Show")) button = *c;
    if (!button) return;
    _optionsOpening = true;
    QPointer<QueuePlaybackEditing> self = this;
    _guard.on(_page->showFrameTime(button->showId)).then([self, item = *button](int frameTimeMs) {
        if (!self) return;
        self->_optionsOpening = false;
        // Checked again, since the page may have been taken away while the read ran.
        if (!self->_page || self->_options) return;
        ShowButtonOptionsServices s;
        s.close = [self] {
            if (self)
                QMetaObject::invokeMethod(
                    self, [self] { self->closeShowOptions(); }, Qt::QueuedConnection);
        };
        // Passing the button's id makes the picker relink that button instead of adding one.
        // Queued for the same reason as close.
        s.changeShow = [self](int id) {
            if (self)
                QMetaObject::invokeMethod(
                    self, [self, id] { self->openShowPicker(id); }, Qt::QueuedConnection);
        };
        self->_options =
            std::make_unique<ShowButtonOptionsState>(self->_page, item, frameTimeMs, std::move(s));
        emit self->sheetsChanged();
    });
}

void QueuePlaybackEditing::closeShowOptions() {
    if (!_options) return;
    // The sheet's view still holds the state until this turn ends.
    _options.release()->deleteLater();
    emit sheetsChanged();
}

// Nothing has to be read first, unlike for a show button, so the sheet is made within the call and
// needs no opening flag. An id whose item is not a control opens nothing.
void QueuePlaybackEditing::openWidgetOptions(int itemId) {
    if (!_page || !_page->panel() || _widgetOptions) return;
    std::optional<QueuePlaybackPanelItem> item;
    for (const auto& c : _page->panel()->panelItems)
        if (c && c->id == itemId && c->isControl()) item = *c;
    if (!item) return;
    QPointer<QueuePlaybackEditing> self = this;
    auto close = [self] {
        if (self)
            QMetaObject::invokeMethod(
                self, [self] { self->closeWidgetOptions(); }, Qt::QueuedConnection);
    };
    _widgetOptions = std::make_unique<WidgetOptionsState>(_page, *item, std::move(close));
    emit sheetsChanged();
}

void QueuePlaybackEditing::closeWidgetOptions() {
    if (!_widgetOptions) return;
    // The sheet's view still holds the state until this turn ends.
    _widgetOptions.release()->deleteLater();
    emit sheetsChanged();
}

QFuture<bool> QueuePlaybackEditing::createShowButton(const ShowPreviewData& show) {
    if (!_page || !_page->panel()) return QtFuture::makeReadyFuture(false);
    return _page->addItem(
        newShowButton(show, _page->panel()->panelItems, _page->displayCategoryNames()));
}

// Anything other than "ColorWheel" gives a DMX map, so the kind must be spelled exactly.
QFuture<bool> QueuePlaybackEditing::createWidgetItem(const QString& kind) {
    if (!_page || !_page->panel()) return QtFuture::makeReadyFuture(false);
    const auto panel = _page->panel();
    QueuePlaybackPanelItem item;
    const bool wheel = kind == QLatin1String("ColorWheel");
    item.type = wheel ? QStringLiteral("ColorWheel") : QStringLiteral("DmxMap");
    item.name = wheel ? QStringLiteral("Color wheel") : QStringLiteral("DMX map");
    const auto names = _page->displayCategoryNames();
    item.category = names.empty() ? QStringLiteral("Main") : names.front();
    // One past the highest index over all categories: items at 0, 3 and 5 give 6. Starting at -1
    // gives the first item of an empty panel index 0.
    int highest = -1;
    for (const auto& c : panel->panelItems)
        if (c) highest = std::max(highest, c->orderIndex);
    item.orderIndex = highest + 1;
    item.iconData.colorName = QStringLiteral("cool");
    item.iconData.iconName = wheel ? QStringLiteral("magic") : QStringLiteral("play");
    item.iconData.size = QStringLiteral("large");
    item.iconData.playMode = QStringLiteral("once");
    item.iconData.stepJump = true;
    item.targetsAllFixtures = wheel;
    if (!wheel) {
        // Without a patched universe none is stored: the tile then follows the lowest one the
        // patch gets later.
        std::optional<int> lowest;
        // Fixtures without a universe are passed over: universes 4, none and 2 give 2.
        if (panel->patch)
            for (const auto& f : panel->patch->fixtures)
                if (f && f->universe && (!lowest || *f->universe < *lowest)) lowest = f->universe;
        item.iconData.universe = lowest;
    }
    return _page->addItem(item);
}

// The sheet does not know the page; it gets callbacks that hold it weakly, so a late add, toast or
// preview end does nothing once the page is gone.
void QueuePlaybackEditing::openPresets() {
    if (!_page || !_page->panel()) return;
    const auto names = _page->displayCategoryNames();
    PanelItemPresetSheetServices s;
    QPointer<QueuePlaybackState> page = _page;
    // A ready future stands in when the page is gone, because the sheet chains its "Added" message
    // to whatever is returned.
    s.add = [page](const QueuePlaybackPanelItem& item) -> QFuture<void> {
        if (!page) return QtFuture::makeReadyFuture();
        return page->addItem(item).then([](bool) {});
    };
    s.clone = [page](const QueuePlaybackPanelItem& item) {
        // The editor opens on the preset's cue, so the user adjusts the copy before it is saved.
        if (page) page->openEditorOn(item);
    };
    s.previewEnded = [page] {
        // The preview zeroed the channels it wrote, the panel's own cues among them.
        if (page) page->rewriteOutput();
    };
    s.toast = [page](const QString& t) {
        if (page) page->showMessage(t);
    };
    s.close = [this] {
        QMetaObject::invokeMethod(
            this, [this] { closePresets(); }, Qt::QueuedConnection);
    };
    _presets = std::make_unique<PanelItemPresetSheetState>(
        containerOf(this), _page->panel()->patch,
        names.empty() ? QStringLiteral("Main") : names.front(), std::move(s));
    emit sheetsChanged();
}

void QueuePlaybackEditing::closePresets() {
    if (!_presets) return;
    // Stopped now and not left to the destructor, which runs only when deleteLater() takes effect;
    // until then the preview's values would stay on the output.
    _presets->stopPreview();
    // The sheet's view still holds the state until this turn ends.
    _presets.release()->deleteLater();
    emit sheetsChanged();
}

// May open before the panel is read: the list is then empty, and the panelChanged handler fills
// it.
void QueuePlaybackEditing::openMidi() {
    if (!hasMidi() || _midi) return;
    std::vector<QueuePlaybackPanelItem> items;
    if (_page->panel())
        for (const auto& c : _page->panel()->panelItems)
            if (c) items.push_back(*c);
    QPointer<QueuePlaybackState> page = _page;
    _midi = std::make_unique<MidiMappingsSheetState>(_page->midiMapper(), std::move(items),
                                                     [page](int cueId, bool flash) {
                                                         if (page) page->setItemFlash(cueId, flash);
                                                     });
    emit sheetsChanged();
}

void QueuePlaybackEditing::closeMidi() {
    if (!_midi) return;
    // Has to come before release(), after which _midi is null.
    _midi->closed();
    _midi.release()->deleteLater();
    emit sheetsChanged();
}

// One load per page. The flag is set before the first asynchronous step, so a panelChanged
// arriving in between starts no second load. It stays set when no photo is found, until setPage()
// gets another page.
void QueuePlaybackEditing::loadBackground() {
    if (_backgroundLoaded || !_page || !_page->panel()) return;
    _backgroundLoaded = true;
    const int id = _page->panelId();
    _guard.on(panelServerId()).then([this, id](std::optional<std::int64_t> serverId) {
        _guard.on(store().loadAsync(id, serverId)).then([this](std::optional<QString> file) {
            // No photo and a failed load look the same here: both set an empty path.
            if (_page) _page->setBackground(file.value_or(QString()));
        });
    });
}

void QueuePlaybackEditing::pickBackground(const QUrl& picked) {
    if (!_page || picked.isEmpty()) return;
    const QString path = picked.isLocalFile() ? picked.toLocalFile() : picked.toString();
    const int id = _page->panelId();
    _guard.on(panelServerId()).then([this, id, path](std::optional<std::int64_t> serverId) {
        _guard.on(store().saveAsync(id, serverId, path)).then([this](std::optional<QString> file) {
            // None stands for a refused extension as well as a failed copy. The store keeps the
            // old photo in both cases, so the page's background is left as it is.
            if (!file) {
                Logs::error.print(QStringLiteral("Panel background: saving the photo failed"));
                if (_page) _page->showMessage(QStringLiteral("The photo could not be used."));
                return;
            }
            if (_page) _page->setBackground(*file);
        });
    });
}

void QueuePlaybackEditing::clearBackground() {
    if (!_page) return;
    const int id = _page->panelId();
    _guard.on(panelServerId()).then([this, id](std::optional<std::int64_t> serverId) {
        // The result reads the other way round than for load and save: a value is the text of a
        // failure, none means success.
        _guard.on(store().clearAsync(id, serverId)).then([this](std::optional<QString> problem) {
            if (problem)
                Logs::error.print(QStringLiteral("Panel background: removing the photo failed"),
                                  {.error = *problem});
            // The photo goes from the page even when a file could not be deleted.
            if (_page) _page->setBackground(QString());
        });
    });
}

// The three sheet states can be named as types in QML, but creating one there only gives the
// quoted reason, since they need the constructor arguments that the open calls above supply.
static void registerPanelEditingTools() {
    qmlRegisterType<QueuePlaybackEditing>("Kelvora", 1, 0, "QueuePlaybackEditing");
    qmlRegisterUncreatableType<ShowPickerState>("Kelvora", 1, 0, "ShowPickerState",
                                                QStringLiteral("made by the panel's tools"));
    qmlRegisterUncreatableType<ShowButtonOptionsState>("Kelvora", 1, 0, "ShowButtonOptionsState",
                                                       QStringLiteral("made by the panel's tools"));
    qmlRegisterUncreatableType<WidgetOptionsState>("Kelvora", 1, 0, "WidgetOptionsState",
                                                   QStringLiteral("made by the panel's tools"));
}
KL_REGISTER_QML(registerPanelEditingTools)

} // namespace kl
