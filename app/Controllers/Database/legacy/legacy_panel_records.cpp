#include "Controllers/Database/legacy/legacy_panel_records.h"

#include "Controllers/Database/legacy/legacy_online.h"
#include "Controllers/Database/legacy/legacy_record_access.h"
#include "Controllers/Database/legacy/legacy_records.h"
#include "Controllers/Database/legacy/legacy_show_records.h"
#include "Controllers/Helpers/logs.h"
#include "Models/Data/kl_exception.h"

namespace kl::legacy {

namespace {

using namespace record_access;

// Result of an item write. Panel writers need the key for their reference list, while the public
// item functions hand back only the record.
struct Written {
    BoxKey key;
    BoxValue record;
};

// A style that the map reader refuses reads as the default style: the tile stays usable.
EffectsPanelUIData styleOf(const BoxValue& style) {
    // Only exceptions derived from std::exception are absorbed here; each one costs a log warning
    // and the stored style, not the whole item or panel.
    try {
        return EffectsPanelUIData::fromMap(boxValueToJson(style));
    } catch (const std::exception& e) {
        Logs::warn.print("A stored panel item's style could not be read",
                         LogArgs{.error = QString::fromUtf8(e.what())});
        return EffectsPanelUIData::defaultUI();
    }
}

// Gives a usable patch even when no record is found. The empty patch is built with the requested
// id, so a panel read without its patch record still names the same patch.
PatchPtr patchOf(const CacheBoxStore& store, qint64 patchId) {
    auto patches = store.box(boxNameOf(patchType));
    if (auto key = findRecord(*patches, patchType, patchId))
        return std::make_shared<Patch>(toPatch(store, *patches->get(*key)));
    return std::make_shared<Patch>(Patch::emptyPatch(int(patchId)));
}

// Writes one queue item and returns its key for the panel's list. With rekey the record is sought
// by local id as well as id, and both ids are passed on to be written into it; without rekey the
// item's id alone finds the record and a found record keeps its ids.
Written writeQueueItem(CacheBoxStore& store, QueuePlaybackPanelItem& item, bool rekey) {
    namespace Q = queuePlaybackPanelItem;
    // An absent local id is accepted, but 0 is refused: new records store 0 to mean that no local
    // id is known, so 0 cannot identify one particular item.
    if (rekey && item.localId && *item.localId == 0)
        fail(QStringLiteral("Error: queuePlaybackPanelItem.localId is 0"));
    Found f = rekey ? lookupById(store, queuePlaybackPanelItemType, item.localId, item.id)
                    : lookup(store, queuePlaybackPanelItemType, item.id);
    // Points each effect at the id held by the fixture record that its current id finds; an effect
    // whose fixture has no record keeps its id. This changes the caller's item and must come
    // before the effects are serialised into the record below.
    auto fixtures = store.box(boxNameOf(fixtureType));
    for (QueuePlaybackItemEffect& e : item.effects)
        if (auto key = findRecord(*fixtures, fixtureType, e.fixtureId))
            e.fixtureId = int(intOf(*fixtures->get(*key), fixture::id));
    // Starting from the found record preserves every field that is not set below.
    BoxValue rec = f.key ? f.record : emptyRecord(queuePlaybackPanelItemType);
    if (!f.key) {
        rec.items[Q::id] = BoxValue::integer(item.id);
        setInt(rec, Q::localId, item.localId.value_or(0));
    } else if (rekey) {
        rekeyInto(rec, Q::localId, item.id, item.localId);
    }
    setText(rec, Q::name, item.name);
    setText(rec, Q::type, item.type);
    rec.items[Q::effects] = boxValueFromJson(QueuePlaybackItemEffect::buildJSONList(item.effects));
    rec.items[Q::style] = boxValueFromJson(item.iconData.toDatabaseMap());
    setBool(rec, Q::soloMode, item.soloMode);
    rec.items[Q::fadeInTime] = BoxValue::integer(item.fadeInTime);
    rec.items[Q::fadeOutTime] = BoxValue::integer(item.fadeOutTime);
    setText(rec, Q::category, item.category);
    setInt(rec, Q::fixtureGroupId, opt(item.fixtureGroupId));
    rec.items[Q::orderIndex] = BoxValue::integer(item.orderIndex);
    return {write(f, rec), rec};
}

// Writes one effects panel item, and its effect first when that has a nonzero id. The item itself
// can change: a placeholder fixture group is dropped from it.
Written writePanelItem(CacheBoxStore& store, EffectsPanelItem& item, bool rekey) {
    namespace P = effectsPanelItem;
    // A group with id -1 counts as no group. Clearing it first keeps -1 from being looked up and
    // stored as a group id.
    if (item.fixtureGroup && item.fixtureGroup->id == -1) item.fixtureGroup = nullptr;
    Found f{store.box(boxNameOf(effectsPanelItemType)), std::nullopt, {}};
    if (!rekey) {
        f = lookup(store, effectsPanelItemType, item.id);
    } else {
        if (item.localId && *item.localId == 0)
            fail(QStringLiteral("Error: effectsPanelItem.localId is 0"));
        // A failed lookup does not stop the write: the warning is logged and a new record is
        // created from the item below.
        f = lookupById(store, effectsPanelItemType, item.localId, item.id);
        if (!f.key)
            Logs::warn.print(
                QStringLiteral("could not find matching existingCache for ") +
                QString::number(item.id) + QStringLiteral(" -> ") +
                (item.localId ? QString::number(*item.localId) : QStringLiteral("null")));
    }
    // Id 0 means there is no effect to write. That is logged as an error, yet the item is still
    // stored, with effect id 0, so the rest of its settings are kept.
    const qint64 effectId = item.effect ? item.effect->id : 0;
    if (effectId != 0)
        fromEffect(store, *item.effect, rekey);
    else
        Logs::error.print("EFFECTS PANEL ITEMS HAS A BAD EFFECT ID!");
    // The fixture and group are named by the id of the record that stands for them.
    auto resolved = [&](int type, int id, const char* zero, const char* bad) -> qint64 {
        // Id 0 is logged but still looked up. Field 0 of a found record is its id: if the record
        // found for 7 holds 31 there, 31 is stored. If nothing is found, the given 7 is stored
        // unchanged and the miss is logged.
        if (id == 0) Logs::error.print(zero);
        auto box = store.box(boxNameOf(type));
        if (auto key = findRecord(*box, type, id)) return intOf(*box->get(*key), 0);
        Logs::error.print(bad);
        return id;
    };
    // Both stay empty when the item has no fixture or group, which the new-record branch below
    // passes on as absent ids.
    std::optional<qint64> fixtureId, groupId;
    if (item.fixture)
        fixtureId =
            resolved(fixtureType, item.fixture->id, "EFFECTS PANEL ITEMS HAS A 0 FIXTURE ID!",
                     "EFFECTS PANEL ITEMS HAS A BAD FIXTURE ID!");
    if (item.fixtureGroup)
        groupId = resolved(fixtureGroupType, item.fixtureGroup->id,
                           "EFFECTS PANEL ITEMS HAS A 0 FIXTURE GROUP ID!",
                           "EFFECTS PANEL ITEMS HAS A BAD FIXTURE GROUP ID!");
    BoxValue rec = f.key ? f.record : emptyRecord(effectsPanelItemType);
    if (!f.key) {
        rec.items[P::id] = BoxValue::integer(item.id);
        setInt(rec, P::localId, opt(item.localId));
        setInt(rec, P::fixtureId, fixtureId);
        setInt(rec, P::fixtureGroupId, groupId);
    } else {
        if (rekey) rekeyInto(rec, P::localId, item.id, item.localId);
        // On an existing record the fixture and group ids are replaced only when the item carries
        // one. An item without a fixture therefore leaves the stored fixture id as it was.
        if (item.fixture) setInt(rec, P::fixtureId, fixtureId);
        if (item.fixtureGroup) setInt(rec, P::fixtureGroupId, groupId);
    }
    setText(rec, P::name, item.name);
    rec.items[P::layoutIndex] = BoxValue::integer(item.layoutIndex);
    rec.items[P::effectId] = BoxValue::integer(effectId);
    setBool(rec, P::slider, item.slider);
    setBool(rec, P::latch, item.latch);
    rec.items[P::style] = boxValueFromJson(item.panelUI.toDatabaseMap());
    return {write(f, rec), rec};
}

} // namespace

// Builds the model through its own map reader, so the keys here must match the names that
// ShowPlaybackFileInfo::fromMap expects.
ShowPlaybackFileInfo toPlaybackFile(const BoxValue& rec) {
    namespace P = playbackFile;
    Json map{{"id", intOf(rec, P::id)},
             {"name", at(rec, P::name).s.toStdString()},
             {"filename", at(rec, P::filename).s.toStdString()},
             {"notes", at(rec, P::notes).s.toStdString()},
             {"recording_length", intOf(rec, P::recordingLength)},
             {"frame_count", intOf(rec, P::frameCount)},
             {"created_by_id", at(rec, P::creatorId).s.toStdString()}};
    // The two optional ids enter the map only when the record holds them, so an absent id is not
    // turned into an empty text or a 0.
    if (at(rec, P::firebaseId).kind == BoxValue::Kind::text)
        map["firebase_id"] = at(rec, P::firebaseId).s.toStdString();
    if (auto l = optInt(rec, P::localId)) map["local_id"] = *l;
    ShowPlaybackFileInfo info = ShowPlaybackFileInfo::fromMap(map);
    // The map carries no update time, so it is set afterwards; text that cannot be parsed leaves
    // the value fromMap produced.
    info.updatedOn = parsedOr(at(rec, P::updatedOn).s, info.updatedOn);
    return info;
}

// Stores the file's details under both of its ids and returns the record as written. Local id 0 is
// refused before anything is touched.
BoxValue fromPlaybackFile(CacheBoxStore& store, const ShowPlaybackFileInfo& file) {
    namespace P = playbackFile;
    if (file.localId && *file.localId == 0)
        fail(QStringLiteral("Error: playbackFile.localId is 0"));
    Found f = lookupById(store, playbackFileType, file.localId, file.id);
    BoxValue rec = f.key ? f.record : emptyRecord(playbackFileType);
    if (f.key) {
        rekeyInto(rec, P::localId, file.id, file.localId);
    } else {
        rec.items[P::id] = BoxValue::integer(file.id);
        setInt(rec, P::localId, file.localId.value_or(0));
    }
    setText(rec, P::name, file.title);
    rec.items[P::frameCount] = BoxValue::integer(file.frameCount);
    setText(rec, P::filename, file.filename);
    rec.items[P::recordingLength] = BoxValue::integer(file.recordingLength);
    setText(rec, P::creatorId, file.creatorId);
    setText(rec, P::updatedOn, file.updatedOn.toIso8601String());
    rec.items[P::firebaseId] =
        file.firebaseId ? BoxValue::text(*file.firebaseId) : BoxValue::null();
    setText(rec, P::notes, file.notes);
    // A found record stays under its present key even when its id changes. A new file with id 42
    // goes under key 42 if that is free; if it is taken, or the id is 0 or negative, the box
    // assigns the key. The test for a positive id also keeps a negative one from wrapping into a
    // large unsigned key.
    if (f.key)
        f.box->put(*f.key, rec);
    else if (file.id > 0 && !f.box->get(BoxKey(quint32(file.id))))
        // A new record sits under its id as key, as the older versions put it; never over
        // another record that happens to sit under that key.
        f.box->put(BoxKey(quint32(file.id)), rec);
    else
        f.box->add(rec);
    return rec;
}

// Needs no store, since everything comes from the record itself; the effects name their fixtures
// by id and are not resolved here.
QueuePlaybackPanelItemPtr toQueuePlaybackPanelItem(const BoxValue& rec) {
    namespace Q = queuePlaybackPanelItem;
    auto item = std::make_shared<QueuePlaybackPanelItem>();
    item->id = int(intOf(rec, Q::id));
    item->name = at(rec, Q::name).s;
    item->type = at(rec, Q::type).s;
    item->effects = QueuePlaybackItemEffect::buildListFromJSON(boxValueToJson(at(rec, Q::effects)));
    item->iconData = styleOf(at(rec, Q::style));
    item->orderIndex = int(intOf(rec, Q::orderIndex));
    item->soloMode = at(rec, Q::soloMode).b;
    // This flag and targetsAllFixtures are not written by writeQueueItem, so they start as false
    // on each read.
    item->soloByCategory = false;
    item->fadeInTime = int(intOf(rec, Q::fadeInTime));
    item->fadeOutTime = int(intOf(rec, Q::fadeOutTime));
    item->category = at(rec, Q::category).s;
    item->fixtureGroupId = optInt(rec, Q::fixtureGroupId);
    item->targetsAllFixtures = false;
    item->localId = optInt(rec, Q::localId);
    // Derived from the style rather than stored as its own field, so it has to follow the
    // assignment of iconData. A style that fell back to the default gives the default's value.
    item->inhibitor = item->iconData.inhibit;
    return item;
}

std::shared_ptr<QueuePlaybackPanelData> toQueuePlaybackPanel(const CacheBoxStore& store,
                                                             const BoxValue& rec) {
    namespace Q = queuePlaybackPanel;
    auto itemsBox = store.box(boxNameOf(queuePlaybackPanelItemType));
    std::vector<QueuePlaybackPanelItemPtr> items;
    // Items keep the order of the key list. Their orderIndex is carried along but does not sort
    // them here.
    for (const BoxKey& k : at(rec, Q::panelItems).keys())
        if (const BoxValue* i = itemsBox->get(k)) items.push_back(toQueuePlaybackPanelItem(*i));
    auto panel = std::make_shared<QueuePlaybackPanelData>(
        int(intOf(rec, Q::id)), at(rec, Q::name).s, std::move(items),
        patchOf(store, intOf(rec, Q::patchId)), at(rec, Q::creatorId).s, optInt(rec, Q::localId));
    panel->updatedOn = parsedOr(at(rec, Q::updatedOn).s, panel->updatedOn);
    return panel;
}

BoxValue fromQueuePlaybackPanelItem(CacheBoxStore& store, QueuePlaybackPanelItem& item,
                                    bool rekey) {
    return writeQueueItem(store, item, rekey).record;
}

// Writes the panel with all its items, always re-keying the items. Because the items are passed by
// pointer, their effects' fixture ids may change in the caller's panel.
BoxValue fromQueuePlaybackPanel(CacheBoxStore& store, const QueuePlaybackPanelData& panel) {
    namespace Q = queuePlaybackPanel;
    if (panel.localId && *panel.localId == 0)
        fail(QStringLiteral("Error: queuePlaybackPanel.localId is 0"));
    Found f = lookupById(store, queuePlaybackPanelType, panel.localId, panel.id);
    // The reference list is rebuilt from the model instead of being merged with the stored one. An
    // item removed from the panel drops out of the list, but its own record is not deleted here.
    BoxValue items = emptyRefs(queuePlaybackPanelType, Q::panelItems);
    for (const QueuePlaybackPanelItemPtr& item : panel.panelItems)
        if (item) items.keys().push_back(writeQueueItem(store, *item, true).key);
    // A panel without a patch is treated as having patch id 0.
    const int patchId = panel.patch ? panel.patch->id : 0;
    BoxValue rec = f.key ? f.record : emptyRecord(queuePlaybackPanelType);
    if (!f.key) {
        rec.items[Q::id] = BoxValue::integer(panel.id);
        rec.items[Q::patchId] = BoxValue::integer(patchId);
        setInt(rec, Q::localId, panel.localId.value_or(0));
    } else {
        rekeyInto(rec, Q::localId, panel.id, panel.localId);
        auto patches = store.box(boxNameOf(patchType));
        // An existing panel is saved only if its patch has a record, and it takes the id from that
        // record. A new panel stores the model's patch id without this check.
        const auto key = findRecord(*patches, patchType, patchId);
        if (!key)
            fail(QStringLiteral("No patch record for the queue playback panel's patch ") +
                 QString::number(patchId));
        rec.items[Q::patchId] = BoxValue::integer(intOf(*patches->get(*key), patch::id));
    }
    setText(rec, Q::name, panel.name);
    rec.items[Q::panelItems] = items;
    setText(rec, Q::creatorId, panel.creatorId.value_or(QString()));
    setText(rec, Q::updatedOn, panel.updatedOn.toIso8601String());
    write(f, rec);
    return rec;
}

// Assembles an item from its effect, fixture and group records. The effect is never null, as a
// placeholder replaces a missing one, whereas the fixture and group stay null when no record is
// found.
EffectsPanelItemPtr toEffectsPanelItem(const CacheBoxStore& store, const BoxValue& rec) {
    namespace P = effectsPanelItem;
    auto effects = store.box(boxNameOf(effectType));
    EffectPtr effect;
    if (auto key = findRecord(*effects, effectType, intOf(rec, P::effectId))) {
        effect = toEffect(store, *effects->get(*key));
    } else {
        Logs::error.print("EFFECT NOT FOUND");
        effect = Effect::generatePlaceholder(1000);
    }
    FixturePtr fixture;
    auto fixtures = store.box(boxNameOf(fixtureType));
    if (auto key = findRecord(*fixtures, fixtureType, opt(optInt(rec, P::fixtureId))))
        fixture = std::make_shared<Fixture>(toFixture(store, *fixtures->get(*key)));
    FixtureGroupPtr group;
    auto groups = store.box(boxNameOf(fixtureGroupType));
    if (auto key = findRecord(*groups, fixtureGroupType, opt(optInt(rec, P::fixtureGroupId))))
        group = std::make_shared<FixtureGroup>(toFixtureGroup(store, *groups->get(*key)));
    auto item = std::make_shared<EffectsPanelItem>(
        int(intOf(rec, P::id)), at(rec, P::name).s, int(intOf(rec, P::layoutIndex)),
        std::move(effect), at(rec, P::slider).b, at(rec, P::latch).b, std::move(fixture),
        std::move(group), styleOf(at(rec, P::style)), optInt(rec, P::localId));
    // Mirrors the style's inhibit flag, as the queue item reader does, since the record has no
    // separate value read for it.
    item->inhibitor = item->panelUI.inhibit;
    return item;
}

// Loads the panel with its items and its shows in full, each list in stored key order.
EffectsPanelPtr toEffectsPanel(const CacheBoxStore& store, const BoxValue& rec) {
    namespace P = effectsPanel;
    auto itemsBox = store.box(boxNameOf(effectsPanelItemType));
    std::vector<EffectsPanelItemPtr> items;
    for (const BoxKey& k : at(rec, P::panelItems).keys())
        if (const BoxValue* i = itemsBox->get(k)) items.push_back(toEffectsPanelItem(store, *i));
    auto showsBox = store.box(boxNameOf(showType));
    std::vector<ShowPtr> shows;
    for (const BoxKey& k : at(rec, P::shows).keys())
        if (const BoxValue* s = showsBox->get(k)) shows.push_back(toShow(store, *s));
    auto panel = std::make_shared<EffectsPanelData>(
        int(intOf(rec, P::id)), at(rec, P::name).s, std::move(items), std::move(shows),
        int(intOf(rec, P::tempo)), int(intOf(rec, P::repeat)),
        patchOf(store, intOf(rec, P::patchId)), at(rec, P::creatorId).s, at(rec, P::type).s,
        optInt(rec, P::localId));
    panel->updatedOn = parsedOr(at(rec, P::updatedOn).s, panel->updatedOn);
    return panel;
}

// Used for writing an item on its own. It does not add the item to any panel's list.
BoxValue fromEffectsPanelItem(CacheBoxStore& store, EffectsPanelItem& item, bool rekey) {
    return writePanelItem(store, item, rekey).record;
}

// Writes items and shows first, then the panel that refers to them. Both lists are replaced by
// what the model holds, and null entries are skipped.
BoxValue fromEffectsPanel(CacheBoxStore& store, const EffectsPanelData& panel) {
    namespace P = effectsPanel;
    if (panel.localId && *panel.localId == 0)
        fail(QStringLiteral("Error: effectsPanel.localId is 0"));
    // Only the local id goes into this lookup; the panel's id is applied afterwards, when a record
    // was found.
    Found f = lookup(store, effectsPanelType, opt(panel.localId));
    BoxValue items = emptyRefs(effectsPanelType, P::panelItems);
    for (const EffectsPanelItemPtr& item : panel.panelItems)
        if (item) items.keys().push_back(writePanelItem(store, *item, true).key);
    BoxValue shows = emptyRefs(effectsPanelType, P::shows);
    auto showsBox = store.box(boxNameOf(showType));
    for (const ShowPtr& show : panel.shows) {
        if (!show) continue;
        // fromShow returns the record and not its key, so the key is found again through the id in
        // the written record. That id is used rather than the model's, because it is the one the
        // box now holds.
        const BoxValue written = fromShow(store, *show, false);
        if (auto key = findRecord(*showsBox, showType, intOf(written, show::id)))
            shows.keys().push_back(*key);
    }
    BoxValue rec = f.key ? f.record : emptyRecord(effectsPanelType);
    if (f.key) {
        rekeyInto(rec, P::localId, panel.id, panel.localId);
    } else {
        rec.items[P::id] = BoxValue::integer(panel.id);
        setInt(rec, P::localId, panel.localId.value_or(0));
    }
    setText(rec, P::name, panel.name);
    rec.items[P::panelItems] = items;
    rec.items[P::shows] = shows;
    rec.items[P::tempo] = BoxValue::integer(panel.tempo);
    rec.items[P::repeat] = BoxValue::integer(panel.repeat);
    // The patch id is stored as given, or as 0 without a patch; no patch record has to exist,
    // unlike when an existing queue playback panel is saved.
    rec.items[P::patchId] = BoxValue::integer(panel.patch ? panel.patch->id : 0);
    setText(rec, P::creatorId, panel.creatorId);
    setText(rec, P::updatedOn, panel.updatedOn.toIso8601String());
    setText(rec, P::type, panel.type);
    write(f, rec);
    return rec;
}

} // namespace kl::legacy
