#include "utf8_convert.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kl {
namespace {

std::u16string repeat(std::u16string_view unit, std::size_t times) {
    std::u16string s;
    for (std::size_t i = 0; i < times; ++i)
        s += unit;
    return s;
}

struct ConvertCase {
    const char* name;
    std::u16string input;
    std::string expected;
};

TEST(Utf8FromWide, ConvertsValidTextAndRejectsInvalidUtf16) {
    const std::vector<ConvertCase> cases = {
        {"empty", u"", ""},
        {"ascii", u"--flag=1", "--flag=1"},
        {"two and three bytes", u"\u00e9\u20ac", "\xc3\xa9\xe2\x82\xac"},
        {"surrogate pair", u"a\U0001F600b",
         "a\xf0\x9f\x98\x80"
         "b"},
        {"lone high surrogate", std::u16string(u"ab") + char16_t(0xD800) + u"cd", ""},
        {"high surrogate at the end", std::u16string(u"ab") + char16_t(0xDBFF), ""},
        {"lone low surrogate", std::u16string(u"x") + char16_t(0xDC00), ""},
        {"swapped pair", std::u16string() + char16_t(0xDC00) + char16_t(0xD800), ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8FromWide(c.input.c_str()), c.expected) << c.name;
        EXPECT_EQ(Utf8FromUtf16Units(c.input.data(), c.input.size()), c.expected) << c.name;
    }
    EXPECT_EQ(Utf8FromWide(nullptr), "");
}

TEST(Utf8FromWide, CutsLongTextAtTheUnitLimit) {
    const std::u16string ascii = repeat(u"a", 40000);
    EXPECT_EQ(Utf8FromWide(ascii.c_str()), std::string(kMaxWideTextUnits, 'a'));

    // The limit counts UTF-16 units, not bytes of the result.
    const std::u16string euro = repeat(u"\u20ac", 40000);
    const std::string converted = Utf8FromWide(euro.c_str());
    EXPECT_EQ(converted.size(), kMaxWideTextUnits * 3);
    EXPECT_EQ(converted.substr(0, 3), "\xe2\x82\xac");

    // Exactly at the limit nothing is lost.
    const std::u16string exact = repeat(u"b", kMaxWideTextUnits);
    EXPECT_EQ(Utf8FromWide(exact.c_str()).size(), kMaxWideTextUnits);

    // A cut that splits a surrogate pair leaves invalid UTF-16: empty, as for any other.
    const std::u16string split = repeat(u"c", kMaxWideTextUnits - 1) + u"\U0001F600";
    EXPECT_EQ(Utf8FromWide(split.c_str()), "");
}

TEST(ArgumentsUtf8FromArgv, SkipsTheProgramAndKeepsPositions) {
    const char16_t* program = u"C:\\kelvora\\kelvora.exe";
    {
        const char16_t* argv[] = {program};
        EXPECT_TRUE(ArgumentsUtf8FromArgv(1, argv).empty());
    }
    EXPECT_TRUE(ArgumentsUtf8FromArgv(0, nullptr).empty());

    const std::u16string lone = std::u16string(u"bad") + char16_t(0xD83D);
    const std::u16string longArg = repeat(u"z", 40000);
    const char16_t* argv[] = {program, u"first", lone.c_str(), longArg.c_str(), u"\u00fc", nullptr};
    const std::vector<std::string> args = ArgumentsUtf8FromArgv(5, argv);
    ASSERT_EQ(args.size(), 4u);
    EXPECT_EQ(args[0], "first");
    EXPECT_EQ(args[1], "");
    EXPECT_EQ(args[2], std::string(kMaxWideTextUnits, 'z'));
    EXPECT_EQ(args[3], "\xc3\xbc");
}

} // namespace
} // namespace kl
