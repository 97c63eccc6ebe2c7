/*
 * Checks two display configurations stored as JSON, the look of an effects panel and the settings
 * of a queue panel. Both are lenient with optional fields: a known key with an unusable value
 * falls back or is left out, while unknown keys are kept in extraKeys and written ahead of the
 * known ones. The effects panel also requires its colour and icon as texts; fromMap throws without
 * them, and fromStoredText turns such failures into the default look. The remaining tests cover
 * which fields the copying and merging methods replace.
 */
#include "Models/Data/effects_panel_ui_data.h"
#include "Models/Data/queue_panel_ui_config.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using namespace kl;

namespace {
Json doc(const char* text) {
    return Json::parse(text);
}
} // namespace

TEST(EffectsPanelUIDataTest, MinimalDocumentReadsDefaultsAndWritesEveryKnownKey) {
    const auto ui = EffectsPanelUIData::fromMap(doc(R"({"color": "purple", "icon": "star"})"));
    EXPECT_EQ(ui.color, QColor(147, 51, 234));
    EXPECT_EQ(ui.icon, "star");
    EXPECT_EQ(ui.size, "large");
    EXPECT_EQ(ui.playMode, "once");
    EXPECT_TRUE(ui.stepJump);
    EXPECT_FALSE(ui.grid);
    EXPECT_FALSE(ui.universe);
    EXPECT_TRUE(ui.extraKeys.empty());
    // Plain fields are written even at their defaults, but grid, universe and step_ms have no
    // value here and leave no key behind.
    EXPECT_EQ(ui.toDatabaseMap().dump(),
              R"({"color":"purple","icon":"star","inhibit":false,"size":"large","loop":false,)"
              R"("play_mode":"once","end_hold":false,"step_jump":true})");
}

TEST(EffectsPanelUIDataTest, FieldRulesTable) {
    // The extra members are spliced into a minimal valid document, so a case varies just the keys
    // it names and the check sees the finished result.
    struct Case {
        const char* extra; // JSON members added to {"color": "red", "icon": "fire"}
        std::function<void(const EffectsPanelUIData&)> check;
    } cases[] = {
        {R"("loop": true)", [](auto& u) { EXPECT_EQ(u.playMode, "loop"); }},
        {R"("loop": true, "play_mode": "bounce")",
         [](auto& u) {
             // An explicit play_mode wins over the loop flag, and the flag is still kept beside
             // it. In the case before, the flag alone selects the mode "loop".
             EXPECT_EQ(u.playMode, "bounce");
             EXPECT_TRUE(u.loop);
         }},
        {R"("play_mode": "sideways")", [](auto& u) { EXPECT_EQ(u.playMode, "once"); }},
        {R"("step_ms": 250.6)", [](auto& u) { EXPECT_EQ(u.stepMs, 251); }},
        {R"("step_ms": 0)", [](auto& u) { EXPECT_FALSE(u.stepMs); }},
        {R"("step_ms": -5)", [](auto& u) { EXPECT_FALSE(u.stepMs); }},
        {R"("step_ms": "100")", [](auto& u) { EXPECT_FALSE(u.stepMs); }},
        {R"("step_ms": 0.4)", [](auto& u) { EXPECT_EQ(u.stepMs, 0); }},
        {R"("universe": 0)", [](auto& u) { EXPECT_EQ(u.universe, 0); }},
        {R"("universe": -1)", [](auto& u) { EXPECT_FALSE(u.universe); }},
        {R"("universe": 2.5)", [](auto& u) { EXPECT_EQ(u.universe, 3); }},
        {R"("inhibit": "true")", [](auto& u) { EXPECT_FALSE(u.inhibit); }},
        {R"("inhibit": true)", [](auto& u) { EXPECT_TRUE(u.inhibit); }},
        {R"("step_jump": 0)", [](auto& u) { EXPECT_TRUE(u.stepJump); }},
        {R"("step_jump": false)", [](auto& u) { EXPECT_FALSE(u.stepJump); }},
        {R"("size": "huge")", [](auto& u) { EXPECT_EQ(u.size, "large"); }},
        {R"("size": "small")", [](auto& u) { EXPECT_EQ(u.size, "small"); }},
        {R"("grid": {"x": 0, "y": 0, "w": 33, "h": 1})", [](auto& u) { EXPECT_FALSE(u.grid); }},
        {R"("grid": {"x": 1024, "y": 1024, "w": 32, "h": 32})",
         [](auto& u) {
             // Position 1024 and size 32 are still accepted, while a width of 33 in the case
             // before drops the whole grid instead of being cut to fit.
             EXPECT_EQ(u.grid, (GridPlacement{1024, 1024, 32, 32}));
         }},
        {R"("grid": {"x": 1.4, "y": 0, "w": 1, "h": 1})", [](auto& u) { EXPECT_EQ(u.grid->x, 1); }},
        {R"("grid": {"x": -0.4, "y": 0, "w": 1, "h": 1})",
         [](auto& u) { EXPECT_EQ(u.grid->x, 0); }},
        {R"("grid": {"x": 0, "y": 0, "w": 1})", [](auto& u) { EXPECT_FALSE(u.grid); }},
        {R"("grid": [0, 0, 1, 1])", [](auto& u) { EXPECT_FALSE(u.grid); }},
    };
    // Rounding and range checks come in different orders. A step_ms of 0.4 is tested as positive
    // first and then rounds to 0, although a plain 0 is refused; a grid x of -0.4 is rounded to 0
    // first and then passes. Halves round up, as 2.5 gives universe 3.
    for (const auto& c : cases) {
        // Adds the case's JSON to a failure raised inside the lambda, which otherwise would not
        // say which input was read.
        SCOPED_TRACE(c.extra);
        const auto text = std::string(R"({"color": "red", "icon": "fire", )") + c.extra + "}";
        c.check(EffectsPanelUIData::fromMap(Json::parse(text)));
    }
    // JSON text has no way to write infinity, so it is set on the parsed object. It passes a
    // simple greater-than-zero test, yet converting it to an integer is undefined, so it must be
    // refused beforehand.
    Json infinite = doc(R"({"color": "red", "icon": "fire"})");
    infinite["step_ms"] = std::numeric_limits<double>::infinity();
    infinite["universe"] = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(EffectsPanelUIData::fromMap(infinite).stepMs);
    EXPECT_FALSE(EffectsPanelUIData::fromMap(infinite).universe);
}

TEST(EffectsPanelUIDataTest, UnknownKeysAreCarriedFirstAndInvalidOptionalsDropped) {
    const auto ui = EffectsPanelUIData::fromMap(doc(
        R"({"color": "blue", "icon": "magic", "zz_future": [1, 2], "step_ms": -1, "nested": {"a": 1.5}})"));
    EXPECT_EQ(ui.color, PanelColors::neonBlue);
    const Json out = ui.toDatabaseMap();
    // The iterator follows the written order, which puts the unknown keys first and in the
    // sequence they had in the document.
    auto it = out.begin();
    EXPECT_EQ(it.key(), "zz_future");
    EXPECT_EQ(it.value(), Json::parse("[1, 2]"));
    ++it;
    EXPECT_EQ(it.key(), "nested");
    EXPECT_TRUE(it.value()["a"].is_number_float());
    // step_ms is a known key with an invalid value, so it is dropped for good and must not slip
    // through as an unknown one.
    EXPECT_FALSE(out.contains("step_ms"));
    EXPECT_EQ(EffectsPanelUIData::fromMap(out).toDatabaseMap(), out); // stable second trip
}

TEST(EffectsPanelUIDataTest, ColourAndIconOutsideTheTablesKeepTheirNames) {
    // A name outside the tables gets a fallback for display, but the name itself is kept, so that
    // saving the panel does not overwrite it with the fallback.
    const auto ui = EffectsPanelUIData::fromMap(doc(R"({"color": "mauve", "icon": "kite"})"));
    EXPECT_EQ(ui.colorName, "mauve");
    EXPECT_EQ(ui.color, PanelColors::blue);
    EXPECT_EQ(ui.iconName, "kite");
    EXPECT_EQ(ui.icon, "auto_awesome");
    // The static form decides from the name alone, without a panel object.
    EXPECT_TRUE(EffectsPanelUIData::needsDarkForegroundFor("yellow"));
    EXPECT_FALSE(ui.needsDarkForeground());
}

TEST(EffectsPanelUIDataTest, RequiredTextsAndStoredTextFallback) {
    EXPECT_THROW(EffectsPanelUIData::fromMap(doc(R"({"icon": "star"})")), MapTypeError);
    EXPECT_THROW(EffectsPanelUIData::fromMap(doc(R"({"color": 3, "icon": "star"})")), MapTypeError);
    EXPECT_THROW(EffectsPanelUIData::fromMap(doc("[]")), MapTypeError);
    // The third text is valid JSON that lacks the icon: fromMap would throw on it, but the stored
    // text reader replaces the whole look and does not keep the red.
    for (const char* bad : {"", "not json", R"({"color": "red"})", "[1]"}) {
        const auto ui = EffectsPanelUIData::fromStoredText(QString::fromUtf8(bad));
        EXPECT_TRUE(ui.sameFields(EffectsPanelUIData::defaultUI())) << bad;
    }
    EXPECT_TRUE(EffectsPanelUIData::fromStoredText(std::nullopt)
                    .sameFields(EffectsPanelUIData::defaultUI()));
    // The default pairs "blue" with the palette's blue; a read "blue" is neon blue.
    const auto readBlue = EffectsPanelUIData::fromStoredText(R"({"color":"blue","icon":"magic"})");
    EXPECT_FALSE(readBlue == EffectsPanelUIData::defaultUI());
}

TEST(EffectsPanelUIDataTest, CopiesKeepExtraKeysAndClearStepLengthOnlyWhenAsked) {
    const auto ui = EffectsPanelUIData::fromMap(
        doc(R"({"color": "red", "icon": "fire", "step_ms": 300, "x_keep": true})"));
    // An empty optional means "keep the current value" in this call, so it cannot also mean
    // "remove". The last argument exists for that and clears the 300 ms.
    const auto cleared =
        ui.copyWithPlayback("step", std::nullopt, std::nullopt, std::nullopt, true);
    EXPECT_FALSE(cleared.stepMs);
    EXPECT_EQ(cleared.playMode, "step");
    EXPECT_FALSE(cleared.loop);
    const auto kept = ui.copyWithPlayback("loop");
    EXPECT_EQ(kept.stepMs, 300);
    // The loop flag follows the chosen mode although it was not passed: "loop" sets it, and "step"
    // above leaves it false.
    EXPECT_TRUE(kept.loop);
    // Fields not named keep their values, and the extra keys must come along, or the next save
    // would lose them.
    const auto look = ui.copyWithLook({.colorName = "green", .inhibit = true});
    EXPECT_EQ(look.colorName, "green");
    EXPECT_TRUE(look.inhibit);
    EXPECT_EQ(look.extraKeys, ui.extraKeys);
    EXPECT_EQ(ui.copyWithGrid(GridPlacement{2, 0, 4, 1}).grid->toString(),
              "GridPlacement(2,0 4x1)");
    EXPECT_EQ(ui.copyWithUniverse(3).universe, 3);
}

TEST(EffectsPanelUIDataTest, EqualityIgnoresExtraKeysButSameFieldsDoesNot) {
    const auto a = EffectsPanelUIData::fromMap(doc(R"({"color": "red", "icon": "fire"})"));
    const auto b = EffectsPanelUIData::fromMap(doc(R"({"color": "red", "icon": "fire", "k": 1})"));
    // The operator ignores the unknown key k. Code that has to notice any change worth saving
    // needs sameFields, which does compare it.
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a.sameFields(b));
}

TEST(QueuePanelUIConfigTest, UnreadableTextGivesEmptyConfiguration) {
    // Valid JSON that is no object, such as an array or a bare string, is treated like broken text
    // and gives no error.
    for (const char* text : {"", "[1, 2]", "{broken", "\"text\""}) {
        const auto c = QueuePanelUIConfig::fromJsonString(QString::fromUtf8(text));
        EXPECT_EQ(c.toJson(), Json::object()) << text;
    }
    EXPECT_EQ(QueuePanelUIConfig::fromJsonString(std::nullopt).toJsonString(), "{}");
}

TEST(QueuePanelUIConfigTest, ReadsKnownKeysKeepsUnknownOnesFirst) {
    const auto c = QueuePanelUIConfig::fromJsonString(
        R"({"flow": true, "tempo": 120.4, "category_order": ["Main", 3, "Fx"], "list": "true",)"
        R"( "midi": {"notes": [60, 61]}})");
    EXPECT_EQ(c.flow, true);
    EXPECT_EQ(c.tempo, 120);
    // Unusable list entries are skipped one by one, so the 3 goes and both names stay. The "list"
    // key holds the text "true", not a boolean, and is dropped as a whole.
    EXPECT_EQ(c.categoryOrder, (std::vector<QString>{"Main", "Fx"}));
    EXPECT_FALSE(c.list);
    // Known keys are written in a fixed order, not the one they were read in: tempo comes before
    // flow here, though the input has flow first.
    EXPECT_EQ(
        c.toJsonString(),
        R"({"midi":{"notes":[60,61]},"category_order":["Main","Fx"],"tempo":120,"flow":true})");
    EXPECT_EQ(c.toString(), "QueuePanelUIConfig(" + c.toJsonString() + ")");
}

TEST(QueuePanelUIConfigTest, WithUnknownMergesSetFieldsOverTheMap) {
    QueuePanelUIConfig c;
    c.flow = true;
    // A field already set wins over the map, so flow stays true; an unset one is filled from it,
    // so tempo becomes 90. Neither key may remain in extraKeys, or it would be written twice.
    const auto merged = c.withUnknown(doc(R"({"flow": false, "midi": {"cc": 7}, "tempo": 90})"));
    EXPECT_EQ(merged.flow, true);
    EXPECT_EQ(merged.tempo, 90);
    EXPECT_EQ(merged.extraKeys, doc(R"({"midi": {"cc": 7}})"));
    // The configuration's own extra keys do not override the map's.
    auto withExtra = QueuePanelUIConfig::fromJsonString(R"({"midi": {"old": 1}})");
    // The value under a shared key is replaced as a whole and not merged: "old" is gone from the
    // result.
    EXPECT_EQ(withExtra.withUnknown(doc(R"({"midi": {"new": 2}})")).extraKeys["midi"],
              doc(R"({"new": 2})"));
}
