/*
 * Saves an effect preset and carries its look on to the timeline frames that name it as their
 * source. The save runs as one job on the database worker: it writes the effect, then the preset,
 * then a filtered copy of the look for each linked frame, and last the link of the frame the
 * preset was made from. A shared flag brings back to the UI thread whether frames changed, and
 * that decides if timelineFramesChanged is emitted. Deleting takes the preset before its effect.
 */
#include "Providers/actions/effect_preset_actions.h"

#include "Controllers/Helpers/effect_persistence.h"
#include "Controllers/Helpers/logs.h"

#include <map>

namespace kl {

namespace {

// Both sides of a channel comparison pass through here, so " Red " in an effect matches "red" in a
// profile.
QString keyOf(const QString& name) {
    return name.trimmed().toLower();
}

// Lookup tables by local id, filled once per fan-out so that the frames don't each query the store
// again.
struct FanOutData {
    std::map<std::int64_t, FixtureSnapshot> fixtures;
    std::map<std::int64_t, FixtureProfileSnapshot> profiles;
    std::map<std::int64_t, TimelineRowSnapshot> rows;
};

// Gives the union of the channel names of the row's fixtures: a group of one fixture with red and
// one with pan yields both. None means that nothing is known about the channels and the look stays
// whole, while an empty set would remove every update.
std::optional<std::set<QString>> supportedChannelKeysForFrame(const ShowStore& st,
                                                              const TimelineFrameSnapshot& frame,
                                                              const FanOutData& d) {
    const auto row = d.rows.find(frame.timelineRowLocalId);
    if (row == d.rows.end()) return std::nullopt;
    std::vector<std::int64_t> ids;
    // A row's single fixture takes precedence over its group. A row with neither leaves ids empty,
    // which ends as none below.
    if (row->second.fixtureLocalId)
        ids = {*row->second.fixtureLocalId};
    else if (row->second.fixtureGroupLocalId)
        ids = onWorker(st.fixtureGroups->getFixtureIdsForGroup(*row->second.fixtureGroupLocalId));
    std::set<QString> keys;
    // Tells "no profile was found" (none) from "a profile was found but has no channels" (an empty
    // set).
    bool read = false;
    for (std::int64_t id : ids) {
        const auto f = d.fixtures.find(id);
        if (f == d.fixtures.end() || !f->second.activeProfileId) continue;
        const auto p = d.profiles.find(*f->second.activeProfileId);
        if (p == d.profiles.end()) continue;
        read = true;
        for (const auto& c : p->second.toChannels())
            keys.insert(keyOf(c.name));
    }
    if (!read) return std::nullopt;
    return keys;
}

bool effectInUse(const ShowStore& st, int effectId) {
    for (const auto& f : onWorker(st.frames->getAll()))
        if (f.effectLocalId == effectId) return true;
    for (const auto& p : onWorker(st.effectPresets->getAll()))
        if (p.effectLocalId == effectId) return true;
    return false;
}

// Returns how many frames were updated. Failed frames are left out of the count, so 0 also covers
// the case where every linked frame failed.
int propagateToLinkedFrames(SqlSession& s, const ShowStore& st, const EffectPreset& preset,
                            const std::optional<QString>& user) {
    std::vector<TimelineFrameSnapshot> linked;
    for (const auto& f : onWorker(st.frames->getAll()))
        if (f.sourcePresetLocalId == preset.id) linked.push_back(f);
    if (linked.empty() || !preset.effect) return 0;
    FanOutData d;
    for (const auto& f : onWorker(st.fixtures->getAll()))
        d.fixtures.emplace(f.localId, f);
    for (const auto& p : onWorker(st.profiles->getAll()))
        d.profiles.emplace(p.localId, p);
    for (const auto& r : onWorker(st.rows->getAll()))
        d.rows.emplace(r.localId, r);
    int count = 0;
    for (const auto& frame : linked) {
        try {
            // The try sits outside the transaction, so an error first leaves it, undoing this
            // frame's writes, and is only then logged.
            s.transaction([&](SqlSession&) { // one frame's writes stand or fall together
                const auto keys = supportedChannelKeysForFrame(st, frame, d);
                // Filtered per frame, because two frames of the same preset can lie on rows with
                // different fixtures.
                const auto look =
                    EffectPresetActionsNotifier::presetLookFilteredTo(*preset.effect, keys);
                const int effectId = persistEffectWithRelationsIn(*look, *st.effects).localId;
                onWorker(st.frames->upsert(
                    frame.copyWith({.effectLocalId = effectId, .updatedOn = DateTime::nowUtc()}),
                    WriteSource::user, user));
                // The frame must already point to its new effect here, or the scan would find the
                // frame itself and keep the old one. If frames 5 and 8 share effect 12, moving
                // frame 5 leaves 12 in place, and moving frame 8 afterwards deletes it.
                if (frame.effectLocalId != effectId && !effectInUse(st, frame.effectLocalId))
                    onWorker(st.effects->deleteById(frame.effectLocalId, WriteSource::user, user));
            });
            ++count;
        } catch (const std::exception& e) {
            Logs::error.print(
                QStringLiteral("Preset fan-out failed for frame %1").arg(frame.localId),
                {.error = QString::fromUtf8(e.what()),
                 .name = QStringLiteral("EffectPresetActions")});
        }
    }
    Logs::info.print(QStringLiteral("Preset \"%1\" propagated to %2 linked frame(s)")
                         .arg(preset.name)
                         .arg(count),
                     {.name = QStringLiteral("EffectPresetActions")});
    return count;
}

} // namespace

// Looks at this effect's own updates only, not at its children or fades. The type must be exactly
// "color", while channel names are compared trimmed and in lower case.
bool EffectPresetActionsNotifier::usesAbstractChannels(const Effect& effect) {
    if (effect.type == QLatin1String("color")) return true;
    for (const auto& u : effect.channelUpdates) {
        const QString k = keyOf(u.channelName);
        if (k == QLatin1String("color") || k == QLatin1String("brightness") ||
            k == QLatin1String("saturation"))
            return true;
    }
    return false;
}

// Builds a new effect tree and leaves the source untouched. With keys {red, dimmer}, updates for
// Red and Pan come out as Red alone.
EffectPtr
EffectPresetActionsNotifier::presetLookFilteredTo(const Effect& effect,
                                                  const std::optional<std::set<QString>>& keys) {
    // The exemption holds for this level only. Children and fades receive the original keys and
    // decide for themselves, so a plain child of a colour effect is still filtered.
    const auto filter = usesAbstractChannels(effect) ? std::nullopt : keys;
    ChannelUpdates updates;
    for (const auto& u : effect.channelUpdates)
        if (!filter || filter->count(keyOf(u.channelName))) updates.push_back(u);
    // An absent list stays absent and an empty one stays empty; null entries are dropped.
    std::optional<std::vector<EffectPtr>> children;
    if (effect.sequenceList) {
        children.emplace();
        for (const auto& c : *effect.sequenceList)
            if (c) children->push_back(presetLookFilteredTo(*c, keys));
    }
    auto out = Effect::make(0, effect.name, effect.type, std::move(updates), effect.duration,
                            effect.sequenceIndex, std::move(children));
    if (effect.fadeFrom) out->fadeFrom = presetLookFilteredTo(*effect.fadeFrom, keys);
    if (effect.fadeTo) out->fadeTo = presetLookFilteredTo(*effect.fadeTo, keys);
    return out;
}

QFuture<EffectPresetSnapshot>
EffectPresetActionsNotifier::upsertPresetFromDomain(const EffectPreset& preset,
                                                    std::optional<int> sourceFrameLocalId) {
    const ShowStore st = store();
    const auto user = userId();
    EffectPreset copy = preset;
    // The job runs later on the worker, so it gets its own copy of the look rather than the one
    // the caller holds.
    if (copy.effect) copy.effect = copy.effect->deepCopy();
    // Written by the job and read by the continuation after the job has ended, so the two never
    // touch it at the same time.
    auto changed = std::make_shared<bool>(false);
    return guarded<EffectPresetSnapshot>([st, user, copy, sourceFrameLocalId,
                                          changed](SqlSession& s) {
               // Thrown before the first write; the base turns it into the failed state and the
               // future's error.
               if (!copy.effect)
                   throw std::runtime_error("Failed to upsert effect preset from domain");
               const int effectId = persistEffectWithRelationsIn(*copy.effect, *st.effects).localId;
               auto snap = EffectPresetToSnapshot::toSnapshot(copy, effectId);
               snap.localId = onWorker(st.effectPresets->upsert(snap, WriteSource::user, user));
               // A preset with id 0 is new, so no frame can be linked to it yet and the fan-out is
               // skipped.
               if (copy.id > 0 && propagateToLinkedFrames(s, st, copy, user) > 0) *changed = true;
               // Comes after the fan-out, so a frame linked only now keeps its present effect. A
               // frame already linked to this preset is not written again.
               if (sourceFrameLocalId && *sourceFrameLocalId > 0) {
                   const auto frame = onWorker(st.frames->getById(*sourceFrameLocalId));
                   if (frame && frame->sourcePresetLocalId != snap.localId) {
                       onWorker(
                           st.frames->upsert(frame->copyWith({.sourcePresetLocalId = snap.localId,
                                                              .updatedOn = DateTime::nowUtc()}),
                                             WriteSource::user, user));
                       *changed = true;
                   }
               }
               return snap;
           })
        .then([this, changed](EffectPresetSnapshot snap) {
            // Reached only when the job succeeded, so listeners reload frames that are really
            // stored.
            if (*changed) emit timelineFramesChanged();
            return snap;
        });
}

QFuture<void> EffectPresetActionsNotifier::deletePreset(int presetLocalId) {
    const ShowStore st = store();
    return statusOnly([st, presetLocalId](SqlSession&) {
        // Read before the delete, since the effect's id is known only from the preset's row. If
        // the preset is gone, no effect is deleted.
        const auto preset = onWorker(st.effectPresets->getById(presetLocalId));
        onWorker(st.effectPresets->deleteById(presetLocalId, WriteSource::user));
        if (preset) onWorker(st.effects->deleteById(preset->effectLocalId, WriteSource::user));
    });
}

} // namespace kl
