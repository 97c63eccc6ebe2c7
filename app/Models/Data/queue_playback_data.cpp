/*
 * Builds queue playback panels, their items and the effects per fixture from JSON rows, compares
 * and hashes them, and flattens an item into a snapshot. Reading runs from the top down: the
 * panel's fromMap calls the item's, which calls buildListFromJSON for the effects. Many missing
 * fields get defaults, but an unusable fixture_id throws and, since nothing here catches it, the
 * whole panel fails to load. The inhibitor flag is read out of an item's icon data and put back
 * there for the snapshot.
 */
#include "Models/Data/queue_playback_data.h"

#include "Models/Data/flat/queue_playback_panel_item_snapshot.h"

namespace kl {

// ---- QueuePlaybackItemEffect ----

QueuePlaybackItemEffect QueuePlaybackItemEffect::fromMap(const Json& map) {
    json::requireObject(map, "effects");
    QueuePlaybackItemEffect e;
    if (const Json* list = json::findList(map, "effects"))
        for (const auto& u : *list)
            e.effects.push_back(ChannelValueUpdateData::fromMap(u));
    const Json* id = json::find(map, "fixture_id");
    // The id may be an integer or decimal text: 12 and "12" both give 12. "12a" raises
    // FormatError, while 12.5, null or a missing key raises MapTypeError, so no effect is left
    // without a fixture id.
    if (id && (id->is_number_integer() || id->is_number_unsigned())) {
        e.fixtureId = json::as<int>(*id, "fixture_id");
    } else if (id && id->is_string()) {
        bool ok = false;
        const int parsed = QString::fromStdString(id->get<std::string>()).toInt(&ok, 10);
        if (!ok)
            throw FormatError("fixture_id is not a decimal integer: " + id->get<std::string>());
        e.fixtureId = parsed;
    } else {
        throw MapTypeError("fixture_id", "int", id ? json::typeName(*id) : "null");
    }
    return e;
}

Json QueuePlaybackItemEffect::toJSONMap() const {
    Json m = Json::object();
    m["fixture_id"] = fixtureId;
    m["effects"] = toDatabaseList(effects);
    return m;
}

Json QueuePlaybackItemEffect::buildJSONList(const std::vector<QueuePlaybackItemEffect>& effects) {
    Json list = Json::array();
    for (const auto& e : effects)
        list.push_back(e.toJSONMap());
    return list;
}

std::vector<QueuePlaybackItemEffect> QueuePlaybackItemEffect::buildListFromJSON(const Json& list) {
    std::vector<QueuePlaybackItemEffect> out;
    // Null counts as no effects; any other value that is not a list is an error.
    if (list.is_null()) return out;
    if (!list.is_array()) throw MapTypeError("effects", "List", json::typeName(list));
    for (const auto& e : list)
        out.push_back(fromMap(e));
    return out;
}

bool QueuePlaybackItemEffect::sameFields(const QueuePlaybackItemEffect& o) const {
    // The sizes are compared first, so the loop can index both lists; order counts.
    if (fixtureId != o.fixtureId || effects.size() != o.effects.size()) return false;
    for (std::size_t i = 0; i < effects.size(); ++i)
        if (!effects[i].sameFields(o.effects[i])) return false;
    return true;
}

// ---- QueuePlaybackPanelItem ----

QueuePlaybackPanelItemPtr QueuePlaybackPanelItem::fromMap(const Json& row) {
    json::requireObject(row, "panel_item");
    auto item = std::make_shared<QueuePlaybackPanelItem>();
    if (json::hasNonNull(row, "effects"))
        item->effects = QueuePlaybackItemEffect::buildListFromJSON(row.at("effects"));
    item->id = json::get<int>(row, "id", 0);
    item->name = json::get<QString>(row, "name", QStringLiteral("Unnamed Item"));
    item->type = json::get<QString>(row, "type", QStringLiteral("fader"));
    item->orderIndex = json::get<int>(row, "order_index", 0);
    item->soloMode = json::get<bool>(row, "solo_mode", false);
    item->soloByCategory = json::get<bool>(row, "solo_by_category", false);
    item->category = json::get<QString>(row, "category", QStringLiteral("Main"));
    item->fadeInTime = json::get<int>(row, "fade_in_time", 0);
    item->fadeOutTime = json::get<int>(row, "fade_out_time", 0);
    if (const Json* ui = json::find(row, "icon_data"))
        item->iconData = EffectsPanelUIData::fromMap(*ui);
    else
        item->iconData = EffectsPanelUIData::defaultUI();
    const auto group = json::getOpt<int>(row, "fixture_group_id");
    // Group 0 means all fixtures: the flag is set and fixtureGroupId is left alone, so 0 is not
    // stored as a group id. A group of 7 is stored as it is, and without the key the item gets no
    // group.
    if (group && *group == 0) {
        item->targetsAllFixtures = true;
    } else {
        item->fixtureGroupId = group;
    }
    // Taken from the icon data, so this has to follow the branch that fills it.
    item->inhibitor = item->iconData.inhibit;
    return item;
}

bool QueuePlaybackPanelItem::isControlType(const QString& type) {
    return type == QStringLiteral("ColorWheel") || type == QStringLiteral("DmxMap");
}

// The relation is symmetric, and both items must have the same kind of solo switched on. Two
// soloMode items silence each other across categories; two soloByCategory items do so within one
// category. An item with just soloMode and one with just soloByCategory do not affect each other,
// even in the same category.
bool QueuePlaybackPanelItem::silencesOnActivate(const QueuePlaybackPanelItem& other) const {
    if (this == &other) return false;
    if (soloMode && other.soloMode) return true;
    if (soloByCategory && other.soloByCategory) return category == other.category;
    return false;
}

std::vector<FixturePtr>
QueuePlaybackPanelItem::getFixtures(const std::map<int, FixturePtr>& fixturesById) const {
    std::vector<FixturePtr> out;
    for (const auto& e : effects) {
        auto it = fixturesById.find(e.fixtureId);
        // Ids without a fixture are skipped, so the result may be shorter than effects and its
        // positions need not match. A fixture named by two effects appears twice.
        if (it != fixturesById.end() && it->second) out.push_back(it->second);
    }
    return out;
}

// serverId is left out although sameFields compares it, so items that differ just there share a
// hash. A field hashed here must also be compared there, or items with the same fields could hash
// differently.
std::size_t QueuePlaybackPanelItem::hashCode() const {
    std::size_t effectsHash = 0x5bd1e995ULL;
    for (const auto& e : effects)
        hashCombine(effectsHash, e.hashCode());
    return hashAll(id, name, type, effectsHash, iconData.hashCode(), soloMode, soloByCategory,
                   fadeInTime, fadeOutTime, category, fixtureGroupId, targetsAllFixtures,
                   orderIndex, showId, inhibitor);
}

bool QueuePlaybackPanelItem::sameFields(const QueuePlaybackPanelItem& o) const {
    if (id != o.id || name != o.name || type != o.type || !iconData.sameFields(o.iconData) ||
        soloMode != o.soloMode || soloByCategory != o.soloByCategory ||
        fadeInTime != o.fadeInTime || fadeOutTime != o.fadeOutTime || category != o.category ||
        orderIndex != o.orderIndex || fixtureGroupId != o.fixtureGroupId ||
        targetsAllFixtures != o.targetsAllFixtures || showId != o.showId ||
        inhibitor != o.inhibitor || serverId != o.serverId || effects.size() != o.effects.size())
        return false;
    for (std::size_t i = 0; i < effects.size(); ++i)
        if (!effects[i].sameFields(o.effects[i])) return false;
    return true;
}

// ---- QueuePlaybackPanelData ----

QueuePlaybackPanelData::QueuePlaybackPanelData(int id, QString name,
                                               std::vector<QueuePlaybackPanelItemPtr> panelItems,
                                               PatchPtr patch, std::optional<QString> creatorId,
                                               std::optional<int> localId,
                                               std::optional<QString> panelUIJson)
    : id(id), name(std::move(name)), panelItems(std::move(panelItems)),
      patch(patch ? std::move(patch) : std::make_shared<Patch>(Patch::emptyPatch())),
      creatorId(std::move(creatorId)), panelUIJson(std::move(panelUIJson)), localId(localId) {}

std::shared_ptr<QueuePlaybackPanelData> QueuePlaybackPanelData::fromMap(const Json& row) {
    json::requireObject(row, "queue_playback_panel");
    std::vector<QueuePlaybackPanelItemPtr> items;
    if (const Json* list = json::findList(row, "panel_items"))
        for (const auto& e : *list)
            items.push_back(QueuePlaybackPanelItem::fromMap(e));
    const int id = json::get<int>(row, "id", 0);
    const QString name = json::get<QString>(row, "name", QStringLiteral("Unnamed Panel"));
    // A nested patch wins; otherwise an empty patch made with patch_id stands in, so the panel has
    // a patch object either way.
    PatchPtr patch = std::make_shared<Patch>(
        json::hasNonNull(row, "patch") ? Patch::fromMap(row.at("patch"))
                                       : Patch::emptyPatch(json::getOpt<int>(row, "patch_id")));
    const auto creator = json::getOpt<QString>(row, "creator_id");
    std::optional<QString> panelUI;
    // Kept as raw text without parsing; a value that is not a string reads as none.
    if (auto it = row.find("panel_ui"); it != row.end() && it->is_string())
        panelUI = QString::fromStdString(it->get<std::string>());
    auto panel = std::make_shared<QueuePlaybackPanelData>(id, name, std::move(items), patch,
                                                          creator, std::nullopt, panelUI);
    if (auto updated = json::getDateTime(row, "updated_on")) panel->updatedOn = *updated;
    return panel;
}

std::size_t QueuePlaybackPanelData::hashCode() const {
    std::size_t itemsHash = 0x27d4eb2fULL;
    // A null item adds 0 instead of being skipped, so its position still counts.
    for (const auto& i : panelItems)
        hashCombine(itemsHash, i ? i->hashCode() : 0);
    return hashAll(id, name, itemsHash, patch ? patch->hashCode() : 0, creatorId, panelUIJson);
}

bool QueuePlaybackPanelData::sameFields(const QueuePlaybackPanelData& o) const {
    // localId and updatedOn take no part in the comparison.
    if (id != o.id || name != o.name || creatorId != o.creatorId || panelUIJson != o.panelUIJson ||
        panelItems.size() != o.panelItems.size())
        return false;
    // Patches are compared by id alone, and a missing patch counts as id 0.
    if ((patch ? patch->id : 0) != (o.patch ? o.patch->id : 0)) return false;
    for (std::size_t i = 0; i < panelItems.size(); ++i) {
        const auto& a = panelItems[i];
        const auto& b = o.panelItems[i];
        // Two null items match. The first test also guards the second: once it passes, b is
        // non-null whenever a is.
        if (bool(a) != bool(b) || (a && !a->sameFields(*b))) return false;
    }
    return true;
}

QString QueuePlaybackPanelData::toString() const {
    return "id: " + QString::number(id) + ", name: " + name +
           ", itemCount: " + QString::number(panelItems.size()) +
           ", patch name: " + (patch ? patch->name : QString());
}

// ---- Snapshot of an item ----

QueuePlaybackPanelItemSnapshot
QueuePlaybackPanelItemToSnapshot::toSnapshot(const QueuePlaybackPanelItem& item,
                                             std::int64_t panelLocalId) {
    Json ui = item.iconData.toDatabaseMap();
    // item.inhibitor may have changed since iconData was read. fromMap takes the flag from the
    // icon data, so without this line the stored JSON could still hold the old value.
    ui["inhibit"] = item.inhibitor; // keeps its place
    // The item's id becomes the local id, and serverId is left empty even when the item has one.
    // The all-fixtures flag and the group stay two separate fields here, unlike the single
    // fixture_group_id that fromMap reads.
    return QueuePlaybackPanelItemSnapshot{
        .localId = item.id,
        .serverId = std::nullopt,
        .panelLocalId = panelLocalId,
        .name = item.name,
        .type = item.type,
        .effectsJson = json::dumpCompact(QueuePlaybackItemEffect::buildJSONList(item.effects)),
        .iconDataJson = json::dumpCompact(ui),
        .soloMode = item.soloMode,
        .soloByCategory = item.soloByCategory,
        .fadeInTime = item.fadeInTime,
        .fadeOutTime = item.fadeOutTime,
        .category = item.category,
        .fixtureGroupLocalId = item.fixtureGroupId,
        .targetsAllFixtures = item.targetsAllFixtures,
        .orderIndex = item.orderIndex,
        .showLocalId = item.showId,
        .inhibitor = item.inhibitor,
        .createdById = std::nullopt,
        .createdOn = std::nullopt,
        .updatedOn = std::nullopt,
    };
}

} // namespace kl
