#pragma once
// EffectsPanelData: a show queue: shows of one patch played one after another at a tempo and a
// repeat count, plus override items (EffectsPanelItem) that lay an effect over the playing
// shows on one fixture or one fixture group.

#include "Models/Data/common/date_time.h"
#include "Models/Data/common/json_util.h"
#include "Models/Data/effect.h"
#include "Models/Data/effects_panel_ui_data.h"
#include "Models/Data/fixture.h"
#include "Models/Data/fixture_group.h"
#include "Models/Data/show.h"

#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace kl {

class EffectsPanelItem;
class EffectsPanelData;
using EffectsPanelItemPtr = std::shared_ptr<EffectsPanelItem>;
using EffectsPanelPtr = std::shared_ptr<EffectsPanelData>;

// The entry of one show queue in the show-queue list page (count = shows + overrides).
// Shared with the show queues screens.
struct EffectsPanelPreviewData {
    int id = 0;
    QString name;
    int count = 0;
    bool operator==(const EffectsPanelPreviewData&) const = default;
};

class EffectsPanelItem {
public:
    int id = 0;
    QString name;
    int layoutIndex = 0; // changed in place when overrides are reordered
    EffectPtr effect;
    bool slider = false;
    bool latch = false;
    FixturePtr fixture;
    FixtureGroupPtr fixtureGroup; // used when there is no fixture
    EffectsPanelUIData panelUI;
    bool inhibitor = false; // from panelUI.inhibit
    std::optional<int> localId;

    EffectsPanelItem(int id, QString name, int layoutIndex, EffectPtr effect, bool slider,
                     bool latch, FixturePtr fixture, FixtureGroupPtr fixtureGroup,
                     EffectsPanelUIData panelUI, std::optional<int> localId = std::nullopt);

    // Every key but the fixture and group is required: "id", "name", "layout_index", "effect",
    // "slider", "latch", "panel_ui" (kl::MapTypeError when missing or of the wrong type).
    static EffectsPanelItemPtr fromMap(const Json& map);

    // The effect's updates expanded onto the target's DMX addresses (pixel groups off).
    ChannelUpdates buildChannelUpdateList() const;

    std::size_t hashCode() const;
    bool operator==(const EffectsPanelItem& o) const { return hashCode() == o.hashCode(); }
    // Every stored field: for save decisions.
    bool sameFields(const EffectsPanelItem& o) const;
    QString toString() const;
};

struct EffectsPanelDataChanges {
    std::optional<int> id;
    std::optional<QString> name;
    std::optional<std::vector<EffectsPanelItemPtr>> panelItems;
    std::optional<std::vector<ShowPtr>> shows;
    std::optional<int> tempo;
    std::optional<int> repeat;
    PatchPtr patch;
    std::optional<QString> creatorId;
    std::optional<QString> type;
};

class EffectsPanelData {
public:
    int id = 0;
    QString name;
    QString type = QStringLiteral("show-queue");
    std::vector<EffectsPanelItemPtr> panelItems;
    std::vector<ShowPtr> shows;
    int tempo = 60;
    int repeat = 1;
    PatchPtr patch;
    QString creatorId;
    DateTime updatedOn = DateTime::nowUtc();
    std::optional<int> localId;

    EffectsPanelData(int id, QString name, std::vector<EffectsPanelItemPtr> panelItems,
                     std::vector<ShowPtr> shows, int tempo, int repeat, PatchPtr patch,
                     QString creatorId, QString type = QStringLiteral("show-queue"),
                     std::optional<int> localId = std::nullopt);

    static EffectsPanelPtr fromMap(const Json& map);
    // A copy with overrides; updatedOn kept, localId not carried, lists shared.
    EffectsPanelPtr copyWithMap(const EffectsPanelDataChanges& changes) const;
    EffectsPanelPreviewData toPreview() const {
        return {id, name, static_cast<int>(shows.size() + panelItems.size())};
    }

    std::size_t hashCode() const;
    bool operator==(const EffectsPanelData& o) const { return hashCode() == o.hashCode(); }
    bool sameFields(const EffectsPanelData& o) const;
};

} // namespace kl
