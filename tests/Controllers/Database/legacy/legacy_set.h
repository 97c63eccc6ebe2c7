/*
 * Collects records in memory per record type and writes them through a CacheBoxStore, so that a
 * folder of older box files can be made from a few short calls. The short helper functions build
 * the field values, `add` lays them over an empty record, and `write` opens one box per type and
 * hands it the collected entries. `buildFullSet` fills a set but does not write it, so the caller
 * still has to call `write` before the folder holds anything. `digest` stands apart from the set:
 * it reads a folder from disk, and two equal results around an operation show that the files it
 * covers kept their names and contents.
 */
#pragma once
// Builds folders of the older box files with our own writer, record by record, from the
// record layouts: each record starts as the layout's empty record and the test sets the
// fields it cares about.
//
//   kltest::LegacySet set(dir.path());
//   set.add(kl::legacy::patchType, 0, {{patch::id, I(101)}, {patch::name, T("Main")}});
//   set.write();

#include "Controllers/Database/legacy/box_store.h"
#include "Controllers/Database/legacy/legacy_records.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <map>

namespace kltest {

using kl::BoxKey;
using kl::BoxValue;

inline BoxValue I(qint64 v) {
    return BoxValue::integer(v);
}
inline BoxValue T(const char* s) {
    return BoxValue::text(QString::fromUtf8(s));
}
inline BoxValue B(bool b) {
    return BoxValue::boolean(b);
}
inline BoxValue N() {
    return BoxValue::null();
}
// The keys are the record keys in the target box, not the entity ids. In `buildFullSet`,
// R("fixtures", {0, 1}) therefore means the fixtures with ids 302 and 301, in that order. The box
// name is lowercased, so "timelineFrames" is stored as "timelineframes".
inline BoxValue R(const char* box, std::vector<quint32> keys) {
    std::vector<BoxKey> k;
    for (quint32 x : keys)
        k.emplace_back(x);
    return BoxValue::refList(QString::fromLatin1(box).toLower(), std::move(k));
}
// The pairs arrive by value, which is why their values can be moved out. Their order is kept, and
// a repeated name is not merged here.
inline BoxValue M(std::vector<std::pair<const char*, BoxValue>> pairs) {
    std::vector<std::pair<BoxValue, BoxValue>> out;
    for (auto& [k, v] : pairs)
        out.emplace_back(T(k), std::move(v));
    return BoxValue::map(std::move(out));
}
inline BoxValue Lst(std::vector<BoxValue> items) {
    return BoxValue::list(std::move(items));
}

struct LegacySet {
    explicit LegacySet(QString folder) : folder(std::move(folder)) {
        kl::legacy::registerRecordCodec();
    }
    QString folder;
    // Entries by record type, in the order they were added. The map is sorted, so `write` goes
    // through the types in ascending number whatever order the test added them in.
    std::map<int, std::vector<std::pair<BoxKey, BoxValue>>> boxes;

    // The indexes are the layout's field constants and must lie inside the empty record, since the
    // access is unchecked. The returned reference lets a test change the record before `write`; a
    // later `add` of the same type may reallocate the vector and leave it dangling. A key used
    // twice gives two entries, both passed on to the box in order.
    BoxValue& add(int type, quint32 key, std::vector<std::pair<int, BoxValue>> fields) {
        BoxValue rec = kl::legacy::emptyRecord(type);
        for (auto& [index, value] : fields)
            rec.items[std::size_t(index)] = std::move(value);
        auto& box = boxes[type];
        box.emplace_back(BoxKey(key), std::move(rec));
        return box.back().second;
    }
    // Writes every box that has records (one append per box).
    void write() {
        // The store lives only for this call and is closed at the end, so that another store or
        // process can open the folder afterwards. The collected entries stay in the set, so a
        // second call would put them again.
        kl::CacheBoxStore store(folder);
        for (auto& [type, entries] : boxes) {
            auto box =
                store.openBox(kl::legacy::boxNameOf(type), kl::CacheBoxStore::Mode::readWrite);
            box->putAll(entries);
        }
        store.closeAll();
    }
    // A digest of every file in the folder, to show that nothing changed them.
    static QByteArray digest(const QString& folder) {
        QCryptographicHash h(QCryptographicHash::Sha256);
        // Sorting by name fixes the order in which the files enter the hash; without it the same
        // folder could give different digests. Subfolders are not entered.
        for (const QString& name : QDir(folder).entryList(QDir::Files, QDir::Name)) {
            // Lock files come and go with the opening of boxes and say nothing about the records,
            // so they must not affect the result.
            if (name.endsWith(QLatin1String(".lock"))) continue;
            QFile f(QDir(folder).filePath(name));
            if (!f.open(QIODevice::ReadOnly)) continue;
            // The name is hashed along with the content, so a renamed file changes the digest too.
            h.addData(name.toUtf8());
            h.addData(f.readAll());
        }
        return h.result().toHex();
    }
};

// A data set with every entity kind, pending offline edits, a child fixture stored before its
// parent, a sequence with a fade, records created offline next to uploaded ones, and the
// references between them.
inline void buildFullSet(LegacySet& s) {
    namespace L = kl::legacy;
    // Two kinds of links appear below. R(...) holds record keys, while fields such as patchId or
    // effectId hold entity ids, so changing a key and changing an id break different references.
    s.add(L::brandType, 0, {{L::brand::name, T("Acme")}, {L::brand::id, I(7)}});
    s.add(L::patchType, 0,
          {{L::patch::id, I(101)},
           {L::patch::name, T("Main")},
           {L::patch::fixtures, R("fixtures", {0, 1})},
           {L::patch::updatedOn, T("2024-05-01T12:00:00.000Z")}});
    // Created offline: its id is still its own local id.
    s.add(L::patchType, 1,
          {{L::patch::id, I(5)}, {L::patch::name, T("Offline")}, {L::patch::localId, I(5)}});
    // Linked both ways: the profile names fixture 301 by id, and that fixture lists the profile by
    // its key 0.
    s.add(L::profileType, 0,
          {{L::profile::id, I(201)},
           {L::profile::name, T("8ch")},
           {L::profile::colorChannelMode, T("rgb")},
           {L::profile::channels,
            Lst({M({{"name", T("Dimmer")}, {"DMXAddress", I(1)}, {"channelNumber", I(1)}})})},
           {L::profile::fixtureId, I(301)}});
    // The child comes first in key order.
    s.add(L::fixtureType, 0,
          {{L::fixture::id, I(302)},
           {L::fixture::name, T("Child")},
           {L::fixture::brandName, T("Acme")},
           {L::fixture::patchId, I(101)},
           {L::fixture::activeProfileId, I(201)},
           {L::fixture::parentFixtureId, I(301)},
           {L::fixture::universe, I(1)},
           {L::fixture::startingDmxAddress, I(9)}});
    // "NewBrand" has no record in the brand box, unlike the "Acme" of the child fixture.
    s.add(L::fixtureType, 1,
          {{L::fixture::id, I(301)},
           {L::fixture::name, T("Parent")},
           {L::fixture::brandName, T("NewBrand")},
           {L::fixture::patchId, I(101)},
           {L::fixture::profiles, R("profiles", {0})},
           {L::fixture::verified, N()}});
    s.add(L::fixtureGroupType, 0,
          {{L::fixtureGroup::id, I(401)},
           {L::fixtureGroup::name, T("Front")},
           {L::fixtureGroup::fixtures, R("fixtures", {0, 1})},
           {L::fixtureGroup::patchId, I(101)}});
    s.add(L::effectType, 0,
          {{L::effect::id, I(601)},
           {L::effect::name, T("Chase")},
           {L::effect::type, T("sequence")},
           {L::effect::sequenceList, R("effects", {1})}});
    // Effect 602 is the step at key 1 in the sequence of 601 and also fades to 601, so the two
    // refer to each other and neither order of insertion satisfies both links.
    s.add(L::effectType, 1,
          {{L::effect::id, I(602)},
           {L::effect::name, T("Red")},
           {L::effect::type, T("color")},
           {L::effect::channelUpdates, Lst({M({{"channel", I(1)}, {"value", I(255)}})})},
           {L::effect::duration, I(500)},
           {L::effect::sequenceIndex, I(0)},
           {L::effect::fadeToId, I(601)}});
    s.add(L::effectType, 2,
          {{L::effect::id, I(9)},
           {L::effect::name, T("Offline")},
           {L::effect::type, T("color")},
           {L::effect::localId, I(9)}});
    s.add(L::timelineFrameType, 0,
          {{L::timelineFrame::id, I(701)},
           {L::timelineFrame::name, T("F1")},
           {L::timelineFrame::effectId, I(602)},
           {L::timelineFrame::duration, I(1000)}});
    // An offline frame that uses the offline effect 9, so both ends of the link carry local ids.
    s.add(L::timelineFrameType, 1,
          {{L::timelineFrame::id, I(8)},
           {L::timelineFrame::name, T("F2")},
           {L::timelineFrame::effectId, I(9)},
           {L::timelineFrame::layoutIndex, I(1)},
           {L::timelineFrame::localId, I(8)}});
    s.add(L::timelineRowType, 0,
          {{L::timelineRow::id, I(801)},
           {L::timelineRow::name, T("Row")},
           {L::timelineRow::fixtureId, I(302)},
           {L::timelineRow::frames, R("timelineFrames", {0, 1})}});
    s.add(L::showType, 0,
          {{L::show::id, I(901)},
           {L::show::name, T("Opening")},
           {L::show::patchId, I(101)},
           {L::show::timelineRows, R("timelineRows", {0})},
           {L::show::playbackRate, BoxValue::real(1.5)}});
    // Show 3 sits on patch 5; both were made offline.
    s.add(L::showType, 1,
          {{L::show::id, I(3)},
           {L::show::name, T("Offline show")},
           {L::show::patchId, I(5)},
           {L::show::localId, I(3)},
           {L::show::playbackRate, BoxValue::real(1)}});
    s.add(L::effectPresetType, 0,
          {{L::effectPreset::id, I(1001)},
           {L::effectPreset::name, T("Warm")},
           {L::effectPreset::effectId, I(602)}});
    s.add(L::effectsPanelType, 0,
          {{L::effectsPanel::id, I(1101)},
           {L::effectsPanel::name, T("Queue")},
           {L::effectsPanel::patchId, I(101)},
           {L::effectsPanel::panelItems, R("effectsPanelItems", {0})},
           {L::effectsPanel::shows, R("shows", {0, 1})},
           {L::effectsPanel::tempo, I(120)}});
    s.add(L::effectsPanelItemType, 0,
          {{L::effectsPanelItem::id, I(1201)},
           {L::effectsPanelItem::name, T("Go")},
           {L::effectsPanelItem::effectId, I(601)},
           {L::effectsPanelItem::fixtureGroupId, I(401)},
           {L::effectsPanelItem::style, M({{"inhibit", B(true)}, {"color", T("#ff0000")}})}});
    // Here a panel with an id of its own from the server points at the offline patch 5.
    s.add(L::queuePlaybackPanelType, 0,
          {{L::queuePlaybackPanel::id, I(1301)},
           {L::queuePlaybackPanel::name, T("Playback")},
           {L::queuePlaybackPanel::patchId, I(5)},
           {L::queuePlaybackPanel::panelItems, R("queuePlaybackPanelItems", {0})}});
    s.add(L::queuePlaybackPanelItemType, 0,
          {{L::queuePlaybackPanelItem::id, I(1401)},
           {L::queuePlaybackPanelItem::name, T("All red")},
           {L::queuePlaybackPanelItem::effects,
            Lst({M({{"fixture_id", I(301)}, {"effects", Lst({})}})})},
           {L::queuePlaybackPanelItem::fixtureGroupId, I(0)},
           {L::queuePlaybackPanelItem::orderIndex, I(2)}});
    // The text in updatedOn cannot be parsed as a time, in contrast to the ISO time of patch 101.
    s.add(L::playbackFileType, 0,
          {{L::playbackFile::id, I(1501)},
           {L::playbackFile::name, T("Take 1")},
           {L::playbackFile::filename, T("take1.rec")},
           {L::playbackFile::updatedOn, T("not a date")}});
    s.add(L::channelNameType, 0, {{L::channelName::name, T("Dimmer")}});
    s.add(L::channelNameType, 1, {{L::channelName::name, T("Red")}});
    // The pending offline edits.
    s.add(L::mutationType, 0,
          {{L::mutation::operationName, T("show")}, {L::mutation::data, M({{"id", I(3)}})}});
    s.add(L::mutationType, 1,
          {{L::mutation::operationName, T("timeline-frame")},
           {L::mutation::data, M({{"id", I(701)}})}});
    s.add(L::mutationType, 2,
          {{L::mutation::operationName, T("patch")}, {L::mutation::data, M({{"id", I(5)}})}});
    // A pending delete for a fixture that still has its record and is still referenced by the
    // child, the group and the profile.
    s.add(L::mutationType, 3,
          {{L::mutation::operationName, T("fixture")},
           {L::mutation::data, M({{"id", I(301)}, {"delete", B(true)}})}});
    s.add(L::mutationType, 4,
          {{L::mutation::operationName, T("brand")}, {L::mutation::data, M({{"id", I(7)}})}});
    // Id 0 matches neither show of this set, whose ids are 901 and 3.
    s.add(L::mutationType, 5,
          {{L::mutation::operationName, T("show")}, {L::mutation::data, M({{"id", I(0)}})}});
}

} // namespace kltest
