#pragma once
// The MIDI mappings sheet of a panel (MidiMappingsSheetState): every binding of the panel in
// one list, the two panel actions (blackout, tap tempo), each cue and the arm binding of an
// inhibitor cue or a colour wheel, with Learn / Relearn / Clear per row, the options of each
// binding and "Clear all". It keeps no copy of a binding: every row is read from the panel's
// PanelMidiMapper and every change is the mapper's.
//
// "Clear all", once confirmed, empties this panel's map and removes the action bindings too:
// those belong to the application (every panel answers them), and the confirmation says that
// they go.
//
//   MidiMappingsSheetState sheet(mapper, cues, [](int cueId, bool flash) { ... });
//   sheet.learn("midi-item-s12");   // arms the row; the next MIDI control binds it
//   sheet.closed();                 // drops the armed row (and learn mode it switched on)
//
// UI thread only.

#include "Models/Data/queue_playback_data.h"
#include "Providers/midi/panel_midi_mapper.h"

#include <QObject>
#include <QVariantList>
#include <functional>
#include <memory>
#include <vector>

namespace kl {

class MidiMappingsSheetState : public QObject {
    Q_OBJECT
    // [{id, kind ("action", "cue", "arm"), title, subtitle, armed, bound, options}], where
    // options is none or {prefix, mode ("behaviour", "flash", "velocity", "help"), toggle,
    // flash, velocity, help, key, cueId}.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(bool hasCues READ hasCues NOTIFY changed)
    Q_PROPERTY(bool canClearAll READ canClearAll NOTIFY changed)
    Q_PROPERTY(QString conflictText READ conflictText NOTIFY changed)
public:
    using SetFlash = std::function<void(int cueId, bool flash)>;
    MidiMappingsSheetState(std::shared_ptr<PanelMidiMapper> mapper,
                           std::vector<QueuePlaybackPanelItem> items, SetFlash onSetFlash,
                           QObject* parent = nullptr);
    ~MidiMappingsSheetState() override;

    // The panel's cues as stored now (DMX maps are dropped).
    void setItems(std::vector<QueuePlaybackPanelItem> items);

    QVariantList rows() const;
    bool hasCues() const { return !_items.empty(); }
    bool canClearAll() const;
    QString conflictText() const;

    Q_INVOKABLE void learn(const QString& rowId);
    Q_INVOKABLE void clear(const QString& rowId);
    // "Clear all": asks first (`context`: an item of the sheet's window, for the dialog).
    Q_INVOKABLE void askClearAll(QObject* context);
    // The confirmed "Clear all": this panel's map and every action binding.
    Q_INVOKABLE void clearAll();
    Q_INVOKABLE void setBehaviour(const QString& key, bool toggle);
    Q_INVOKABLE void setUseVelocity(const QString& key, bool on);
    Q_INVOKABLE void setFlash(int cueId, bool flash);
    // The sheet went: the armed row is dropped, and learn mode when this sheet switched it on.
    Q_INVOKABLE void closed();

    static QString typeLabel(const QString& kind);
    static bool isLatchType(const QString& kind);

signals:
    void changed();

private:
    struct Row {
        QString id;
        QString kind;
        QString title;
        QString subtitle;
        bool armed = false;
        bool bound = false;
        std::function<void()> learn;
        std::function<void()> clear;
        QVariant options;
    };
    std::vector<Row> buildRows() const;
    void ensureLearning();
    std::optional<QString> nameOf(const QString& key) const;

    std::shared_ptr<PanelMidiMapper> _mapper;
    std::vector<QueuePlaybackPanelItem> _items;
    SetFlash _onSetFlash;
    bool _enabledLearning = false;
};

} // namespace kl
