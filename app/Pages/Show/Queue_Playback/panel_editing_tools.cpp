#include "Pages/Show/Queue_Playback/panel_editing_tools.h"
#include "Controllers/Helpers/page_container.h"

#include "Controllers/Helpers/logs.h"
#include "Controllers/Helpers/qml_registry.h"
#include "Pages/Show/Queue_Playback/midi_mappings_sheet.h"
#include "Pages/Show/Queue_Playback/panel_item_presets.h"
#include "Pages/Show/Queue_Playback/queue_playback_session.h"

#include <QtQml>

namespace kl {

namespace {
std::optional<PanelBackgroundStore>& installedStore() {
    static std::optional<PanelBackgroundStore> s;
    return s;
}
} // namespace

void QueuePlaybackEditing::useBackgroundStore(std::optional<PanelBackgroundStore> store) {
    installedStore() = std::move(store);
}

PanelBackgroundStore QueuePlaybackEditing::store() const {
    return installedStore().value_or(PanelBackgroundStore());
}

QueuePlaybackEditing::QueuePlaybackEditing(QObject* parent) : QObject(parent) {}

QueuePlaybackEditing::~QueuePlaybackEditing() {
    if (_presets) _presets->stopPreview();
}

void QueuePlaybackEditing::setPage(QueuePlaybackState* page) {
    if (_page == page) return;
    disconnect(_panelConn);
    _page = page;
    _add.reset();
    _midi.reset();
    _presets.reset();
    _backgroundLoaded = false;
    if (page) {
        _add = std::make_unique<PanelAddSheetState>(
            [this](const QString& action) { choose(action); }, [this] { closeAdd(); });
        _panelConn = connect(page, &QueuePlaybackState::panelChanged, this, [this] {
            loadBackground();
            if (_midi && _page && _page->panel()) {
                std::vector<QueuePlaybackPanelItem> items;
                for (const auto& c : _page->panel()->panelItems)
                    if (c) items.push_back(*c);
                _midi->setItems(std::move(items));
            }
        });
        loadBackground();
    }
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

void QueuePlaybackEditing::closeAdd() {
    if (!_addOpen) return;
    _addOpen = false;
    emit sheetsChanged();
}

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
        // A show button is made from a picked show; the picker is not in this build yet.
        _page->showMessage(QStringLiteral("Show buttons can't be added in this version yet."));
    }
}

QFuture<bool> QueuePlaybackEditing::createWidgetItem(const QString& kind) {
    if (!_page || !_page->panel()) return QtFuture::makeReadyFuture(false);
    const auto panel = _page->panel();
    QueuePlaybackPanelItem item;
    const bool wheel = kind == QLatin1String("ColorWheel");
    item.type = wheel ? QStringLiteral("ColorWheel") : QStringLiteral("DmxMap");
    item.name = wheel ? QStringLiteral("Color wheel") : QStringLiteral("DMX map");
    const auto names = _page->displayCategoryNames();
    item.category = names.empty() ? QStringLiteral("Main") : names.front();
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
        std::optional<int> lowest;
        if (panel->patch)
            for (const auto& f : panel->patch->fixtures)
                if (f && f->universe && (!lowest || *f->universe < *lowest)) lowest = f->universe;
        item.iconData.universe = lowest.value_or(1);
    }
    return _page->addItem(item);
}

void QueuePlaybackEditing::openPresets() {
    if (!_page || !_page->panel()) return;
    const auto names = _page->displayCategoryNames();
    PanelItemPresetSheetServices s;
    QPointer<QueuePlaybackState> page = _page;
    s.add = [page](const QueuePlaybackPanelItem& item) -> QFuture<void> {
        if (!page) return QtFuture::makeReadyFuture();
        return page->addItem(item).then([](bool) {});
    };
    s.clone = [page](const QueuePlaybackPanelItem&) {
        // The editor opens on a new cue; the preset's look is kept in the preset.
        if (page) page->openEditor(0);
    };
    s.previewEnded = [page] {
        if (page) page->flushNow();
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
    _presets->stopPreview();
    // The sheet's view still holds the state until this turn ends.
    _presets.release()->deleteLater();
    emit sheetsChanged();
}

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
    _midi->closed();
    _midi.release()->deleteLater();
    emit sheetsChanged();
}

void QueuePlaybackEditing::loadBackground() {
    if (_backgroundLoaded || !_page || !_page->panel()) return;
    _backgroundLoaded = true;
    const int id = _page->panelId();
    _guard.on(store().loadAsync(id, std::nullopt)).then([this](std::optional<QString> file) {
        if (_page) _page->setBackground(file.value_or(QString()));
    });
}

void QueuePlaybackEditing::pickBackground(const QUrl& picked) {
    if (!_page || picked.isEmpty()) return;
    const QString path = picked.isLocalFile() ? picked.toLocalFile() : picked.toString();
    _guard.on(store().saveAsync(_page->panelId(), std::nullopt, path))
        .then([this](std::optional<QString> file) {
            if (!file) {
                Logs::error.print(QStringLiteral("Panel background: saving the photo failed"));
                if (_page) _page->showMessage(QStringLiteral("The photo could not be used."));
                return;
            }
            if (_page) _page->setBackground(*file);
        });
}

void QueuePlaybackEditing::clearBackground() {
    if (!_page) return;
    _guard.on(store().clearAsync(_page->panelId(), std::nullopt))
        .then([this](std::optional<QString> problem) {
            if (problem)
                Logs::error.print(QStringLiteral("Panel background: removing the photo failed"),
                                  {.error = *problem});
            // The photo goes from the page even when a file could not be deleted.
            if (_page) _page->setBackground(QString());
        });
}

static void registerPanelEditingTools() {
    qmlRegisterType<QueuePlaybackEditing>("Kelvora", 1, 0, "QueuePlaybackEditing");
}
KL_REGISTER_QML(registerPanelEditingTools)

} // namespace kl
