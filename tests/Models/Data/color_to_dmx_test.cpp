#include "Models/Data/color_to_dmx.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using Values = std::vector<std::pair<QString, int>>;

struct Case {
    const char* name;
    const char* layout;
    double hue, saturation, lightness;
    Values expected;
};

std::string text(const Values& v) {
    std::string out = "{";
    for (const auto& [k, n] : v)
        out += k.toStdString() + ":" + std::to_string(n) + " ";
    return out + "}";
}

class ConvertHueToDmx : public ::testing::TestWithParam<Case> {};

TEST_P(ConvertHueToDmx, GivesTheChannelValuesInOrder) {
    const Case& c = GetParam();
    const Values got = kl::convertHueToDMXValues(c.layout, c.hue, c.saturation, c.lightness);
    EXPECT_EQ(got, c.expected) << c.name << " got " << text(got);
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Layouts, ConvertHueToDmx,
    ::testing::Values(
        Case{"rgb pure red", "rgb", 0, 1, 0.5, {{"red", 255}, {"green", 0}, {"blue", 0}}},
        Case{"rgbw white takes three quarters of the common part",
             "rgbw",
             0,
             0,
             1,
             {{"red", 64}, {"green", 64}, {"blue", 64}, {"white", 191}}},
        Case{"rgba yellow goes to amber",
             "rgba",
             60,
             1,
             0.5,
             {{"red", 153}, {"green", 153}, {"blue", 0}, {"amber", 204}}},
        Case{"rgbl hue 90 full lime share",
             "rgbl",
             90,
             1,
             0.5,
             {{"red", 128}, {"green", 191}, {"blue", 0}, {"lime", 128}}},
        Case{"rgbl hue 150 no lime",
             "rgbl",
             150,
             1,
             0.5,
             {{"red", 0}, {"green", 255}, {"blue", 128}, {"lime", 0}}},
        Case{"rgbl hue 30 no lime",
             "rgbl",
             30,
             1,
             0.5,
             {{"red", 255}, {"green", 128}, {"blue", 0}, {"lime", 0}}},
        Case{"rgbal keeps amber before lime",
             "rgbal",
             60,
             1,
             0.5,
             {{"red", 153}, {"green", 134}, {"blue", 0}, {"amber", 204}, {"lime", 38}}},
        Case{"rgbalc cyan works on what lime left",
             "rgbalc",
             180,
             1,
             0.5,
             {{"red", 0}, {"green", 179}, {"blue", 179}, {"amber", 0}, {"lime", 0}, {"cyan", 153}}},
        Case{"rgbacl reads as rgbalc",
             "rgbacl",
             180,
             1,
             0.5,
             {{"red", 0}, {"green", 179}, {"blue", 179}, {"amber", 0}, {"lime", 0}, {"cyan", 153}}},
        Case{"rgbaw amber works on what white left",
             "rgbaw",
             0,
             0,
             1,
             {{"red", 38}, {"green", 38}, {"blue", 64}, {"amber", 51}, {"white", 191}}},
        Case{"rgbawu ends with uv 0",
             "rgbawu",
             0,
             0,
             1,
             {{"red", 38}, {"green", 38}, {"blue", 64}, {"amber", 51}, {"white", 191}, {"uv", 0}}},
        Case{"rgbww splits white by warm share (hue 0: 0.7)",
             "rgbww",
             0,
             0,
             1,
             {{"red", 64}, {"green", 64}, {"blue", 64}, {"white", 57}, {"warm white", 134}}},
        Case{"cmy pure red", "cmy", 0, 1, 0.5, {{"cyan", 0}, {"magenta", 255}, {"yellow", 255}}},
        Case{"w follows lightness", "w", 123, 1, 0.5, {{"white", 128}}},
        Case{"ww cool hue", "ww", 200, 1, 1, {{"white", 179}, {"warm white", 77}}},
        Case{"ww warm hue", "ww", 30, 1, 1, {{"white", 77}, {"warm white", 179}}},
        Case{"ww middle hue", "ww", 90, 1, 1, {{"white", 128}, {"warm white", 128}}},
        Case{"ww hue boundary 300 is warm", "ww", 300, 0, 1, {{"white", 77}, {"warm white", 179}}},
        Case{"ww hue boundary 240 is cool", "ww", 240, 0, 1, {{"white", 179}, {"warm white", 77}}},
        Case{"ww hue not a number", "ww", kNaN, 0, 1, {{"white", 128}, {"warm white", 128}}},
        Case{"hue 360 is red", "rgb", 360, 1, 0.5, {{"red", 255}, {"green", 0}, {"blue", 0}}},
        Case{"empty layout", "", 0, 1, 0.5, {}}, Case{"none layout", "none", 0, 1, 0.5, {}},
        Case{"unknown layout", "rgbxyz", 0, 1, 0.5, {}}));

TEST(ConvertHueToDmxStandardRgb, OverridesEveryLayoutWhileOn) {
    kl::setUseStandardRgbColor(true);
    const Values rgbw = kl::convertHueToDMXValues("rgbw", 0, 0, 1);
    const Values unknown = kl::convertHueToDMXValues("", 0, 1, 0.5);
    kl::setUseStandardRgbColor(false);
    EXPECT_EQ(rgbw, (Values{{"red", 255}, {"green", 255}, {"blue", 255}}));
    EXPECT_EQ(unknown, (Values{{"red", 255}, {"green", 0}, {"blue", 0}}));
    EXPECT_FALSE(kl::useStandardRgbColor());
    EXPECT_EQ(kl::convertHueToDMXValues("rgbw", 0, 0, 1).size(), 4u);
}

TEST(ConvertHueToDmxRanges, ValuesStayWithinDmxRangeEverywhere) {
    for (const char* layout : {"rgb", "rgba", "rgbw", "rgbaw", "rgbawu", "rgbl", "rgbal", "rgbalc",
                               "rgbww", "cmy", "w", "ww"}) {
        for (double h = 0; h <= 360; h += 15)
            for (double s : {0.0, 0.5, 1.0})
                for (double l : {0.0, 0.3, 0.5, 1.0})
                    for (const auto& [name, v] : kl::convertHueToDMXValues(layout, h, s, l)) {
                        ASSERT_GE(v, 0) << layout << " " << name.toStdString();
                        ASSERT_LE(v, 255) << layout << " " << name.toStdString();
                    }
    }
}

TEST(MatchColor, TakesTheFirstColourWordInPrecedenceOrder) {
    const struct {
        const char* name;
        QColor expected;
    } cases[] = {
        {"Blue", QColor::fromRgba(0xFF3AA8E4)},
        {"blue green", QColor::fromRgba(0xFF3AA8E4)}, // blue wins over green
        {"RED", QColor(249, 42, 31)},
        {"Green Fine", QColor(42, 157, 143)},
        {"red/green", QColor(249, 42, 31)},
        {"Warm White", QColor(Qt::white)},
        {"amber", QColor(249, 93, 31)},
        {"Dimmer", QColor::fromRgba(0xFFCBD3DA)},
        {"", QColor::fromRgba(0xFFCBD3DA)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kl::matchColor(c.name), c.expected) << c.name;
}

} // namespace
