/*
 * Converts shows, rows, frames, effects and presets between domain entities and box records that
 * refer to one another by box key or by id. Writing goes depth first, from fromShow through
 * writeRow and writeFrame to writeEffect, and each step hands back the key and record it stored so
 * that its parent can link to them. Reading follows the same links downwards from toShow to
 * toEffect. The rekey flag is passed down the tree unchanged and decides whether an existing
 * record takes new content or mainly new ids. Children are stored before their parents, so a
 * failure halfway leaves the ones already written in their boxes.
 */
#include "Controllers/Database/legacy/legacy_show_records.h"

#include "Controllers/Database/legacy/legacy_online.h"
#include "Controllers/Database/legacy/legacy_record_access.h"
#include "Controllers/Database/legacy/legacy_records.h"
#include "Controllers/Helpers/logs.h"
#include "Models/Data/kl_exception.h"

#include <algorithm>

namespace kl::legacy {

namespace {

using namespace record_access;

// Whether a reference list already holds a record whose id or local id is `id`.
bool holds(const CacheBoxStore& store, int type, const BoxValue& refs, qint64 id) {
    auto box = store.box(boxNameOf(type));
    // The local id is the last field of rows, frames and effects. The loop reads this field for
    // those three types only and compares other types by id alone.
    const int localField = fieldCountOf(type) - 1;
    for (const BoxKey& k : refs.keys()) {
        const BoxValue* rec = box->get(k);
        // A key that leads to no record cannot match and is passed over; it stays in the list.
        if (!rec || rec->kind != BoxValue::Kind::record) continue;
        if (intOf(*rec, 0) == id) return true;
        if (type != timelineRowType && type != timelineFrameType && type != effectType) continue;
        if (auto l = optIntOf(*rec, localField); l && *l == id) return true;
    }
    return false;
}

// What a writer has stored. Parents that keep reference lists take the key, while parents that
// link by id read it from the record, which may differ from the entity's id.
struct Written {
    BoxKey key;
    BoxValue record;
};

// Needed by writeFrame ahead of the definition. An empty result means a placeholder effect, for
// which no record was written.
std::optional<Written> writeEffect(CacheBoxStore& store, const Effect& e, bool rekey);

// Stores the effect first, because the frame's record holds the id the effect has in its box. That
// id is taken from the stored record and not from the entity: an effect passed with id 7 that
// matches a record with id 501 and local id 7 is linked as 501.
Written writeFrame(CacheBoxStore& store, const TimelineFrameData& frame, bool rekey) {
    namespace F = timelineFrame;
    if (frame.effect && frame.effect->id == 0)
        Logs::error.print("FRAME TRYING TO SAVE EFFECT WITHOUT AN ID!");
    Found f = rekey ? lookupById(store, timelineFrameType, frame.localId, frame.id)
                    : lookup(store, timelineFrameType, frame.id);
    // Checked before writeEffect runs, so a missing frame ends the call while its effect is still
    // untouched.
    if (rekey && !f.key) fail(QStringLiteral("Couldn't find frame to update"));
    std::optional<Written> effect;
    if (frame.effect) effect = writeEffect(store, *frame.effect, rekey);
    const qint64 effectId = effect ? intOf(effect->record, effect::id) : 0;
    BoxValue rec;
    if (!f.key) {
        rec = emptyRecord(timelineFrameType);
        rec.items[F::id] = BoxValue::integer(frame.id);
        rec.items[F::layoutIndex] = BoxValue::integer(frame.layoutIndex);
        rec.items[F::duration] = BoxValue::integer(frame.duration);
        // A new record is stamped with the current time; an existing one takes the entity's
        // updatedOn further down.
        setText(rec, F::updatedOn, DateTime::now().toIso8601String());
        if (effect) {
            setText(rec, F::name, frame.name);
            rec.items[F::effectId] = BoxValue::integer(effectId);
            setInt(rec, F::localId, frame.localId.value_or(0));
        } else {
            // Without a stored effect the new record gets neither the frame's name nor its local
            // id, and its effect id of 0 matches nothing, so toFrame reads it back as a
            // placeholder.
            setText(rec, F::name, QStringLiteral("Placeholder"));
            rec.items[F::effectId] = BoxValue::integer(0);
            setInt(rec, F::localId, 0);
        }
    } else {
        rec = f.record;
        if (rekey) {
            // Re-keying leaves name, layout, duration and time as stored. Only the ids and the
            // link to the effect change.
            rekeyInto(rec, F::localId, frame.id, frame.localId);
        } else {
            setText(rec, F::name, frame.name);
            rec.items[F::layoutIndex] = BoxValue::integer(frame.layoutIndex);
            rec.items[F::duration] = BoxValue::integer(frame.duration);
            setText(rec, F::updatedOn, frame.updatedOn.toIso8601String());
        }
        // Set in both modes, because re-keying the effect has changed the id it is found by. If
        // the effect moves from 7 to 501, the frame has to name 501 as well.
        rec.items[F::effectId] = BoxValue::integer(effectId);
    }
    return {write(f, rec), rec};
}

// Writes the sequence children and both fade ends through itself before the effect, which then
// links the children by box key and the fade ends by id. The recursion has no depth limit, so an
// effect must not contain itself at any level.
std::optional<Written> writeEffect(CacheBoxStore& store, const Effect& e, bool rekey) {
    namespace E = effect;
    // Returns before the lookup, so a placeholder does not fail in re-key mode although it has no
    // record.
    if (e.type == QStringLiteral("placeholder")) return std::nullopt;
    Found f =
        rekey ? lookupById(store, effectType, e.localId, e.id) : lookup(store, effectType, e.id);
    if (rekey && !f.key) fail(QStringLiteral("ERROR: couldn't find effect to update"));
    // Built anew in the order of the entity's children. Null children and placeholders add no key,
    // and an effect without a sequence ends up with an empty list, which toEffect reads as no
    // sequence.
    BoxValue sequence = emptyRefs(effectType, E::sequenceList);
    if (e.sequenceList)
        for (const EffectPtr& child : *e.sequenceList) {
            if (!child) continue;
            if (child->id == 0) Logs::error.print("sequenceEffect.id not set");
            if (auto w = writeEffect(store, *child, rekey)) sequence.keys().push_back(w->key);
        }
    // Stores one fade end and returns the id of its record. The result is empty when there is no
    // end or when it is a placeholder, and the field is then set to no value.
    auto fadeEnd = [&](const EffectPtr& end, const char* unset) -> std::optional<qint64> {
        if (!end) return std::nullopt;
        if (end->id == 0) Logs::error.print(unset);
        auto w = writeEffect(store, *end, rekey);
        return w ? std::optional<qint64>(intOf(w->record, E::id)) : std::nullopt;
    };
    const auto fadeFrom = fadeEnd(e.fadeFrom, "effect.fadeFrom!.id not set");
    const auto fadeTo = fadeEnd(e.fadeTo, "effect.fadeTo!.id not set");
    BoxValue rec = f.key ? f.record : emptyRecord(effectType);
    // Re-keying an existing record keeps its name, type, channel updates and stored key list. The
    // children still had to be visited above, since that is what gives them their own new ids.
    const bool fill = !f.key || !rekey;
    if (!f.key) {
        // The id is set here only for a new record. In normal mode a record found by its local id
        // keeps the id it has, so a server id is not overwritten by an older one.
        rec.items[E::id] = BoxValue::integer(e.id);
        setInt(rec, E::localId, e.localId.value_or(0));
    } else if (rekey) {
        rekeyInto(rec, E::localId, e.id, e.localId);
    }
    if (fill) {
        setText(rec, E::name, e.name);
        setText(rec, E::type, e.type);
        rec.items[E::channelUpdates] = boxValueFromJson(toDatabaseList(e.channelUpdates));
        rec.items[E::duration] = BoxValue::integer(e.duration);
        rec.items[E::sequenceList] = sequence;
        setInt(rec, E::sequenceIndex, opt(e.sequenceIndex));
    }
    // Written in both modes, as fade ends are linked by id: when an end goes from 7 to 501, a
    // stored 7 must follow.
    setInt(rec, E::fadeFromId, fadeFrom);
    setInt(rec, E::fadeToId, fadeTo);
    return Written{write(f, rec), rec};
}

// Writes the frames and then the row that lists them. A row that is not found is inserted in
// either mode, where writeFrame and writeEffect fail when re-keying.
Written writeRow(CacheBoxStore& store, const TimelineRowData& row, bool rekey) {
    namespace R = timelineRow;
    // A local id of 0 matches nothing, so without this check the row would be inserted as a second
    // record instead of being re-keyed.
    if (rekey && row.localId && *row.localId == 0)
        fail(QStringLiteral("Error: timelineRow.localId is 0"));
    Found f =
        lookup(store, timelineRowType, rekey ? opt(row.localId) : std::optional<qint64>(row.id));
    // The fixture and group records are written by their own save paths; the row names the
    // record that stands for them, or their own id when there is none yet.
    auto resolved = [&](int type, int id) -> qint64 {
        // Field 0 is the record's id. A row that names fixture 7, whose record has id 501 and
        // local id 7, is stored with 501.
        auto box = store.box(boxNameOf(type));
        if (auto key = findRecord(*box, type, id)) return intOf(*box->get(*key), 0);
        return id;
    };
    std::optional<qint64> fixtureId, groupId;
    if (row.fixture) {
        if (row.fixture->id == 0)
            Logs::error.print(QStringLiteral("ROW TRYING TO SAVE FIXTURE WITHOUT AN ID: ") +
                              QString::number(row.id));
        fixtureId = resolved(fixtureType, row.fixture->id);
    }
    if (row.fixtureGroup) {
        if (row.fixtureGroup->id == 0)
            Logs::error.print("ROW TRYING TO SAVE FIXTURE GROUP WITHOUT AN ID!");
        groupId = resolved(fixtureGroupType, row.fixtureGroup->id);
    }
    BoxValue frames = emptyRefs(timelineRowType, R::frames);
    for (const FramePtr& frame : row.frames) {
        // Placeholder frames are not written. In normal mode they also drop out of the row's list,
        // which is rebuilt from nothing, while their records stay in the frame box.
        if (!frame || frame->isPlaceholder) continue;
        Written w = writeFrame(store, *frame, rekey);
        const qint64 id = intOf(w.record, timelineFrame::id);
        // Checked against the stored id, so two entities that end up in the same record are listed
        // once. When re-keying, the frames only get their ids and the record's own list is kept.
        if (!rekey && !holds(store, timelineFrameType, frames, id)) frames.keys().push_back(w.key);
    }
    BoxValue rec;
    if (!f.key) {
        rec = emptyRecord(timelineRowType);
        rec.items[R::id] = BoxValue::integer(row.id);
        setText(rec, R::name, row.name);
        setInt(rec, R::fixtureGroupId, groupId);
        setInt(rec, R::fixtureId, fixtureId);
        rec.items[R::frames] = frames;
        rec.items[R::layoutIndex] = BoxValue::integer(row.layoutIndex);
        setInt(rec, R::localId, row.localId.value_or(0));
    } else {
        rec = f.record;
        if (rekey) {
            // The stored fixture id, group id, frame list and layout stay as they are; only the
            // row's ids change.
            rekeyInto(rec, R::localId, row.id, row.localId);
        } else {
            setText(rec, R::name, row.name);
            setInt(rec, R::fixtureGroupId, groupId);
            setInt(rec, R::fixtureId, fixtureId);
            rec.items[R::frames] = frames;
            rec.items[R::layoutIndex] = BoxValue::integer(row.layoutIndex);
        }
    }
    return {write(f, rec), rec};
}

} // namespace

// Reads an effect together with its children and fade ends, each one level deeper. At depth 15 the
// children are still read; at depth 16 an effect comes back with an empty sequence and no fade
// ends, which ends any loop.
EffectPtr toEffect(const CacheBoxStore& store, const BoxValue& rec, int depth) {
    namespace E = effect;
    auto box = store.box(boxNameOf(effectType));
    ChannelUpdates updates;
    for (const BoxValue& m : at(rec, E::channelUpdates).items)
        updates.push_back(ChannelValueUpdateData::fromMap(boxValueToJson(m)));
    std::optional<std::vector<EffectPtr>> sequence;
    // A sequence or fade chain deeper than this is a loop in the data.
    const bool deeper = depth < 16;
    // An effect that is not a sequence holds an empty list.
    if (!at(rec, E::sequenceList).keys().empty()) {
        // Set before the depth check, so an effect with stored children still counts as a sequence
        // when the limit or missing records leave the list empty.
        sequence.emplace();
        if (deeper)
            for (const BoxKey& k : at(rec, E::sequenceList).keys())
                if (const BoxValue* child = box->get(k))
                    sequence->push_back(toEffect(store, *child, depth + 1));
    }
    // An unset id and a reached depth limit give no fade end without a word; only an id that finds
    // no record is logged.
    auto fadeEnd = [&](int field, const char* missing) -> EffectPtr {
        const auto id = optIntOf(rec, field);
        if (!id || !deeper) return nullptr;
        if (auto key = findRecord(*box, effectType, id))
            return toEffect(store, *box->get(*key), depth + 1);
        Logs::error.print(missing);
        return nullptr;
    };
    return Effect::make(
        int(intOf(rec, E::id)), at(rec, E::name).s, at(rec, E::type).s, std::move(updates),
        int(intOf(rec, E::duration)), optInt(rec, E::sequenceIndex), std::move(sequence),
        fadeEnd(E::fadeFromId, "fadeFromId != null but cant find it!"),
        fadeEnd(E::fadeToId, "fadeToId != null but cant find it!"), optInt(rec, E::localId));
}

// Loads a frame even when its effect cannot be found: it then gets a generated placeholder effect
// and the flag that makes writeRow skip it.
FramePtr toFrame(const CacheBoxStore& store, const BoxValue& rec) {
    namespace F = timelineFrame;
    auto effects = store.box(boxNameOf(effectType));
    EffectPtr effect;
    if (auto key = findRecord(*effects, effectType, intOf(rec, F::effectId)))
        effect = toEffect(store, *effects->get(*key));
    // Must be taken before the next line fills in the effect, or no frame would be marked as a
    // placeholder.
    const bool placeholder = !effect;
    if (!effect) effect = Effect::generatePlaceholder(1000);
    auto frame = std::make_shared<TimelineFrameData>(
        int(intOf(rec, F::id)), at(rec, F::name).s, std::move(effect), placeholder,
        int(intOf(rec, F::layoutIndex)), int(intOf(rec, F::duration)), std::nullopt, std::nullopt,
        optInt(rec, F::localId));
    // An empty or unreadable time becomes the current time.
    frame->updatedOn = at(rec, F::updatedOn).s.isEmpty()
                           ? DateTime::now()
                           : parsedOr(at(rec, F::updatedOn).s, DateTime::now());
    return frame;
}

// Rebuilds a row with its frames in the order of the stored keys. Keys without a record are
// skipped, and a fixture or group that cannot be found is left null, neither with a log entry.
RowPtr toRow(const CacheBoxStore& store, const BoxValue& rec) {
    namespace R = timelineRow;
    auto framesBox = store.box(boxNameOf(timelineFrameType));
    std::vector<FramePtr> frames;
    for (const BoxKey& k : at(rec, R::frames).keys())
        if (const BoxValue* f = framesBox->get(k)) {
            frames.push_back(toFrame(store, *f));
            // The frame's record does not name its row, so the link is set here, with the id from
            // the row's record.
            frames.back()->rowId = int(intOf(rec, R::id));
        }
    FixturePtr fixture;
    auto fixtures = store.box(boxNameOf(fixtureType));
    if (auto key = findRecord(*fixtures, fixtureType, optIntOf(rec, R::fixtureId)))
        fixture = std::make_shared<Fixture>(toFixture(store, *fixtures->get(*key)));
    FixtureGroupPtr group;
    auto groups = store.box(boxNameOf(fixtureGroupType));
    if (auto key = findRecord(*groups, fixtureGroupType, optIntOf(rec, R::fixtureGroupId)))
        group = std::make_shared<FixtureGroup>(toFixtureGroup(store, *groups->get(*key)));
    return std::make_shared<TimelineRowData>(
        int(intOf(rec, R::id)), std::move(group), std::move(fixture), std::move(frames),
        at(rec, R::name).s, int(intOf(rec, R::layoutIndex)), optInt(rec, R::localId));
}

ShowPtr toShow(const CacheBoxStore& store, const BoxValue& rec) {
    namespace S = show;
    auto patches = store.box(boxNameOf(patchType));
    PatchPtr patch;
    if (auto key = findRecord(*patches, patchType, intOf(rec, S::patchId))) {
        patch = std::make_shared<Patch>(toPatch(store, *patches->get(*key)));
    } else {
        patch = std::make_shared<Patch>(Patch::emptyPatch(int(intOf(rec, S::patchId))));
        Logs::error.print(QStringLiteral("patch data not really in the box for this show: ") +
                          at(rec, S::name).s);
    }
    auto rowsBox = store.box(boxNameOf(timelineRowType));
    std::vector<RowPtr> rows;
    for (const BoxKey& k : at(rec, S::timelineRows).keys())
        if (const BoxValue* r = rowsBox->get(k)) rows.push_back(toRow(store, *r));
    // Stable, so rows with the same layoutIndex keep their stored order: 2, 0, 0 becomes 0, 0, 2
    // with the two zeros in the order they were listed.
    std::stable_sort(rows.begin(), rows.end(), [](const RowPtr& a, const RowPtr& b) {
        return a->layoutIndex < b->layoutIndex;
    });
    // The playback rate is accepted as a real or as an integer, so a stored integer 1 reads as
    // 1.0; fromShow writes it as a real.
    auto show = std::make_shared<ShowData>(
        int(intOf(rec, S::id)), at(rec, S::name).s, std::move(patch), std::move(rows),
        at(rec, S::bpmMode).b, int(intOf(rec, S::defaultUniverse)),
        int(intOf(rec, S::defaultFrameTime)), int(intOf(rec, S::totalTime)),
        at(rec, S::playbackRate).kind == BoxValue::Kind::real ? at(rec, S::playbackRate).d
                                                              : double(intOf(rec, S::playbackRate)),
        false, false, optInt(rec, S::localId));
    // When the text cannot be parsed, the time the new entity already has is kept.
    show->updatedOn = parsedOr(at(rec, S::updatedOn).s, show->updatedOn);
    // A total of 0 counts as not set and is worked out from the rows, so they must have been read
    // by now.
    if (show->totalTime == 0) show->totalTime = show->maxFrameTime();
    return show;
}

std::optional<BoxValue> fromEffect(CacheBoxStore& store, const Effect& effect, bool rekey) {
    auto w = writeEffect(store, effect, rekey);
    return w ? std::optional<BoxValue>(w->record) : std::nullopt;
}

BoxValue fromFrame(CacheBoxStore& store, const TimelineFrameData& frame, bool rekey) {
    return writeFrame(store, frame, rekey).record;
}

BoxValue fromRow(CacheBoxStore& store, const TimelineRowData& row, bool rekey) {
    return writeRow(store, row, rekey).record;
}

// Writes the rows first and then the show's record, which lists them by key. In normal mode the
// stored list is brought into line with the entity: dropped rows go, kept ones stay in place and
// new ones are added at the end. When re-keying, the list of an existing show is left alone.
BoxValue fromShow(CacheBoxStore& store, const ShowData& s, bool rekey) {
    namespace S = show;
    if (rekey && s.localId && *s.localId == 0) fail(QStringLiteral("Error: show.localId is 0"));
    Found f = lookup(store, showType, rekey ? opt(s.localId) : std::optional<qint64>(s.id));
    const int patchId = s.patch ? s.patch->id : 0;
    // The row list: the record's own one, less the rows the show no longer has.
    BoxValue rows = f.key ? at(f.record, S::timelineRows) : emptyRefs(showType, S::timelineRows);
    auto rowsBox = store.box(boxNameOf(timelineRowType));
    if (!rekey) {
        // Unlinks keys without a record and rows the show no longer has; the row records
        // themselves are not deleted. The entity's local id counts too: a record still stored
        // under id 7 is kept for a row with id 501 and local id 7.
        std::erase_if(rows.keys(), [&](const BoxKey& k) {
            const BoxValue* r = rowsBox->get(k);
            if (!r) return true;
            const qint64 id = intOf(*r, timelineRow::id);
            return std::none_of(
                s.timelineRows.begin(), s.timelineRows.end(), [&](const RowPtr& row) {
                    return row && (row->id == id || (row->localId && *row->localId == id));
                });
        });
    }
    for (const RowPtr& row : s.timelineRows) {
        if (!row) continue;
        // This ends only the walk over the rows. The show's record is still written, with the rows
        // linked up to here.
        if (row->id == 0) {
            // A row without an id cannot be told apart from any other; the rest wait for the
            // next save.
            Logs::error.print("ROW TRYING TO SAVE WITHOUT AN ID!");
            break;
        }
        // The row must be written before the list is checked, because its record decides which id
        // to look for. Its place in the list does not matter, as toShow sorts by layoutIndex.
        Written w = writeRow(store, *row, rekey);
        if (!rekey && !holds(store, timelineRowType, rows, intOf(w.record, timelineRow::id)))
            rows.keys().push_back(w.key);
    }
    BoxValue rec;
    if (!f.key) {
        rec = emptyRecord(showType);
        rec.items[S::id] = BoxValue::integer(s.id);
        rec.items[S::patchId] = BoxValue::integer(patchId);
        setInt(rec, S::localId, s.localId.value_or(0));
    } else {
        rec = f.record;
    }
    // Re-keying an existing record changes its ids only; in the other cases the columns are filled
    // from the entity.
    if (f.key && rekey) {
        rekeyInto(rec, S::localId, s.id, s.localId);
    } else {
        if (f.key) {
            auto patches = store.box(boxNameOf(patchType));
            // Stores the id of the patch's record, which can differ from the entity's when the
            // match is by local id. If no patch is found, the record keeps the patch id it had.
            if (auto key = findRecord(*patches, patchType, patchId))
                rec.items[S::patchId] = BoxValue::integer(intOf(*patches->get(*key), patch::id));
            else
                Logs::error.print("PATCH NOT ACTUALLY IN BOX!");
        }
        setText(rec, S::name, s.name);
        rec.items[S::timelineRows] = rows;
        rec.items[S::bpmMode] = BoxValue::boolean(s.bpmMode);
        // toShow does not read this field back.
        rec.items[S::reservedFlag] = BoxValue::boolean(false);
        rec.items[S::defaultUniverse] = BoxValue::integer(s.defaultUniverse);
        rec.items[S::defaultFrameTime] = BoxValue::integer(s.defaultFrameTime);
        rec.items[S::totalTime] = BoxValue::integer(s.totalTime);
        rec.items[S::playbackRate] = BoxValue::real(s.playbackRate);
        setText(rec, S::updatedOn, s.updatedOn.toIso8601String());
    }
    write(f, rec);
    return rec;
}

// Fails on a missing effect, where toFrame would put in a placeholder.
EffectPresetPtr toEffectPreset(const CacheBoxStore& store, const BoxValue& rec) {
    namespace P = effectPreset;
    auto effects = store.box(boxNameOf(effectType));
    const auto key = findRecord(*effects, effectType, intOf(rec, P::effectId));
    if (!key)
        fail(QStringLiteral("The preset's effect is not in the box: ") +
             QString::number(intOf(rec, P::effectId)));
    return std::make_shared<EffectPreset>(
        int(intOf(rec, P::id)), at(rec, P::name).s, at(rec, P::category).s,
        toEffect(store, *effects->get(*key)), at(rec, P::creatorId).s, int(intOf(rec, P::duration)),
        QString(), optInt(rec, P::localId));
}

// Writes the effect before the preset. An existing preset takes new columns as well as new ids,
// unlike a re-keyed show.
BoxValue fromEffectPreset(CacheBoxStore& store, const EffectPreset& preset) {
    namespace P = effectPreset;
    // Local id 0 would match no record and so insert another preset. An absent local id passes and
    // does insert one.
    if (preset.localId && *preset.localId == 0)
        fail(QStringLiteral("ERROR: effectPreset.localId is 0"));
    Found f = lookup(store, effectPresetType, opt(preset.localId));
    if (preset.effect && preset.effect->id == 0)
        Logs::error.print("effectPreset.effect.id not set");
    std::optional<Written> effect;
    // Re-key mode is fixed here, so changes to the effect's name, channel updates or duration are
    // not stored by this call.
    if (preset.effect) effect = writeEffect(store, *preset.effect, true);
    // Reached without an effect or with a placeholder. The preset is still written, with effect id
    // 0.
    if (!effect) Logs::error.print("FAILED TO CREATE EFFECT FOR BOX");
    const qint64 effectId = effect ? intOf(effect->record, effect::id) : 0;
    BoxValue rec = f.key ? f.record : emptyRecord(effectPresetType);
    if (f.key) {
        rekeyInto(rec, P::localId, preset.id, preset.localId);
    } else {
        rec.items[P::id] = BoxValue::integer(preset.id);
        setInt(rec, P::localId, preset.localId.value_or(0));
    }
    setText(rec, P::name, preset.name);
    setText(rec, P::category, preset.category);
    rec.items[P::effectId] = BoxValue::integer(effectId);
    setText(rec, P::creatorId, preset.creatorId);
    rec.items[P::duration] = BoxValue::integer(preset.duration);
    setText(rec, P::updatedOn, preset.updatedOn.toIso8601String());
    write(f, rec);
    return rec;
}

} // namespace kl::legacy
