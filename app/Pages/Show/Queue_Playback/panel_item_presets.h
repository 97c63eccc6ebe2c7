#pragma once
// The panel's saved-cue tools. PanelItemPresetSheetState is the preset sheet: every saved
// panel-item preset (a cue look independent of panels and patches: name, kind, style with fade
// times, category, channel values by name) with Play / Stop (a live preview on the panel's
// fixtures in the effects layer), Add (a new cue of the panel), Clone (the cue editor on a
// copy) and Delete. Applying a preset materialises it: its channel names become per-fixture
// values for the fixtures of the panel's patch. Malformed preset JSON never fails: the look
// falls back to the default, fades to 0, channels to none.
//
// PanelAddSheetState is the "Add to Panel" sheet: its rows close the sheet, then hand their
// action to the panel page's callback.
//
//   PanelItemPresetSheetState sheet(container, patch, "Main", {.add = ..., .clone = ...});
//   sheet.togglePlay(presetId);  sheet.stopPreview();   // the page also stops it on close
//
// UI thread only.

#include "Controllers/Helpers/future_guard.h"
#include "Models/Data/flat/panel_item_preset_snapshot.h"
#include "Models/Data/queue_playback_data.h"
#include "Providers/core/state_container.h"
#include "Providers/snapshots/panel_item_preset_snapshot_provider.h"

#include <QFuture>
#include <QObject>
#include <QVariantList>
#include <functional>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace kl {

class DmxOutput;

struct PanelItemPresetSheetServices {
    // Stores the cue as a new cue of the panel.
    std::function<QFuture<void>(const QueuePlaybackPanelItem&)> add;
    // Opens the cue editor on the cue.
    std::function<void(const QueuePlaybackPanelItem&)> clone;
    // The page writes its whole composed output again, over what the preview left.
    std::function<void()> previewEnded;
    std::function<void(const QString&)> toast;
    std::function<void()> close;
};

class PanelItemPresetSheetState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    // [{id, name, kind, category, color, icon, inhibit, previewing}], newest first.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
public:
    PanelItemPresetSheetState(ProviderContainer& container, PatchPtr patch, QString defaultCategory,
                              PanelItemPresetSheetServices services, QObject* parent = nullptr);
    ~PanelItemPresetSheetState() override;

    bool loading() const;
    bool failed() const;
    QVariantList rows() const;
    std::optional<std::int64_t> previewingId() const { return _previewingId; }

    Q_INVOKABLE void togglePlay(qint64 presetId);
    Q_INVOKABLE void addPreset(qint64 presetId);
    Q_INVOKABLE void clonePreset(qint64 presetId);
    // The "Delete?" dialog's "Yep".
    Q_INVOKABLE void deletePreset(qint64 presetId);
    Q_INVOKABLE QString deleteBody(qint64 presetId) const;
    Q_INVOKABLE void stopPreview();

    static EffectsPanelUIData parsePanelUI(const PanelItemPresetSnapshot& p);
    static std::pair<int, int> parseFadeTimes(const PanelItemPresetSnapshot& p);
    // Lower-case channel name to value, in first-met order; the first of a name wins.
    static std::vector<std::pair<QString, int>> parseChannels(const PanelItemPresetSnapshot& p);
    static QueuePlaybackPanelItemPtr materialize(const PanelItemPresetSnapshot& p,
                                                 const Patch& patch,
                                                 const QString& defaultCategory);

signals:
    void changed();

private:
    std::optional<PanelItemPresetSnapshot> preset(std::int64_t id) const;
    void toast(const QString& t) const {
        if (_s.toast) _s.toast(t);
    }

    ProviderContainer& _container;
    PatchPtr _patch;
    QString _defaultCategory;
    PanelItemPresetSheetServices _s;
    std::shared_ptr<DmxOutput> _dmx;
    using PresetsStream =
        std::remove_cvref_t<decltype(panelItemPresetSnapshotStreamProvider)>::Value;
    Watch<PresetsStream> _presets;
    std::optional<std::int64_t> _previewingId;
    std::set<std::pair<int, int>> _previewChannels;
    FutureGuard _guard;
};

class PanelAddSheetState : public QObject {
    Q_OBJECT
    // [{action, title, subtitle, key}] in the sheet's order.
    Q_PROPERTY(QVariantList rows READ rows CONSTANT)
public:
    // Actions: "new-cue", "show-button", "color-wheel", "dmx-map", "from-preset".
    using Choose = std::function<void(const QString& action)>;
    PanelAddSheetState(Choose choose, std::function<void()> close, QObject* parent = nullptr)
        : QObject(parent), _choose(std::move(choose)), _close(std::move(close)) {}
    QVariantList rows() const;
    // Closes the sheet first, then starts the row's action.
    Q_INVOKABLE void pick(const QString& action);

private:
    Choose _choose;
    std::function<void()> _close;
};

} // namespace kl
