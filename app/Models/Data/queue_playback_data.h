#pragma once
// The in-memory model of a queue playback panel: a named panel of cue tiles (items) driving the
// fixtures of one patch. Items are shared by pointer between the panel and its screens (the
// layout changes orderIndex in place).

#include "Models/Data/common/date_time.h"
#include "Models/Data/common/json_util.h"
#include "Models/Data/effect.h"
#include "Models/Data/effects_panel_ui_data.h"
#include "Models/Data/fixture.h"
#include "Models/Data/fixture_group.h"

#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace kl {

using PatchPtr = std::shared_ptr<Patch>;

// The channel values one item applies to one fixture.
class QueuePlaybackItemEffect {
public:
    int fixtureId = 0; // local id in the local store, server id in cloud rows
    ChannelUpdates effects;

    // "fixture_id": an integer, or text holding a decimal integer (kl::FormatError otherwise);
    // "effects": channel value maps.
    static QueuePlaybackItemEffect fromMap(const Json& map);
    // {"fixture_id", "effects"} in this order.
    Json toJSONMap() const;
    static Json buildJSONList(const std::vector<QueuePlaybackItemEffect>& effects);
    static std::vector<QueuePlaybackItemEffect> buildListFromJSON(const Json& list);

    std::size_t hashCode() const { return hashAll(fixtureId, hashUpdates(effects)); }
    bool operator==(const QueuePlaybackItemEffect& o) const { return hashCode() == o.hashCode(); }
    bool sameFields(const QueuePlaybackItemEffect& o) const;
};

class QueuePlaybackPanelItem;
using QueuePlaybackPanelItemPtr = std::shared_ptr<QueuePlaybackPanelItem>;

class QueuePlaybackPanelItem {
public:
    int id = 0;
    QString name;
    QString type; // "Fader", "Flash", "Button", "Show", "ColorWheel", "DmxMap"
    std::vector<QueuePlaybackItemEffect> effects;
    EffectsPanelUIData iconData;
    bool soloMode = false;
    bool soloByCategory = false;
    int fadeInTime = 0;  // ms
    int fadeOutTime = 0; // ms
    QString category = QStringLiteral("Main");
    int orderIndex = 0;
    std::optional<int> fixtureGroupId;
    bool targetsAllFixtures = false;
    std::optional<int> showId;
    bool inhibitor = false;
    std::optional<DateTime> lastActivated; // run time only, never stored
    std::optional<int> serverId;
    std::optional<int> localId;

    // A row of the cloud API (legacy form).
    static QueuePlaybackPanelItemPtr fromMap(const Json& row);

    // "ColorWheel" and "DmxMap" are tiles that are controls rather than cues.
    static bool isControlType(const QString& type);
    bool isControl() const { return isControlType(type); }

    // Whether activating `other` silences this item.
    bool silencesOnActivate(const QueuePlaybackPanelItem& other) const;
    // The fixtures the effects address, in effect order (unknown ids add nothing).
    std::vector<FixturePtr> getFixtures(const std::map<int, FixturePtr>& fixturesById) const;
    void setLayoutIndex(int index) { orderIndex = index; }

    std::size_t hashCode() const;
    bool operator==(const QueuePlaybackPanelItem& o) const { return hashCode() == o.hashCode(); }
    // Every stored field (the style with its extra keys): for save decisions.
    bool sameFields(const QueuePlaybackPanelItem& o) const;
};

class QueuePlaybackPanelData {
public:
    int id = 0;
    QString name;
    std::vector<QueuePlaybackPanelItemPtr> panelItems;
    PatchPtr patch;
    std::optional<QString> creatorId;
    DateTime updatedOn = DateTime::nowUtc();
    std::optional<QString> panelUIJson;
    std::optional<int> localId;

    QueuePlaybackPanelData(int id, QString name, std::vector<QueuePlaybackPanelItemPtr> panelItems,
                           PatchPtr patch, std::optional<QString> creatorId,
                           std::optional<int> localId = std::nullopt,
                           std::optional<QString> panelUIJson = std::nullopt);

    // A row of the cloud API (legacy form).
    static std::shared_ptr<QueuePlaybackPanelData> fromMap(const Json& row);

    std::size_t hashCode() const;
    bool operator==(const QueuePlaybackPanelData& o) const { return hashCode() == o.hashCode(); }
    bool sameFields(const QueuePlaybackPanelData& o) const;
    // "id: 1, name: Stage, itemCount: 3, patch name: Main"
    QString toString() const;
};

} // namespace kl
