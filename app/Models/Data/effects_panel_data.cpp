/*
 * Reads show-queue panels and their override items from decoded JSON, copies and compares them,
 * and expands an item into DMX channel updates. Reading runs top down: the panel reader passes
 * list entries to the item and show readers, which pass nested objects on, and an exception at any
 * depth ends the whole read. Hashing and field comparison follow the same nesting; hashes back
 * operator==, while sameFields compares targets and patches by id. Items and shows are held by
 * shared pointer, so a copied panel points at the same objects as its source.
 */
#include "Models/Data/effects_panel_data.h"

#include <algorithm>

namespace kl {

// A null effect is replaced by a placeholder. The inhibitor is read through this->panelUI because
// the parameter of that name has already been moved from; this relies on panelUI being declared
// before inhibitor in the class. It is a snapshot, so changing panelUI.inhibit later does not
// alter it.
EffectsPanelItem::EffectsPanelItem(int id, QString name, int layoutIndex, EffectPtr effect,
                                   bool slider, bool latch, FixturePtr fixture,
                                   FixtureGroupPtr fixtureGroup, EffectsPanelUIData panelUI,
                                   std::optional<int> localId)
    : id(id), name(std::move(name)), layoutIndex(layoutIndex),
      effect(effect ? std::move(effect) : Effect::generatePlaceholder(1000)), slider(slider),
      latch(latch), fixture(std::move(fixture)), fixtureGroup(std::move(fixtureGroup)),
      panelUI(std::move(panelUI)), inhibitor(this->panelUI.inhibit), localId(localId) {}

// Keys are read in a fixed order and the first bad one throws, so no half-filled item is returned.
// localId is left unset.
EffectsPanelItemPtr EffectsPanelItem::fromMap(const Json& map) {
    json::requireObject(map, "panel_item");
    const int id = json::require<int>(map, "id");
    const QString name = json::require<QString>(map, "name");
    const int layoutIndex = json::require<int>(map, "layout_index");
    // The error names the type that was found, or "null" when there is no value at all.
    const Json* effectMap = json::find(map, "effect");
    if (!effectMap || !effectMap->is_object())
        throw MapTypeError("effect", "Map", effectMap ? json::typeName(*effectMap) : "null");
    EffectPtr effect = Effect::fromMap(*effectMap);
    const bool slider = json::require<bool>(map, "slider");
    const bool latch = json::require<bool>(map, "latch");
    const Json* ui = json::find(map, "panel_ui");
    if (!ui) throw MapTypeError("panel_ui", "Map", "null");
    EffectsPanelUIData panelUI = EffectsPanelUIData::fromMap(*ui);
    // Both targets may stay null, which leaves an item that expands to no updates. If both are
    // present both are kept, and the fixture wins on expansion.
    FixturePtr fixture;
    if (json::hasNonNull(map, "fixture")) fixture = Fixture::sharedFromMap(map.at("fixture"));
    FixtureGroupPtr group;
    if (json::hasNonNull(map, "fixture_group"))
        group = std::make_shared<FixtureGroup>(FixtureGroup::fromMap(map.at("fixture_group")));
    return std::make_shared<EffectsPanelItem>(id, name, layoutIndex, effect, slider, latch, fixture,
                                              group, std::move(panelUI));
}

// The result is grouped by effect update, then by address: two updates on a group where each
// channel name resolves to three addresses give six entries. A name that resolves to no address
// adds nothing.
ChannelUpdates EffectsPanelItem::buildChannelUpdateList() const {
    ChannelUpdates out;
    // The constructor fills in a missing effect, but the field is public and can be cleared later,
    // hence the test.
    if (!effect || (!fixture && !fixtureGroup)) return out;
    for (const auto& u : effect->channelUpdates) {
        const auto addresses =
            fixture ? fixture->getDMXAddressesOfChannelWithName(u.channelName, false)
                    : fixtureGroup->getDMXAddressesOfChannelsWithName(u.channelName, false);
        for (int address : addresses)
            out.emplace_back(u.channelName, u.value, address, u.animation);
    }
    return out;
}

// layoutIndex is included, so reordering an item in place changes its hash and the result of
// operator==. localId is left out.
std::size_t EffectsPanelItem::hashCode() const {
    return hashAll(id, name, layoutIndex, hashEffect(effect), slider, latch,
                   fixture ? fixture->hashCode() : 0, fixtureGroup ? fixtureGroup->hashCode() : 0,
                   panelUI.hashCode(), inhibitor);
}

// localId is not compared. The inhibitor is compared apart from panelUI because the two can drift
// after construction.
bool EffectsPanelItem::sameFields(const EffectsPanelItem& o) const {
    if (id != o.id || name != o.name || layoutIndex != o.layoutIndex || slider != o.slider ||
        latch != o.latch || inhibitor != o.inhibitor || !effectSameFields(effect, o.effect) ||
        !panelUI.sameFields(o.panelUI))
        return false;
    // Targets are stored as relations: compare their ids.
    auto idOf = [](const auto& p) { return p ? std::optional<int>(p->id) : std::nullopt; };
    // Two missing targets match, while a missing target differs from one with id 0. A fixture
    // whose contents changed under the same id counts as equal.
    return idOf(fixture) == idOf(o.fixture) && idOf(fixtureGroup) == idOf(o.fixtureGroup);
}

// The style is printed in its stored form, so extra keys appear and the colour is shown by name.
QString EffectsPanelItem::toString() const {
    auto b = [](bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); };
    return QStringLiteral("EffectsPanelItem: {\n") + "  id: " + QString::number(id) + ",\n" +
           "  name: " + name + ",\n" + "  layoutIndex: " + QString::number(layoutIndex) + ",\n" +
           "  effect: " + effectText(effect) + ",\n" + "  slider: " + b(slider) + ",\n" +
           "  latch: " + b(latch) + ",\n" +
           "  fixture: " + (fixture ? fixture->toString() : QStringLiteral("null")) + ",\n" +
           "  fixtureGroup: " + (fixtureGroup ? fixtureGroup->toString() : QStringLiteral("null")) +
           ",\n" + "  inhibitor: " + b(inhibitor) + ",\n" +
           "  panelUI: " + json::dumpCompact(panelUI.toDatabaseMap()) + "\n}";
}

// A null patch becomes a new empty patch owned by this panel. updatedOn is not a parameter: it
// starts at the current time, and callers that need another value set it afterwards.
EffectsPanelData::EffectsPanelData(int id, QString name,
                                   std::vector<EffectsPanelItemPtr> panelItems,
                                   std::vector<ShowPtr> shows, int tempo, int repeat,
                                   PatchPtr patch, QString creatorId, QString type,
                                   std::optional<int> localId)
    : id(id), name(std::move(name)), type(std::move(type)), panelItems(std::move(panelItems)),
      shows(std::move(shows)), tempo(tempo), repeat(repeat),
      patch(patch ? std::move(patch) : std::make_shared<Patch>(Patch::emptyPatch())),
      creatorId(std::move(creatorId)), localId(localId) {}

EffectsPanelPtr EffectsPanelData::fromMap(const Json& map) {
    json::requireObject(map, "effects_panel");
    std::vector<EffectsPanelItemPtr> items;
    // Items keep the order of the document; unlike shows they are not sorted by layout_index.
    if (const Json* list = json::findList(map, "panel_items"))
        for (const auto& e : *list)
            items.push_back(EffectsPanelItem::fromMap(e));
    std::vector<ShowPtr> shows;
    if (const Json* found = json::findList(map, "shows")) {
        const Json& list = *found;
        // Null links are dropped first because indexOf throws on anything but an object. The
        // pointers refer into map, which stays unchanged while they are used.
        std::vector<const Json*> links;
        for (const auto& e : list)
            if (!e.is_null()) links.push_back(&e);
        auto indexOf = [](const Json* link) {
            json::requireObject(*link, "shows");
            return json::get<int>(*link, "layout_index", 0);
        };
        // Indexes are read once, before sorting, so a malformed link throws before any show is
        // built.
        std::vector<std::pair<int, const Json*>> keyed;
        for (const Json* l : links)
            keyed.emplace_back(indexOf(l), l);
        // Links without an index count as 0, and the stable sort keeps document order among
        // equals. Indexes 2, none, 1, 0 become none, 0, 1, 2.
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        // A link without a show is skipped, so a position in shows need not equal its
        // layout_index: if links 0, 1, 2 lack the show at 1, the show of link 2 lands at position
        // 1.
        for (const auto& [index, link] : keyed)
            if (json::hasNonNull(*link, "show"))
                shows.push_back(ShowData::fromMap(link->at("show")));
    }
    PatchPtr patch = std::make_shared<Patch>(
        json::hasNonNull(map, "patch") ? Patch::fromMap(map.at("patch")) : Patch::emptyPatch());
    auto panel = std::make_shared<EffectsPanelData>(
        json::get<int>(map, "id", 0),
        json::get<QString>(map, "name", QStringLiteral("Effects Panel")), std::move(items),
        std::move(shows), json::get<int>(map, "tempo", 60), json::get<int>(map, "repeat", 1), patch,
        json::get<QString>(map, "created_by_id", QString()),
        json::get<QString>(map, "type", QStringLiteral("show-queue")));
    // Without a readable date the panel keeps the time at which it was constructed.
    if (auto updated = json::getDateTime(map, "updated_on")) panel->updatedOn = *updated;
    return panel;
}

// Optionals tell "not given" from values such as 0 or an empty list. The patch has no such
// wrapper, so null means keep the current one. Changing an item's layoutIndex through the copy
// shows in the source panel too.
EffectsPanelPtr EffectsPanelData::copyWithMap(const EffectsPanelDataChanges& c) const {
    auto p = std::make_shared<EffectsPanelData>(
        c.id.value_or(id), c.name.value_or(name), c.panelItems.value_or(panelItems),
        c.shows.value_or(shows), c.tempo.value_or(tempo), c.repeat.value_or(repeat),
        c.patch ? c.patch : patch, c.creatorId.value_or(creatorId), c.type.value_or(type));
    // Needed because the constructor stamped the copy with the current time.
    p->updatedOn = updatedOn;
    return p;
}

// The two lists start from different seeds, so their hashes differ even when both are empty.
// updatedOn and localId are left out, so panels differing only there compare equal.
std::size_t EffectsPanelData::hashCode() const {
    std::size_t itemsHash = 0x68e31da4ULL, showsHash = 0x1b56c4e9ULL;
    for (const auto& i : panelItems)
        hashCombine(itemsHash, i ? i->hashCode() : 0);
    for (const auto& s : shows)
        hashCombine(showsHash, s ? s->hashCode() : 0);
    return hashAll(id, name, type, itemsHash, showsHash, tempo, repeat,
                   patch ? patch->hashCode() : 0, creatorId);
}

bool EffectsPanelData::sameFields(const EffectsPanelData& o) const {
    // The size checks must come first: the loops below index both panels with the same i.
    if (id != o.id || name != o.name || type != o.type || tempo != o.tempo || repeat != o.repeat ||
        creatorId != o.creatorId || panelItems.size() != o.panelItems.size() ||
        shows.size() != o.shows.size())
        return false;
    // A missing patch counts as id 0, and patch contents are not compared.
    if ((patch ? patch->id : 0) != (o.patch ? o.patch->id : 0)) return false;
    for (std::size_t i = 0; i < panelItems.size(); ++i) {
        const auto& a = panelItems[i];
        const auto& b = o.panelItems[i];
        // Entries are compared by position, so a reorder is a difference. Comparing presence first
        // keeps b from being dereferenced when only a is set.
        if (bool(a) != bool(b) || (a && !a->sameFields(*b))) return false;
    }
    for (std::size_t i = 0; i < shows.size(); ++i) {
        const auto& a = shows[i];
        const auto& b = o.shows[i];
        if (bool(a) != bool(b) || (a && !a->sameFields(*b))) return false;
    }
    return true;
}

} // namespace kl
