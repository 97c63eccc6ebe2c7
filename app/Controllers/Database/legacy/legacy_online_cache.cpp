// The patch upload's view of the older store's boxes (BoxLegacyCache): the cached patches,
// their linked records and effect presets, read from and written back to the boxes.
#include "Controllers/Database/legacy/legacy_online.h"
#include "Controllers/Database/legacy/legacy_online_fields.h"

#include "Controllers/Database/legacy/legacy_online_steps.h"
#include "Controllers/Database/legacy/legacy_records.h"
#include "Controllers/Database/legacy/legacy_show_online.h"
#include "Controllers/Database/legacy/legacy_show_records.h"
#include "Controllers/Helpers/future_helpers.h"
#include "Controllers/Helpers/logs.h"
#include "Models/Data/kl_exception.h"
#include "Models/Data/online_writes.h"

#include <QPromise>

// ---- the patch upload's view of the boxes ----

namespace kl {

namespace L = legacy;
using namespace legacy_fields;
using legacy::net::fail;

namespace {

// Writes a box key as text that keeps its kind: integer key 7 becomes "#7" and text key "7"
// becomes "$7". Without the leading sign the two would read the same, and keyOf could not tell
// which record is meant.
QString keyText(const BoxKey& k) {
    return k.isInt() ? QStringLiteral("#") + QString::number(k.toInt())
                     : QStringLiteral("$") + k.toText();
}
// Reverses keyText and expects text that it made. The first character is cut off as the sign: "#7"
// gives the integer key 7, "$ab" the text key "ab". toUInt answers 0 for digits it cannot read, so
// text from elsewhere may land on key 0.
BoxKey keyOf(const QString& text) {
    if (text.startsWith(QLatin1Char('#'))) return BoxKey(quint32(text.mid(1).toUInt()));
    return BoxKey(text.mid(1));
}

// Gives the record type and the index of its patch id field, so that patchLinkedRecords and
// setPatchId serve each kind with one body. A new linked kind needs a case here and nothing in
// those two methods.
std::pair<int, int> linkedBox(PatchLinkedBox box) {
    switch (box) {
    case PatchLinkedBox::shows:
        return {L::showType, L::show::patchId};
    case PatchLinkedBox::effectsPanels:
        return {L::effectsPanelType, L::effectsPanel::patchId};
    case PatchLinkedBox::fixtureGroups:
        return {L::fixtureGroupType, L::fixtureGroup::patchId};
    case PatchLinkedBox::fixtures:
        return {L::fixtureType, L::fixture::patchId};
    case PatchLinkedBox::queuePlaybackPanels:
        return {L::queuePlaybackPanelType, L::queuePlaybackPanel::patchId};
    }
    // Reached only when the value matches no case above. The switch has no default, which lets a
    // compiler warn when an enumerator is added without a case.
    return {L::fixtureType, L::fixture::patchId};
}

// Throws when the key has no record, for instance when the record went away after patches() listed
// it. The result is a const reference to what the box hands out, so methods that change a record
// copy it first and put the copy back.
const BoxValue& recordAt(const CacheBoxStore& store, int type, const QString& key) {
    const BoxValue* v = boxOf(store, type)->get(keyOf(key));
    if (!v) fail(QStringLiteral("No legacy record under ") + key);
    return *v;
}

} // namespace

// Lists the patches with just enough of their fixtures and groups to decide what must go up. The
// text keys in the result are what the other methods take to find the records again. A link whose
// key has no record is skipped, so a patch can list fewer fixtures than its record refers to.
std::vector<CachedPatch> BoxLegacyCache::patches() const {
    std::vector<CachedPatch> out;
    const CacheBoxStore& store = _online.store;
    auto fixtures = boxOf(store, L::fixtureType);
    auto groups = boxOf(store, L::fixtureGroupType);
    for (const auto& [key, rec] : boxOf(store, L::patchType)->entries()) {
        CachedPatch p;
        p.key = keyText(key);
        p.serverId = int(intOf(rec, L::patch::id));
        // A stored local id of 0 means the same as none: both null and 0 leave p.localId empty,
        // while 5 is kept as 5.
        if (auto l = optInt(rec, L::patch::localId); l && *l != 0) p.localId = l;
        p.name = textOf(rec, L::patch::name);
        // The patch's list holds box keys, not ids, so each fixture is looked up by key and its
        // ids are read from its own record.
        for (const BoxKey& k : rec.items[L::patch::fixtures].keys())
            if (const BoxValue* f = fixtures->get(k))
                p.fixtures.push_back({keyText(k), int(intOf(*f, L::fixture::id)),
                                      optInt(*f, L::fixture::patchId),
                                      optInt(*f, L::fixture::parentFixtureId)});
        for (const BoxKey& k : rec.items[L::patch::fixtureGroups].keys())
            if (const BoxValue* g = groups->get(k))
                p.fixtureGroups.push_back({keyText(k), int(intOf(*g, L::fixtureGroup::id)),
                                           optInt(*g, L::fixtureGroup::patchId)});
        out.push_back(std::move(p));
    }
    return out;
}

// Stores the ids a patch has after its upload. For key "#3", local id 5 and server id 120, the
// record under integer key 3 gets id 120 and local id 5. The box key stays as it was, so records
// that refer to the patch by key still find it. A server id below 1 is refused before anything is
// read or written.
void BoxLegacyCache::savePatchIds(const QString& key, std::optional<int> localId, int serverId) {
    if (serverId < 1) fail(QStringLiteral("The patch has no server id"));
    BoxValue rec = recordAt(_online.store, L::patchType, key);
    rec.items[L::patch::id] = BoxValue::integer(serverId);
    // An empty localId overwrites the field with null; it does not keep the earlier value.
    setInt(rec, L::patch::localId, localId ? std::optional<qint64>(*localId) : std::nullopt);
    boxOf(_online.store, L::patchType)->put(keyOf(key), rec);
}

// Only the key of the cached entry is used. The record is read again, so the result shows the box
// as it is now, including ids saved since patches() ran.
Patch BoxLegacyCache::toPatch(const CachedPatch& patch) const {
    return L::toPatch(_online.store, recordAt(_online.store, L::patchType, patch.key));
}
Fixture BoxLegacyCache::toFixture(const CachedFixture& fixture) const {
    return L::toFixture(_online.store, recordAt(_online.store, L::fixtureType, fixture.key));
}
FixtureGroup BoxLegacyCache::toFixtureGroup(const CachedFixtureGroup& group) const {
    return L::toFixtureGroup(_online.store,
                             recordAt(_online.store, L::fixtureGroupType, group.key));
}

// Lists the whole box, not just the records of one patch. A record whose patch field is not an
// integer is listed too, with an empty patch id, and the caller does the matching.
std::vector<PatchLinkedRecord> BoxLegacyCache::patchLinkedRecords(PatchLinkedBox box) const {
    const auto [type, field] = linkedBox(box);
    std::vector<PatchLinkedRecord> out;
    for (const auto& [key, rec] : boxOf(_online.store, type)->entries())
        out.push_back({keyText(key), optInt(rec, field)});
    return out;
}

// Points one linked record at another patch id, typically once the patch has its server id. The
// other fields go back unchanged because the whole record is copied, edited and put under the same
// key.
void BoxLegacyCache::setPatchId(PatchLinkedBox box, const QString& key, int patchId) {
    const auto [type, field] = linkedBox(box);
    BoxValue rec = recordAt(_online.store, type, key);
    setInt(rec, field, patchId);
    boxOf(_online.store, type)->put(keyOf(key), rec);
}

std::vector<CachedEffectPreset> BoxLegacyCache::effectPresets() const {
    std::vector<CachedEffectPreset> out;
    // Entries of another kind are skipped, since the fields are read by position and only a record
    // has them at those positions.
    for (const auto& [key, rec] : boxOf(_online.store, L::effectPresetType)->entries())
        if (rec.kind == BoxValue::Kind::record)
            out.push_back({keyText(key), int(intOf(rec, L::effectPreset::id)),
                           optInt(rec, L::effectPreset::localId)});
    return out;
}
EffectPresetPtr BoxLegacyCache::toEffectPreset(const CachedEffectPreset& preset) const {
    return L::toEffectPreset(_online.store,
                             recordAt(_online.store, L::effectPresetType, preset.key));
}
// The write to the boxes is done before this returns. An exception from it becomes a failed
// future, so the caller handles a local failure the same way as one from the server.
QFuture<void> BoxLegacyCache::writeEffectPreset(const EffectPreset& preset) {
    try {
        L::fromEffectPreset(_online.store, preset);
    } catch (...) {
        return failedFuture<void>(std::current_exception());
    }
    return QtFuture::makeReadyFuture();
}

QFuture<void> BoxLegacyCache::createFixtureOnline(const Fixture& fixture,
                                                  std::optional<int> parentFixtureId) {
    return FixtureCacheController::createFixtureOnline(_online, fixture, parentFixtureId);
}
QFuture<bool> BoxLegacyCache::saveFixtureOnline(int fixtureId) {
    return FixtureCacheController::saveFixtureOnline(_online, fixtureId);
}
QFuture<void> BoxLegacyCache::createFixtureGroupOnline(const FixtureGroup& group) {
    return FixtureCacheController::createFixtureGroupOnline(_online, group);
}
// The controller reports a refused update as a text value inside a successful future. Throwing it
// in the continuation makes the future itself fail, so a caller that chains steps stops here.
QFuture<void> BoxLegacyCache::updateFixtureGroupOnline(const FixtureGroup& group) {
    return FixtureGroupQueryController::updateFixtureGroupOnline(_online.db, group)
        .then([](std::optional<QString> e) {
            if (e) fail(*e);
        });
}
QFuture<EffectPresetPtr> BoxLegacyCache::getEffectPresetByIdOnline(int presetId) {
    return EffectPresetsQueryController::getEffectPresetByIdOnline(_online.db, presetId);
}
QFuture<EffectPresetPtr> BoxLegacyCache::createEffectPresetOnline(const EffectPreset& preset) {
    return EffectPresetsQueryController::createEffectPresetOnline(_online.db, preset);
}
// Here the error text is handed on as a value, unlike in updateFixtureGroupOnline: the future can
// succeed and still carry a failure, so the caller has to look at the result.
QFuture<std::optional<QString>> BoxLegacyCache::deleteEffectPresetOnline(int presetId) {
    return LegacyDeletes::deleteEffectPresetOnline(_online.db, presetId);
}

} // namespace kl
