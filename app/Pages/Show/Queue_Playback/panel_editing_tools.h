#pragma once
// QueuePlaybackEditing: the panel page's editing tools, made over the page's state by the layer
// the page loads when this build has them: the "Add to Panel" sheet and what its rows start (the
// cue editor, a show button from the show picker, a colour wheel or DMX map tile, the preset
// sheet), the MIDI mappings sheet over the panel's mapper, and the panel's background photo
// (loaded when the panel first shows, picked, removed; named by the panel's server id once it
// has one). The page itself knows none of this; it only calls the layer when it is there.
//
//   QueuePlaybackEditing { page: pageState }   // QML; openAdd(), openMidi(), pickBackground(url)
//
// UI thread only.
#include "Controllers/Helpers/future_guard.h"
#include "Pages/Show/Queue_Playback/midi_mappings_sheet.h"
#include "Pages/Show/Queue_Playback/panel_background.h"
#include "Pages/Show/Queue_Playback/panel_item_presets.h"
#include "Pages/Show/Queue_Playback/queue_playback.h"
#include "Pages/Show/Queue_Playback/show_button_options.h"
#include "Pages/Show/Queue_Playback/show_picker.h"
#include "Pages/Show/Queue_Playback/widget_options.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <memory>

namespace kl {

class QueuePlaybackEditing : public QObject {
    Q_OBJECT
    Q_PROPERTY(kl::QueuePlaybackState* page READ page WRITE setPage NOTIFY pageChanged)
    Q_PROPERTY(kl::PanelAddSheetState* addSheet READ addSheet NOTIFY pageChanged)
    Q_PROPERTY(kl::MidiMappingsSheetState* midiSheet READ midiSheet NOTIFY sheetsChanged)
    Q_PROPERTY(kl::PanelItemPresetSheetState* presetSheet READ presetSheet NOTIFY sheetsChanged)
    Q_PROPERTY(kl::ShowPickerState* showPicker READ showPicker NOTIFY sheetsChanged)
    Q_PROPERTY(kl::ShowButtonOptionsState* showOptions READ showOptions NOTIFY sheetsChanged)
    Q_PROPERTY(kl::WidgetOptionsState* widgetOptions READ widgetOptions NOTIFY sheetsChanged)
    Q_PROPERTY(bool addOpen READ addOpen NOTIFY sheetsChanged)
    Q_PROPERTY(bool hasMidi READ hasMidi NOTIFY pageChanged)

public:
    explicit QueuePlaybackEditing(QObject* parent = nullptr);
    ~QueuePlaybackEditing() override;

    QueuePlaybackState* page() const { return _page; }
    void setPage(QueuePlaybackState* page);
    PanelAddSheetState* addSheet() const { return _add.get(); }
    MidiMappingsSheetState* midiSheet() const { return _midi.get(); }
    PanelItemPresetSheetState* presetSheet() const { return _presets.get(); }
    ShowPickerState* showPicker() const { return _shows.get(); }
    ShowButtonOptionsState* showOptions() const { return _options.get(); }
    WidgetOptionsState* widgetOptions() const { return _widgetOptions.get(); }
    bool addOpen() const { return _addOpen; }
    bool hasMidi() const;

    Q_INVOKABLE void openAdd();
    Q_INVOKABLE void closeAdd();
    Q_INVOKABLE void openMidi();
    Q_INVOKABLE void closeMidi();
    Q_INVOKABLE void closePresets();
    // The show picker: a picked show becomes a new show button, or (existingId of a show button)
    // is linked to that button, which takes the show's name.
    Q_INVOKABLE void openShowPicker(int existingId = 0);
    Q_INVOKABLE void closeShowPicker();
    // A show button's options sheet, once its show's frame time is read.
    Q_INVOKABLE void openShowOptions(int buttonId);
    Q_INVOKABLE void closeShowOptions();
    // A colour wheel's or DMX map's options sheet.
    Q_INVOKABLE void openWidgetOptions(int itemId);
    Q_INVOKABLE void closeWidgetOptions();
    // The picked photo (a local file URL); an empty URL is a cancelled picker.
    Q_INVOKABLE void pickBackground(const QUrl& picked);
    Q_INVOKABLE void clearBackground();

    // "ColorWheel" or "DmxMap": a new tile in the first shown category.
    QFuture<bool> createWidgetItem(const QString& kind);
    // A new show button playing `show`.
    QFuture<bool> createShowButton(const ShowPreviewData& show);
    // Tests: the store the tools use (none: the application support directory).
    static void useBackgroundStore(std::optional<PanelBackgroundStore> store);

signals:
    void pageChanged();
    void sheetsChanged();

private:
    void choose(const QString& action);
    void openPresets();
    void loadBackground();
    PanelBackgroundStore store() const;
    // The panel's server id from the panel store; none while it has none or when the read fails.
    QFuture<std::optional<std::int64_t>> panelServerId() const;

    QPointer<QueuePlaybackState> _page;
    std::unique_ptr<PanelAddSheetState> _add;
    std::unique_ptr<MidiMappingsSheetState> _midi;
    std::unique_ptr<PanelItemPresetSheetState> _presets;
    std::unique_ptr<ShowPickerState> _shows;
    std::unique_ptr<ShowButtonOptionsState> _options;
    bool _optionsOpening = false;
    QMetaObject::Connection _optionsConn;
    std::unique_ptr<WidgetOptionsState> _widgetOptions;
    QMetaObject::Connection _widgetConn;
    bool _addOpen = false;
    bool _backgroundLoaded = false;
    QMetaObject::Connection _panelConn;
    FutureGuard _guard;
};

} // namespace kl
