/*
 * Checks the JSON helpers: typed reads from an object, carrying unknown keys along, parsing text
 * under a nesting limit, and hashing. An absent or null key gives the caller's default or an empty
 * optional, whereas a value of the wrong type throws MapTypeError naming the key. Text that cannot
 * be read gives FormatError from parseText and an empty result from tryParseText.
 */
#include "Models/Data/common/json_util.h"

#include <gtest/gtest.h>

using kl::Json;
namespace kj = kl::json;

TEST(JsonUtil, ReadsTypedValuesWithDefaults) {
    Json m = Json::parse(R"({"i": 3, "big": 5000000000, "d": 2, "f": 1.5, "s": "x", "b": true,
                            "n": null, "l": [1, 2], "o": {"k": 1}})");
    EXPECT_EQ(kj::get<int>(m, "i", 0), 3);
    // 5,000,000,000 does not fit a 32-bit int; the next test reads the same number as int and
    // expects an error instead of a truncated value.
    EXPECT_EQ(kj::get<std::int64_t>(m, "big", 0), 5000000000LL);
    EXPECT_EQ(kj::get<double>(m, "d", 0.0), 2.0); // an integer reads as a real
    EXPECT_EQ(kj::get<double>(m, "f", 0.0), 1.5);
    EXPECT_EQ(kj::get<QString>(m, "s", ""), "x");
    EXPECT_TRUE(kj::get<bool>(m, "b", false));
    EXPECT_EQ(kj::get<int>(m, "n", 9), 9);       // null -> default
    EXPECT_EQ(kj::get<int>(m, "missing", 9), 9); // missing -> default
    EXPECT_FALSE(kj::getOpt<int>(m, "n"));
    EXPECT_EQ(kj::get<std::vector<int>>(m, "l", {}), (std::vector<int>{1, 2}));
    EXPECT_EQ(kj::get<Json>(m, "o", Json())["k"], 1);
    EXPECT_EQ(kj::require<QString>(m, "s"), "x");
}

TEST(JsonUtil, WrongTypesFailWithTheKeyNamed) {
    Json m =
        Json::parse(R"({"i": "3", "f": 1.5, "s": 4, "b": 1, "l": [1, "x"], "big": 5000000000})");
    // The lambdas hold m by reference and run later in the loop, so m must stay alive and
    // unchanged until then.
    struct Case {
        std::function<void()> read;
        const char* key;
    } cases[] = {
        {[&] { kj::get<int>(m, "i", 0); }, "i"},
        {[&] { kj::get<int>(m, "f", 0); }, "f"}, // a real is not an integer
        {[&] { kj::get<QString>(m, "s", ""); }, "s"},
        {[&] { kj::getOpt<bool>(m, "b"); }, "b"},
        {[&] { kj::get<std::vector<int>>(m, "l", {}); }, "l"},
        {[&] { kj::get<int>(m, "big", 0); }, "big"},
        {[&] { kj::require<int>(m, "absent"); }, "absent"},
    };
    for (const auto& c : cases) {
        try {
            c.read();
            // Reached when the read returned normally. An exception of another type is not caught
            // here and fails the test by itself.
            ADD_FAILURE() << "no error for " << c.key;
        } catch (const kl::MapTypeError& e) {
            EXPECT_EQ(e.key(), c.key);
        }
    }
    // The container must be an object: an array throws although a default was given and the key
    // could not be present.
    EXPECT_THROW(kj::get<int>(Json::array(), "x", 0), kl::MapTypeError);
}

TEST(JsonUtil, KeepsUnknownKeysInOrder) {
    Json doc = Json::parse(R"({"color": 1, "zeta": {"a": [1]}, "icon": "x", "alpha": 2})");
    Json extras = kj::unknownKeys(doc, {"color", "icon"});
    // Comparing the dumped text also checks the order: zeta stays ahead of alpha as in the
    // document, not sorted by name.
    EXPECT_EQ(extras.dump(), R"({"zeta":{"a":[1]},"alpha":2})");
    Json out = {{"color", 5}, {"icon", "y"}};
    kj::appendUnknown(out, extras);
    EXPECT_EQ(out.dump(), R"({"color":5,"icon":"y","zeta":{"a":[1]},"alpha":2})");
}

TEST(JsonUtil, ParsesTextAndReportsMalformedText) {
    EXPECT_EQ(kj::parseText(std::string_view(R"({"a":1.0})"))["a"].is_number_float(), true);
    EXPECT_THROW(kj::parseText(std::string_view("{")), kl::FormatError);
    // Well formed, but no double holds the number: still the project's own error.
    for (const char* text : {"1e400", "-1e400", R"({"a":[1e999]})"})
        EXPECT_THROW(kj::parseText(std::string_view(text)), kl::FormatError) << text;
    EXPECT_FALSE(kj::tryParseText("1e400"));
    EXPECT_FALSE(kj::tryParseText("nope"));
    EXPECT_EQ(kj::dumpCompact(Json{{"b", 1}, {"a", 2}}), R"({"b":1,"a":2})");
}

// Copying, comparing and printing recurse once per level: a text nested deeper than the limit
// is a format error before it is parsed, whatever brackets its strings hold.
TEST(JsonUtil, RefusesTextNestedDeeperThanTheLimit) {
    // Alternates arrays and objects so that both kinds of bracket count as levels, then closes
    // them in reverse. nested(3) gives [{"k":[1]}].
    const auto nested = [](int levels, const std::string& inner = "1") {
        std::string t;
        for (int i = 0; i < levels; ++i)
            t += i % 2 ? "{\"k\":" : "[";
        t += inner;
        for (int i = levels - 1; i >= 0; --i)
            t += i % 2 ? "}" : "]";
        return t;
    };
    // The limit is inclusive: exactly kMaxNesting levels pass, and one more is refused.
    EXPECT_TRUE(kj::tryParseText(nested(kj::kMaxNesting)));
    EXPECT_NO_THROW(kj::parseText(nested(kj::kMaxNesting)));
    for (const int levels : {kj::kMaxNesting + 1, 100000}) {
        EXPECT_FALSE(kj::tryParseText(nested(levels))) << levels;
        EXPECT_THROW(kj::parseText(nested(levels)), kl::FormatError) << levels;
    }
    // Brackets inside strings, escaped quotes included, do not count.
    const std::string brackets = "\"\\\"" + std::string(2000, '[') + "\"";
    EXPECT_TRUE(kj::tryParseText(nested(10, brackets)));
    // The scan judges depth alone, not whether the text is valid JSON: three unclosed brackets
    // exceed 2, while two values side by side fall back to depth 0 between them and peak at 2.
    EXPECT_FALSE(kj::nestingWithin(std::string(3, '['), 2));
    EXPECT_TRUE(kj::nestingWithin("[[]][[]]", 2));
}

TEST(JsonUtil, HashesAgreeWithValues) {
    EXPECT_EQ(kl::hashAll(1, QString("a"), std::optional<int>()),
              kl::hashAll(1, QString("a"), std::optional<int>()));
    // Element order must enter the hash, and so must presence: an empty optional may not hash like
    // one that holds 0.
    EXPECT_NE(kl::hashOf(std::vector<int>{1, 2}), kl::hashOf(std::vector<int>{2, 1}));
    EXPECT_NE(kl::hashOf(std::optional<int>()), kl::hashOf(std::optional<int>(0)));
}
