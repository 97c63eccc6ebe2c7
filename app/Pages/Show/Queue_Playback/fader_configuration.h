#pragma once
// The cue editor's body (QueuePlaybackItemFormState): the state under the channel sliders of a
// panel cue. It holds the cue's target (one fixture group, "All Fixtures" or one fixture), the
// channel values per fixture plus a group-wide row, carries values over when the target
// changes, loads an existing cue back, previews every change live through the editor layer
// and builds the cue for the override editor's frame, which hosts it in cue mode.
//
//   QueuePlaybackItemFormState body(targets, existingCue, std::make_unique<EditorPreview>(c));
//   body.start();                                   // prefs, first target, 13 ms repeater
//   EffectsPanelFormWrapperState frame(setupWith(body.targetKey()), &body, services);
//
// Fixture ids key the value rows; the group-wide row has no fixture id (std::nullopt) and
// never reaches the cue: its moves are copied into the fixtures' rows when they happen.
// UI thread only; the repeater runs on kl::clock().

#include "Controllers/Helpers/clock.h"
#include "Pages/Show/Building_Block_Forms/editor_preview.h"
#include "Pages/Show/Show_Queue/override_editor.h"

#include <QVariantList>
#include <memory>
#include <optional>
#include <vector>

namespace kl {

class QueuePlaybackItemFormState : public OverrideEditorBody {
    Q_OBJECT
    // [{key (fixture id, -1 for "All Channels"), title, channels: [{name, label, value, on,
    //   mixed}]}], in the order the banks are shown.
    // The banks' layout changes with the target only (banksChanged), so a fader being dragged
    // keeps its item; values and switches follow `revision` (valueOf, includedOf).
    Q_PROPERTY(QVariantList banks READ banks NOTIFY banksChanged)
    Q_PROPERTY(int revision READ revision NOTIFY changed)
    Q_PROPERTY(bool percent READ percent NOTIFY changed)
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
public:
    struct Cell {
        QString name; // lower case
        int value = 0;
        bool included = false;
    };
    struct Row {
        std::optional<int> fixtureId; // none: the group-wide row
        std::vector<Cell> cells;
        Cell* find(const QString& name);
        const Cell* find(const QString& name) const;
    };

    QueuePlaybackItemFormState(TileEditorTargets targets, QueuePlaybackPanelItemPtr existing,
                               std::unique_ptr<EditorPreview> preview, QObject* parent = nullptr);
    ~QueuePlaybackItemFormState() override;

    // Reads the preferences, chooses the first target (loading an existing cue's values) and
    // starts the repeater.
    void start();

    bool edited() const override { return _edited; }
    void selectTarget(FixtureGroupPtr group, FixturePtr fixture) override;
    EffectsPanelItemPtr buildOverrideItem(const QString&, bool, bool, FixtureGroupPtr, FixturePtr,
                                          const EffectsPanelUIData&) override {
        return nullptr;
    }
    bool buildsCues() const override { return true; }
    QueuePlaybackPanelItemPtr buildFaderQueueItem(const CueChoices& c) override;

    // A slider moved: the bank's fixture id (-1: the group-wide bank).
    Q_INVOKABLE void moveChannel(int bankKey, const QString& name, double value);
    // A slider's on/off switch.
    Q_INVOKABLE void setIncluded(int bankKey, const QString& name, bool on);

    void updateChannelValue(const QString& name, std::optional<int> fixtureId, double value);
    std::vector<QueuePlaybackItemEffect> buildEffects() const;

    QVariantList banks() const;
    int revision() const { return _revision; }
    // What a bank's fader shows: its value and its on-state (the "All Channels" bank: the
    // common value of the fixtures that include the channel, on when every one does). Views
    // pass `revision` so that their bindings read again after each change.
    Q_INVOKABLE int valueOf(int bankKey, const QString& name, int revision = 0) const;
    Q_INVOKABLE bool includedOf(int bankKey, const QString& name, int revision = 0) const;
    bool percent() const { return _showPercentage; }
    bool ready() const { return _targetKey.has_value(); }
    std::optional<QString> targetKey() const { return _targetKey; }
    std::optional<int> groupId() const { return _groupId; }
    const std::vector<FixturePtr>& selectedFixtures() const { return _selectedFixtures; }
    const std::vector<Row>& values() const { return _values; }
    bool tracking() const { return _tracking; }
    bool repeating() const { return _repeater.active(); }

    // One channel per distinct trimmed lower-case name over the fixtures' active profiles,
    // the first met kept, in first-met order.
    static std::vector<FixtureProfileChannel>
    buildMasterChannelList(const std::vector<FixturePtr>& fixtures);

signals:
    void banksChanged();

private:
    struct Shown {
        int value = 0;
        bool on = false;
        bool mixed = false;
    };
    Shown shown(int bankKey, const QString& name) const;
    void bump();
    void loadPrefs();
    void setUpRepeater();
    void selectNewTarget(FixtureGroupPtr group, FixturePtr fixture,
                         const std::function<void()>& callback = {});
    void hydrateExistingValues();
    void writeIncluded();
    void chooseFirstTarget();
    std::optional<int> groupKeyOf(const FixtureGroupPtr& group) const;
    Row* row(std::optional<int> key);
    const Row* row(std::optional<int> key) const;

    TileEditorTargets _targets;
    QueuePlaybackPanelItemPtr _existing;
    std::unique_ptr<EditorPreview> _preview;
    std::vector<FixtureProfileChannel> _commonChannels;
    std::vector<FixtureProfileChannel> _masterChannels;
    std::vector<Row> _values;
    bool _edited = false;
    std::vector<FixturePtr> _selectedFixtures;
    std::optional<int> _groupId;
    std::optional<QString> _targetKey;
    bool _showPercentage = false;
    bool _tracking = true;
    Timer _repeater;
    int _revision = 0;
};

} // namespace kl
