/*
 * Checks effects and effect presets: reading and writing their database JSON, copying, id
 * handling, rescaling, colour conversion, comparison and the building of timeline frames. Effects
 * form trees through their sequence list and their two fade ends, linked by shared pointers, so
 * many tests compare pointers to tell a shared child from a fresh copy. Changes made in place
 * reach everyone holding the same child, which makes the order of steps matter within a test. Log
 * output and the clock are replaced by scoped objects that must be created before the code they
 * observe.
 */
#include "Controllers/Helpers/clock.h"
#include "Controllers/Helpers/logs.h"
#include "Models/Data/effect.h"
#include "Models/Data/effect_preset.h"
#include "Models/Data/timeline_item.h"

#include <gtest/gtest.h>

using namespace kl;

namespace {

Json doc(const char* text) {
    return Json::parse(text);
}

// Collects log records while it is in scope. The installed sink captures this, so the object must
// stay where it was built and must not be copied or moved.
struct LogCapture {
    std::vector<LogRecord> records;
    Logs::Sink old;
    LogLevel oldLevel;
    // The old verbosity is read before anything changes, and setSink hands back the previous sink,
    // so the destructor can restore both.
    LogCapture() : oldLevel(Logs::minVerbosity()) {
        old = Logs::setSink([this](const LogRecord& r) { records.push_back(r); });
        // Lowered to the most detailed level so that a message is not filtered out before it
        // reaches the sink.
        Logs::setMinVerbosity(LogLevel::verbose);
    }
    // Without the restore, the sink would keep writing through a pointer to a destroyed object in
    // later tests.
    ~LogCapture() {
        Logs::setMinVerbosity(oldLevel);
        Logs::setSink(old);
    }
    // Matches the whole message text exactly, so rewording a log line breaks the tests that look
    // for it.
    bool has(const QString& message) const {
        for (const auto& r : records)
            if (r.message == message) return true;
        return false;
    }
};

// Makes a simple look with one dimmer update. The index becomes its sequenceIndex, which
// setLocalIds uses to pair children.
EffectPtr child(int id, const QString& name, int duration, int index) {
    return Effect::make(id, name, QStringLiteral("sliders"),
                        ChannelUpdates{{QStringLiteral("dimmer"), 255}}, duration, index);
}

} // namespace

TEST(EffectMapTest, EmptyMapGivesDefaults) {
    const auto e = Effect::fromMap(Json::object());
    EXPECT_EQ(e->id, 0);
    EXPECT_EQ(e->name, "Effect");
    EXPECT_EQ(e->type, "sliders");
    EXPECT_EQ(e->duration, 1000);
    EXPECT_TRUE(e->channelUpdates.empty());
    // The list is an optional: a map without the key still gives a present, empty list, unlike an
    // effect built by make without one.
    ASSERT_TRUE(e->sequenceList.has_value());
    EXPECT_TRUE(e->sequenceList->empty());
    EXPECT_FALSE(e->fadeFrom);
    EXPECT_FALSE(e->fadeTo);
    EXPECT_FALSE(e->localId);
}

TEST(EffectMapTest, ReadRulesAndTypeErrors) {
    const auto color = Effect::fromMap(doc(
        R"({"effect_type": "generic", "channel_updates": [{"channelName": "color", "value": 120}]})"));
    // The update on the color channel overrides the stored type "generic". The type "graph" below
    // has no such update and is kept as written.
    EXPECT_EQ(color->type, "color");
    const auto kept = Effect::fromMap(doc(R"({"effect_type": "graph"})"));
    EXPECT_EQ(kept->type, "graph");

    // An explicit null for sequence_index or fade_to reads like a missing key and is no type
    // error. The nested effects go through the same reading, ids included.
    const auto nested = Effect::fromMap(doc(R"({
        "id": 9, "name": "Seq", "effect_type": "sequence", "duration": 2000, "sequence_index": null,
        "sequence_list": [{"id": 10, "sequence_index": 0}, {"id": 11, "sequence_index": 1}],
        "fade_from": {"id": 12}, "fade_to": null})"));
    ASSERT_EQ(nested->sequenceList->size(), 2u);
    EXPECT_EQ((*nested->sequenceList)[1]->id, 11);
    EXPECT_EQ((*nested->sequenceList)[1]->sequenceIndex, 1);
    EXPECT_EQ(nested->fadeFrom->id, 12);
    EXPECT_FALSE(nested->fadeTo);

    // Nothing is converted to fit: "7" is not a number and 1.5 is not an integer. A channel update
    // must have both its name and its value here, although ChannelValueUpdateData::fromMap accepts
    // an empty object.
    for (const char* bad : {R"({"id": "7"})", R"({"duration": 1.5})", R"({"name": 3})",
                            R"({"channel_updates": {"a": 1}})", R"({"sequence_index": "0"})",
                            R"({"channel_updates": [{"channelName": "red"}]})",
                            R"({"channel_updates": [{"value": 3}]})", R"({"fade_from": 5})"})
        EXPECT_THROW(Effect::fromMap(doc(bad)), MapTypeError) << bad;
}

TEST(ChannelUpdatesDocumentTest, AnimationRoundTripLosesEditorStateOnly) {
    // loopTime, the limits and mirrorCurve differ from the reader's defaults, so a field that was
    // lost and refilled with its default would show up below.
    AnimationChannelFunction a;
    a.channelName = "pan";
    a.curve = std::nullopt;
    a.isExpanded = true;
    a.loopTime = 800;
    a.minValue = 10;
    a.maxValue = 200;
    a.startValue = 42;
    a.mirrorCurve = false;
    const ChannelUpdates updates{{"pan", 42, 17, a}, {"dimmer", 255}};
    // The channel address 17, isExpanded and startValue do not appear in the written text. The
    // comparison is on the dumped string, so the key order is fixed as well.
    const Json list = toDatabaseList(updates);
    EXPECT_EQ(list.dump(),
              R"([{"channelName":"pan","value":42,"animation":{"curve":null,"loopTime":800,)"
              R"("minValue":10,"maxValue":200,"mirrorCurve":false}},)"
              R"({"channelName":"dimmer","value":255}])");

    const auto read = buildChannelUpdateListFromDatabase(list);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_FALSE(read[0].channelAddress);
    ASSERT_TRUE(read[0].animation);
    EXPECT_FALSE(read[0].animation->curve); // null curve stays unset here
    EXPECT_FALSE(read[0].animation->isExpanded);
    // startValue was 42 before writing, but this reader does not rebuild it from the update's
    // value and leaves 0.
    EXPECT_EQ(read[0].animation->startValue, 0);
    EXPECT_EQ(read[0].animation->loopTime, 800);
    EXPECT_FALSE(read[0].animation->mirrorCurve);

    // The box-store reader gives Linear for a null curve and the update's value as start value.
    const auto boxed = ChannelValueUpdateData::fromMap(list[0]);
    ASSERT_TRUE(boxed.animation);
    EXPECT_EQ(boxed.animation->curve->name, "Linear");
    EXPECT_EQ(boxed.animation->startValue, 42);
    // The animation gives neither minValue nor maxValue and the read fails, whereas
    // AnimationChannelFunction::fromMap in the next test fills in numbers that are absent.
    EXPECT_THROW(ChannelValueUpdateData::fromMap(doc(R"({"channelName": "p", "value": 1,
        "animation": {"curve": "Sin", "loopTime": 100}})")),
                 MapTypeError);
    const auto defaults = ChannelValueUpdateData::fromMap(Json::object());
    EXPECT_EQ(defaults.channelName, "");
    EXPECT_EQ(defaults.value, 0);
}

TEST(ChannelUpdatesDocumentTest, AnimationMapDefaultsAndUnknownCurve) {
    // An unknown curve name falls back to Linear instead of failing. The channel name comes from
    // the second argument, as the map holds none.
    const auto a = AnimationChannelFunction::fromMap(doc(R"({"curve": "Wobble"})"), "tilt");
    EXPECT_EQ(a.channelName, "tilt");
    EXPECT_EQ(a.curve->name, "Linear");
    EXPECT_EQ(a.loopTime, 1000);
    EXPECT_EQ(a.maxValue, 255);
    EXPECT_TRUE(a.mirrorCurve);
    // Reading back under the name "other" must not make the result count as different from a,
    // whose channel is "tilt".
    const auto back = AnimationChannelFunction::fromMap(a.toDatabaseMap(), "other");
    EXPECT_TRUE(back.sameFields(a));
}

TEST(ChannelUpdatesDocumentTest, StoredTextReaderNeverFails) {
    // Blank, malformed, non-array and wrongly typed texts all end as an empty list. A single bad
    // element is enough to give up the list.
    for (const char* text : {"", "  ", "nope", "{}", R"([{"channelName": 1, "value": 2}])", "null"})
        EXPECT_TRUE(readChannelUpdatesText(QString::fromUtf8(text)).empty()) << text;
    EXPECT_TRUE(readChannelUpdatesText(std::nullopt).empty());
    // at() throws on an empty list, so a reader that wrongly gave up fails the test instead of
    // reading out of bounds.
    EXPECT_EQ(readChannelUpdatesText(R"([{"channelName":"red","value":9}])").at(0).value, 9);
}

// The quick reader of plain looks answers what the document parser answers, for plain lists and
// for every near miss it must leave to that parser.
TEST(ChannelUpdatesDocumentTest, QuickReaderAgreesWithTheDocumentParser) {
    // The reference answer. A parse or type error becomes an empty list because
    // readChannelUpdatesText answers bad text that way, so refused texts can be compared too.
    const auto viaDocument = [](const char* text) {
        try {
            return buildChannelUpdateListFromDatabase(Json::parse(text));
        } catch (const std::exception&) {
            return ChannelUpdates{};
        }
    };
    // The near misses differ from plain input in one point: 1e2 is a real to the JSON parser
    // though its value is whole, 007 and the trailing comma are not JSON, 12345678901 exceeds a
    // 32-bit int, and a repeated key must resolve as the parser resolves it.
    for (const char* text : {
             R"([])",
             R"( [ { "channelName" : "red" , "value" : 9 } , {"value":-3,"channelName":"tilt"} ] )",
             "[{\"channelName\":\"dimmer\",\n\"value\":255}]",
             R"([{"channelName":"gr\u00fcn","value":1}])",
             R"([{"channelName":"pan","value":1,"animation":{"loopTime":500,"minValue":0,)"
             R"("maxValue":255}}])",
             R"([{"channelName":"red","value":1.5}])",
             R"([{"channelName":"red","value":1e2}])",
             R"([{"channelName":"red","value":007}])",
             R"([{"channelName":"red","value":12345678901}])",
             R"([{"channelName":"red","value":1,"value":2}])",
             R"([{"channelName":"red"}])",
             R"([{"channelName":"red","value":1}] trailing)",
             R"([{"channelName":"red","value":1},])",
         }) {
        const ChannelUpdates quick = readChannelUpdatesText(QString::fromUtf8(text));
        const ChannelUpdates full = viaDocument(text);
        // Must stop the test on a mismatch, as the loop below indexes both lists by the size of
        // the first.
        ASSERT_EQ(quick.size(), full.size()) << text;
        for (std::size_t i = 0; i < quick.size(); ++i)
            EXPECT_TRUE(quick[i].sameFields(full[i])) << text;
    }
    // Agreement alone would also hold if both readers returned nothing, so one result is pinned to
    // its actual value.
    EXPECT_EQ(readChannelUpdatesText(R"([{"value":-3,"channelName":"tilt"}])").at(0).value, -3);
}

TEST(EffectMapTest, InsertAndUpsertObjects) {
    auto from = Effect::make(5, "A", "sliders", ChannelUpdates{{"red", 1}}, 100);
    auto seq = Effect::make(0, "S", "sequence", ChannelUpdates{}, 300, 2,
                            std::vector<EffectPtr>{child(21, "c", 300, 0)}, from, nullptr);
    // The insert form carries no id at any level, even though the child has 21 and the fade start
    // 5. Children sit inside a "data" wrapper, and the null fade end leaves no key.
    const Json insert = seq->toJSONMap();
    std::vector<std::string> keys;
    for (auto it = insert.begin(); it != insert.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"name", "effect_type", "duration", "channel_updates",
                                              "sequence_list", "sequence_index", "fade_from"}));
    EXPECT_FALSE(insert.contains("id"));
    EXPECT_FALSE(insert["sequence_list"]["data"][0].contains("id"));

    // The upsert form keeps nonzero ids, so the child's 21 is written. An id of 0 means not stored
    // yet and is left out.
    const Json upsert = seq->toDatabaseMap();
    EXPECT_FALSE(upsert.contains("id")); // id 0
    EXPECT_EQ(upsert["sequence_list"]["data"][0]["id"], 21);
    // Nested rows travel with a conflict rule naming the primary key constraint, since a row with
    // that id may already exist.
    EXPECT_EQ(upsert["fade_from"]["on_conflict"]["constraint"], "effects_pkey");
    EXPECT_EQ(upsert["fade_from"]["data"]["id"], 5);
    const Json fromUpsert = from->toDatabaseMap();
    auto it = fromUpsert.begin();
    // Skips name, effect_type and duration, so the fourth key is checked; a changed key order
    // fails here.
    std::advance(it, 3);
    EXPECT_EQ(it.key(), "id"); // after duration
    // No sequence list, an empty one, or no ends: the keys are left out.
    EXPECT_FALSE(from->toJSONMap().contains("sequence_list"));
}

TEST(EffectCopyTest, CloneSharesChildrenCleanCopyDoesNot) {
    auto c1 = child(21, "c1", 500, 0);
    auto fadeEnd = Effect::make(30, "end", "color", ChannelUpdates{{"color", 10}}, 100);
    auto e = Effect::make(20, "S", "sequence", ChannelUpdates{{"dimmer", 5}}, 1000, std::nullopt,
                          std::vector<EffectPtr>{c1}, nullptr, fadeEnd, 20);

    // Fields not named in the update keep the source's values. The clone keeps the id but loses
    // the localId, and it points at the same children, so editing a child through one effect shows
    // in the other.
    auto clone = e->cloneWithUpdate({.name = "Renamed", .duration = 2000});
    EXPECT_EQ(clone->name, "Renamed");
    EXPECT_EQ(clone->id, 20);
    EXPECT_FALSE(clone->localId);
    EXPECT_EQ((*clone->sequenceList)[0], c1); // shared child

    // Goes through the whole tree: children and fade end are new objects with id 0. This must run
    // while the source still has its ids, or the zeros would prove nothing.
    auto clean = e->cleanCopy();
    EXPECT_EQ(clean->id, 0);
    EXPECT_FALSE(clean->localId);
    EXPECT_NE((*clean->sequenceList)[0], c1);
    EXPECT_EQ((*clean->sequenceList)[0]->id, 0);
    EXPECT_NE(clean->fadeTo, fadeEnd);
    EXPECT_EQ(clean->fadeTo->id, 0);
    clean->channelUpdates[0].value = 99;
    EXPECT_EQ(e->channelUpdates[0].value, 5); // the copy's updates are its own

    // This effect is made without a list, yet its clean copy has one that is present and empty.
    auto noChildren = Effect::make(1, "x", "sliders", ChannelUpdates{}, 10)->cleanCopy();
    ASSERT_TRUE(noChildren->sequenceList);
    EXPECT_TRUE(noChildren->sequenceList->empty());

    // Works in place and follows the shared pointers, so c1 and fadeEnd lose their ids too. The
    // localId becomes 0 here, while cleanCopy leaves it unset. It comes last because the checks
    // above need the ids.
    e->clearIds();
    EXPECT_EQ(e->id, 0);
    EXPECT_EQ(e->localId, 0);
    EXPECT_EQ(c1->id, 0);
    EXPECT_EQ(fadeEnd->id, 0);
}

TEST(EffectCopyTest, SetLocalIdsMatchesChildrenBySequenceIndex) {
    // Must exist before setLocalIds runs, or the message would go to the previous sink.
    LogCapture logs;
    auto mine = Effect::make(0, "S", "sequence", ChannelUpdates{}, 1000, std::nullopt,
                             std::vector<EffectPtr>{child(0, "a", 500, 0), child(0, "b", 500, 5)},
                             child(0, "from", 1, 0));
    auto stored = Effect::make(0, "S", "sequence", ChannelUpdates{}, 1000, std::nullopt,
                               std::vector<EffectPtr>{child(0, "a", 500, 0)}, nullptr);
    stored->localId = 40;
    (*stored->sequenceList)[0]->localId = 41;
    // Pairs children by sequenceIndex, not by position or name. Index 0 finds its partner and
    // takes 41; index 5 has none in stored, so it stays unset and the miss is logged.
    mine->setLocalIds(*stored);
    EXPECT_EQ(mine->localId, 40);
    EXPECT_EQ((*mine->sequenceList)[0]->localId, 41);
    EXPECT_FALSE((*mine->sequenceList)[1]->localId);
    EXPECT_FALSE(mine->fadeFrom->localId); // stored has no fade start
    EXPECT_TRUE(
        logs.has("Couldn't find a matching sequence effect when setting local IDs in effect"));
}

TEST(EffectDurationTest, SetDurationRescalesChildrenAndGuardsZero) {
    auto e = Effect::make(0, "S", "sequence", ChannelUpdates{}, 1000, std::nullopt,
                          std::vector<EffectPtr>{child(0, "a", 250, 0), child(0, "b", 750, 1)});
    // The factor is the new total over the effect's current duration, 3000 / 1000 = 3, which turns
    // 250 into 750 and 750 into 2250.
    e->setDuration(3000);
    EXPECT_EQ((*e->sequenceList)[0]->duration, 750);
    EXPECT_EQ((*e->sequenceList)[1]->duration, 2250);
    EXPECT_EQ(e->duration, 1000); // the caller sets the frame's duration

    // Zero total: the children's sum is the base.
    e->duration = 0;
    // The children now add up to 750 + 2250 = 3000, so a new total of 1500 halves them and 750
    // becomes 375.
    e->setDuration(1500);
    EXPECT_EQ((*e->sequenceList)[0]->duration, 375);
    // Zero everywhere: the new total is split evenly.
    for (auto& c : *e->sequenceList)
        c->duration = 0;
    // 1001 / 2 is 500.5 and both children get 500, so their sum can fall short of the requested
    // total by a rounding remainder.
    e->setDuration(1001);
    EXPECT_EQ((*e->sequenceList)[0]->duration, 500);
    EXPECT_EQ((*e->sequenceList)[1]->duration, 500);

    auto plain = Effect::make(0, "P", "sliders", ChannelUpdates{}, 0);
    plain->setDuration(100); // no sequence list: nothing to rescale, no failure
    EXPECT_EQ(plain->duration, 0);
}

TEST(EffectColorTest, ConvertColorEffectToSlider) {
    auto onlyHue =
        Effect::make(0, "C", "color", ChannelUpdates{{"color", 120}, {"dimmer", 200}}, 100);
    // The dimmer update stays and comes first; the single color update is replaced by red, green
    // and blue after it, which makes four.
    onlyHue->convertColorEffectToSlider();
    // saturation 1.0, lightness 1.0: white
    ASSERT_EQ(onlyHue->channelUpdates.size(), 4u);
    EXPECT_EQ(onlyHue->channelUpdates[0].channelName, "dimmer");
    EXPECT_EQ(onlyHue->channelUpdates[1].channelName, "red");
    EXPECT_EQ(onlyHue->channelUpdates[1].value, 255);
    EXPECT_EQ(onlyHue->channelUpdates[2].value, 255);
    // The conversion changes the channel list and not the type, so the type cannot tell whether an
    // effect has been converted.
    EXPECT_EQ(onlyHue->type, "color");

    // Brightness and saturation are percentages: hue 0 at full saturation and half lightness is
    // pure red, 255, 0, 0. All three source updates are used up, which leaves three entries.
    auto red =
        Effect::make(0, "C", "color",
                     ChannelUpdates{{"brightness", 50}, {"color", 0}, {"saturation", 100}}, 100);
    red->convertColorEffectToSlider();
    ASSERT_EQ(red->channelUpdates.size(), 3u);
    EXPECT_EQ(red->channelUpdates[0].value, 255);
    EXPECT_EQ(red->channelUpdates[1].value, 0);

    auto end = Effect::make(0, "E", "color", ChannelUpdates{{"color", 240}, {"brightness", 50}}, 1);
    auto fade = Effect::make(0, "F", "fade", ChannelUpdates{{"color", 0}}, 500, std::nullopt,
                             std::nullopt, nullptr, end);
    // Converting a fade also converts the effect it ends in, in place and through the shared
    // pointer, so end itself changes. Hue 240 at 50 percent brightness gives blue 255, while the
    // missing saturation counts as full.
    fade->convertColorEffectToSlider();
    EXPECT_EQ(fade->channelUpdates.size(), 4u);
    EXPECT_EQ(end->channelUpdates.back().channelName, "blue");
    EXPECT_EQ(end->channelUpdates.back().value, 255);

    auto fadeNoColor =
        Effect::make(0, "F", "fade", ChannelUpdates{{"all", 0}}, 500, std::nullopt, std::nullopt,
                     nullptr, Effect::make(0, "E", "color", ChannelUpdates{{"color", 1}}, 1));
    // The fade has no color update of its own, so nothing is converted, not even its end, which
    // does have one.
    fadeNoColor->convertColorEffectToSlider();
    EXPECT_EQ(fadeNoColor->channelUpdates.size(), 1u);
    EXPECT_EQ(fadeNoColor->fadeTo->channelUpdates.size(), 1u); // untouched
}

TEST(EffectEqualityTest, HashEqualityVersusFieldComparison) {
    auto a = Effect::make(1, "A", "sliders", ChannelUpdates{{"red", 1}}, 100);
    auto b = Effect::make(1, "A", "sliders", ChannelUpdates{{"red", 1}}, 100);
    // sameFields leaves localId out as well, so both comparisons below still hold.
    b->localId = 77; // not part of the hash
    EXPECT_TRUE(*a == *b);
    EXPECT_TRUE(a->sameFields(*b));
    // The comparison above ran before this change. A hash remembered from then would be stale, so
    // it has to follow edits to the public fields.
    b->channelUpdates[0].value = 2;
    EXPECT_FALSE(*a == *b);
    EXPECT_FALSE(a->sameFields(*b));
    EXPECT_TRUE(a->toString().startsWith("id: 1, name: A, type: sliders, channelUpdates: ["));
    EXPECT_EQ(ChannelValueUpdateData("red", 3).toString(),
              "ChannelValueUpdateData: {\n  channelName: red,\n  value: 3,\n"
              "  channelAddress: null,\n  animation: null\n}");
}

TEST(EffectFrameTest, CreateFrameFromEffectSharesTheEffect) {
    auto e = Effect::make(8, "Look", "sliders", ChannelUpdates{}, 1500, 3);
    // The frame points at the same effect, so later edits to either side are shared. The effect's
    // sequenceIndex becomes the frame's layoutIndex, 3 here.
    auto f = e->createFrameFromEffect();
    EXPECT_EQ(f->effect, e);
    EXPECT_EQ(f->id, 8);
    EXPECT_EQ(f->layoutIndex, 3);
    EXPECT_EQ(f->duration, 1500);
    EXPECT_EQ(f->builtFromEffectId, 8);
    EXPECT_FALSE(f->isPlaceholder);
}

TEST(EffectPresetTest, FromMapDefaultsAndTypeErrors) {
    // Virtual time stands still between the two reads, so the default updatedOn can be compared
    // for equality with the current time.
    ScopedVirtualClock vc;
    const auto p = EffectPreset::fromMap(Json::object());
    EXPECT_EQ(p->id, 0);
    EXPECT_EQ(p->name, "");
    EXPECT_EQ(p->category, "");
    // A preset always gets an effect: without one in the map, a placeholder of 1000 ms stands in
    // and the pointer is not null.
    EXPECT_EQ(p->effect->type, "placeholder");
    EXPECT_EQ(p->effect->duration, 1000);
    EXPECT_EQ(p->creatorId, "");
    EXPECT_EQ(p->duration, 1000);
    EXPECT_EQ(p->updatedOn, DateTime::nowUtc());
    const auto q = EffectPreset::fromMap(doc(
        R"({"id": 3, "name": "Warm", "category": "Looks", "created_by_id": "public", "duration": 0,
            "effect": {"id": 4}, "updated_on": "2024-05-01T12:30:00.000250Z"})"));
    // The creator id "public" is what marks this preset as shared.
    EXPECT_TRUE(q->isShared());
    EXPECT_EQ(q->updatedOn.toIso8601String(), "2024-05-01T12:30:00.000250Z");
    EXPECT_THROW(EffectPreset::fromMap(doc(R"({"duration": "1000"})")), MapTypeError);
    EXPECT_THROW(EffectPreset::fromMap(doc(R"({"updated_on": 5})")), MapTypeError);
}

TEST(EffectPresetTest, FrameFromPresetGetsItsOwnEffect) {
    auto seq = Effect::make(
        50, "S", "sequence", ChannelUpdates{}, 0, std::nullopt,
        std::vector<EffectPtr>{child(51, "a", 0, 0), child(52, "b", 0, 1), child(53, "c", 0, 2)});
    EffectPreset preset(7, "Chase", "", seq, "", 0);
    // Preset, effect and children all have length 0, so the three steps count 1000 ms each from
    // the second argument, 3000 in total. The effect's own duration is set to match the frame.
    const auto frame = buildTimelineFrameFromPreset(preset, 1000);
    EXPECT_EQ(frame->duration, 3000);
    EXPECT_EQ(frame->effect->duration, 3000);
    EXPECT_EQ(frame->sourcePresetId, 7);
    EXPECT_EQ(frame->id, 0);
    // The preset's own effect is neither shared nor changed, and the frame's copy has no ids.
    EXPECT_NE(frame->effect, seq);
    EXPECT_EQ(seq->duration, 0);
    EXPECT_EQ(frame->effect->id, 0);
    frame->effect->name = "edited";
    EXPECT_EQ(seq->name, "S");

    // An id of 0 means the preset is not stored, so the frame records no source. With a preset
    // duration of 0, the effect's own 750 is used ahead of the default of 1000.
    EffectPreset unsaved(0, "New", "", Effect::make(0, "x", "sliders", ChannelUpdates{}, 750), "",
                         0);
    const auto f2 = buildTimelineFrameFromPreset(unsaved, 1000);
    EXPECT_FALSE(f2->sourcePresetId);
    EXPECT_EQ(f2->duration, 750);
    // Zero everywhere, and a zero default: a user-visible length, never a 0 ms frame.
    EffectPreset empty(0, "E", "", Effect::make(0, "x", "sliders", ChannelUpdates{}, 0), "", 0);
    EXPECT_EQ(buildTimelineFrameFromPreset(empty, 0)->duration, 1000);
}

TEST(EffectPresetTest, EqualityIgnoresUpdatedOnAndCleanCopyClearsIds) {
    // The two effects are separate objects with equal content, so the comparison has to look
    // through the pointer.
    EffectPreset a(3, "A", "c", child(9, "e", 100, 0), "u", 500);
    EffectPreset b(3, "A", "c", child(9, "e", 100, 0), "u", 500);
    b.updatedOn = DateTime::utc(2001);
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(a.sameFields(b));
    const auto clean = a.cleanCopy();
    EXPECT_EQ(clean->id, 0);
    EXPECT_EQ(clean->effect->id, 0);
    // The copy keeps its source's time stamp instead of taking the current time.
    EXPECT_EQ(clean->updatedOn, a.updatedOn);
    EXPECT_FALSE(clean->localId);
}
