// The pure rules of live control as tables: channel stepping, the colour wheel's maths, the
// pan and tilt pad's mapping and the old console's command-line rules.
#include "Controllers/LiveControl/channel_stepping.h"
#include "Controllers/LiveControl/colour_wheel_maths.h"
#include "Controllers/LiveControl/console_holders.h"
#include "Controllers/LiveControl/old_miniconsole.h"
#include "Controllers/LiveControl/pan_tilt_maths.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace kl;

namespace {
// Builds a 513-entry selection so that a channel number is its own index: channels 1 to 512 use
// entries 1 to 512, and entry 0 belongs to no channel. Nothing checks the range, so the listed
// numbers must stay within 0 to 512.
std::vector<bool> sel(std::initializer_list<int> channels) {
    std::vector<bool> s(513, false);
    for (int c : channels)
        s[std::size_t(c)] = true;
    return s;
}
// Turns a step result into an ascending channel list that is easy to compare. It skips entry 0,
// and a refused step gives the same empty list as a selection with no channel on.
std::vector<int> on(const std::optional<std::vector<bool>>& s) {
    std::vector<int> out;
    if (!s) return out;
    for (int c = 1; c < int(s->size()); ++c)
        if ((*s)[std::size_t(c)]) out.push_back(c);
    return out;
}
} // namespace

TEST(ChannelStepping, MovesTheBlockByItsWidthAndNeverCutsIt) {
    struct Case {
        std::vector<bool> selection;
        int direction;
        std::vector<int> expected; // empty: not possible
    };
    std::vector<bool> top(513, false);
    for (int c = 509; c <= 512; ++c)
        top[std::size_t(c)] = true;
    // The width runs from the lowest to the highest selected channel, gaps included. Channels 5
    // and 8 span four, so a step down gives 1 and 4; channels 1 and 3 span three, so a step up
    // gives 4 and 6. A step that would push any channel outside the list is refused whole, not
    // shortened.
    const Case cases[] = {
        {sel({1, 2, 3}), 1, {4, 5, 6}},
        {sel({1, 2, 3}), -1, {}},
        {sel({1, 3}), 1, {4, 6}},  // gaps kept
        {sel({5, 8}), -1, {1, 4}}, // width 4
        {top, 1, {}},              // would leave 1..512
        {top, -1, {505, 506, 507, 508}},
        {sel({512}), 1, {}},
        {sel({1}), -1, {}},
        {sel({}), 1, {}},
        {sel({}), -1, {}},
        {sel({5}), 2, {}},                   // not a direction
        {std::vector<bool>(4, true), 1, {}}, // 1..3 of a 4-entry list: 4..6 would leave it
        {{false, true, true, true, false, false, false}, 1, {4, 5, 6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "direction " << c.direction);
        const auto stepped = steppedChannelSelection(c.selection, c.direction);
        EXPECT_EQ(on(stepped), c.expected);
        // The yes/no query has to agree with the step itself, so both are checked against the same
        // row.
        EXPECT_EQ(canStepChannels(c.selection, c.direction), !c.expected.empty());
        // A result keeps the length of its input, which matters for the 7-entry row: it must not
        // grow to 513 entries.
        if (stepped) {
            EXPECT_EQ(stepped->size(), c.selection.size());
        }
    }
}

TEST(ColourWheelMaths, RgbAndHslBothWays) {
    struct Case {
        Rgb8 rgb;
        double h, s, l;
    };
    // For red 255, green 0, blue 128, fmod keeps the negative sign and gives about -30.12 degrees,
    // so 360 is added to reach about 329.88. In the last row blue is largest, and (31 - 140) / 218
    // + 4 = 3.5 sixths of the circle, which is 210 degrees.
    const Case cases[] = {
        {{255, 0, 0}, 0, 1, 0.5},
        {{255, 128, 0}, 60 * (128 / 255.0), 1, 0.5}, // 30.1176...
        {{0, 0, 255}, 240, 1, 0.5},
        {{255, 0, 128}, 60 * std::fmod((0 - 128 / 255.0) / 1.0, 6.0) + 360, 1, 0.5},
        {{128, 128, 128}, 0, 0, 128 / 255.0}, // grey: no hue, no saturation
        {{0, 0, 0}, 0, 0, 0},
        {{255, 255, 255}, 0, 0, 1},
        {{31, 140, 249}, 210.0, 0.9478, 0.549},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(hexOf(c.rgb).toStdString());
        const Hsl hsl = rgbToHsl(c.rgb);
        EXPECT_NEAR(hsl.hue, c.h, 0.01);
        EXPECT_NEAR(hsl.saturation, c.s, 0.001);
        EXPECT_NEAR(hsl.lightness, c.l, 0.001);
        // The unrounded HSL value goes back in, so the bytes must return exactly, although the
        // checks above allow a small tolerance.
        EXPECT_EQ(hslToRgb(hsl), c.rgb); // round trip
    }
    // Hue 345 is a quarter of a sector short of red, so blue is 0.25 * 255 = 63.75 and has to
    // round to 64, not be cut to 63.
    EXPECT_EQ(hslToRgb({345, 1, 0.5}), (Rgb8{255, 0, 64}));
    // Hue 360 must work as red just like 0, because ringHueAt can return 360.
    EXPECT_EQ(hslToRgb({360, 1, 0.5}), (Rgb8{255, 0, 0}));
}

TEST(ColourWheelMaths, HexLabelAndKeypadEntry) {
    EXPECT_EQ(hexOf({255, 128, 0}), "FF8000");
    EXPECT_EQ(hexOf({0, 0, 5}), "000005");
    EXPECT_EQ(rgbOfHex("1F8CF9"), (Rgb8{31, 140, 249}));
    EXPECT_EQ(rgbOfHex("1f8cf9"), (Rgb8{31, 140, 249}));
    // Parsing is strict: five digits or a non-hex letter give no colour. Short keypad text has to
    // pass through normaliseHexEntry first.
    EXPECT_FALSE(rgbOfHex("12345"));
    EXPECT_FALSE(rgbOfHex("GG0000"));
    // Exactly three digits are each doubled, while other short entries are filled with zeros on
    // the right. So "12" sets only red and "1234" sets red and green.
    const std::pair<const char*, const char*> entries[] = {{"abc", "AABBCC"},
                                                           {"", "000000"},
                                                           {"12", "120000"},
                                                           {"1F8CF9", "1F8CF9"},
                                                           {"1234", "123400"}};
    for (const auto& [in, out] : entries)
        EXPECT_EQ(normaliseHexEntry(in), out) << in;
}

TEST(ColourWheelMaths, RingAndSliderTouches) {
    // A 200 x 200 wheel centred at (100, 100); angles grow clockwise from three o'clock.
    EXPECT_EQ(ringHueAt(150, 100, 200, 200), 0);
    // Screen y grows downwards, so a touch below the centre is at 90 degrees, not 270.
    EXPECT_EQ(ringHueAt(100, 150, 200, 200), 90);
    EXPECT_EQ(ringHueAt(50, 100, 200, 200), 180);
    EXPECT_EQ(ringHueAt(100, 50, 200, 200), 270);
    // The angle is about 359.99 degrees and rounds up without being wrapped to 0, so users of the
    // hue must accept both ends of 0 to 360.
    EXPECT_EQ(ringHueAt(150, 99.99, 200, 200), 360); // just above the axis rounds to 360
    EXPECT_DOUBLE_EQ(sliderValueAt(250, 200), 1.0);
    EXPECT_DOUBLE_EQ(sliderValueAt(-5, 200), 0.0);
    EXPECT_DOUBLE_EQ(sliderValueAt(50, 200), 0.25);
    // A slider without width gives 0 instead of dividing by zero.
    EXPECT_DOUBLE_EQ(sliderValueAt(10, 0), 0.0);
    EXPECT_DOUBLE_EQ(wrapHue(370), 10);
    EXPECT_DOUBLE_EQ(wrapHue(-30), 330);
}

TEST(PanTiltMaths, TouchesMapToDmx) {
    struct Case {
        double screenWidth, x, y;
        int pan, tilt;
    };
    // Both axes run backwards: left and top give 255, right and bottom give 0. On the 500 pad the
    // centre is 250 and the right end of the range is 480, so x = 365 is (365 - 250) / 230 = 0.5,
    // halfway from 128 to 0, giving pan 64. Touches beyond the range are held at its ends.
    const Case cases[] = {
        {1000, 250, 250, 128, 128},                            // centre of S = 500
        {1000, 20, 40, 255, 255},                              // top left of the range
        {1000, 0, 0, 255, 255},                                // beyond it
        {1000, 480, 460, 0, 0},                                // bottom right
        {1000, 500, 500, 0, 0},     {1000, 365, 250, 64, 128}, // h = 0.5
        {400, 187.5, 0, 128, 255},                             // S = 375
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screenWidth << " " << c.x << "," << c.y);
        const auto pad = PadGeometry::forScreenWidth(c.screenWidth);
        const auto p = padCoordinatesAt(pad, c.x, c.y);
        EXPECT_EQ(padCoarseValue(p.horizontal), c.pan);
        EXPECT_EQ(padCoarseValue(p.vertical), c.tilt);
    }
}

TEST(OldMiniconsoleRules, CommandLineEvents) {
    const MiniconsoleState idle;
    EXPECT_FALSE(miniconsoleSetThru(idle));
    EXPECT_FALSE(miniconsoleSetAnd(idle));
    const MiniconsoleState first = miniconsoleChangeState(idle, 1);
    EXPECT_FALSE(miniconsoleSetExcept(first)); // EXCEPT needs a THRU range
    const auto thru = miniconsoleSetThru(first);
    // An assertion that stops the test, since the lines below dereference the optional.
    ASSERT_TRUE(thru);
    EXPECT_EQ(thru->state, 2);
    EXPECT_EQ(thru->currentModifier, 1);
    const auto except = miniconsoleSetExcept(*thru);
    ASSERT_TRUE(except);
    EXPECT_TRUE(except->except);
    EXPECT_EQ(except->currentModifier, 3);
    // AND keeps the range flag as it finds it: still set after THRU, still clear after a plain
    // first entry.
    const auto andAfterThru = miniconsoleSetAnd(*thru);
    EXPECT_TRUE(andAfterThru->thru);
    EXPECT_FALSE(miniconsoleSetAnd(first)->thru);
    MiniconsoleState withError = *except;
    withError.error = true;
    // Moving to state 3 keeps the range, the exception and the error but clears the pending
    // modifier.
    const MiniconsoleState level = miniconsoleChangeState(withError, 3);
    EXPECT_TRUE(level.thru && level.except && level.error);
    EXPECT_EQ(level.currentModifier, 0);
    // The range flag is set here so that EXCEPT cannot be refused merely for lack of a range; the
    // refusal comes from the state number.
    for (int s : {0, 3, 4}) {
        const MiniconsoleState st{.state = s, .thru = true};
        EXPECT_FALSE(miniconsoleSetThru(st) || miniconsoleSetAnd(st) || miniconsoleSetExcept(st));
    }
    // State 1 starts a new command line and drops all flags, even a standing error, whereas state
    // 2 keeps the error.
    const MiniconsoleState fresh = miniconsoleChangeState(withError, 1);
    EXPECT_TRUE(!fresh.thru && !fresh.except && !fresh.error && fresh.currentModifier == 0);
    EXPECT_TRUE(miniconsoleChangeState(withError, 2).error);
}

TEST(OldMiniconsoleRules, UniverseStaysWithinFifteenBits) {
    // A number outside 0 to 32767 becomes 0 and is not clamped to the nearest end, so 32768 gives
    // 0, not 32767. Stepping past either end wraps round instead.
    const std::pair<int, int> updates[] = {{40000, 0}, {-1, 0}, {32767, 32767}, {32768, 0}, {7, 7}};
    for (const auto& [in, out] : updates)
        EXPECT_EQ(miniconsoleUniverseUpdate(in), out) << in;
    EXPECT_EQ(miniconsoleUniverseIncrement(32767), 0);
    EXPECT_EQ(miniconsoleUniverseDecrement(0), 32767);
    EXPECT_EQ(miniconsoleNumberText(7, 5), "00007");
    // The default width is three digits; it is a minimum, so 1234 is not cut.
    EXPECT_EQ(miniconsoleNumberText(5), "005");
    EXPECT_EQ(miniconsoleNumberText(1234), "1234");
}

// ---- the event-driven holders ----

namespace {
// Runs the events that add() has left waiting on the Qt event loop. Without this call a test would
// still read the old state.
void drain() {
    QCoreApplication::processEvents();
}
} // namespace

TEST(ConsoleHolders, EventsApplyAfterTheAddingCodeInOrder) {
    ActiveChannelsBLoC selection;
    EXPECT_FALSE(selection.hasActiveChannels());
    int changes = 0;
    QObject::connect(&selection, &EventHolderBase::changed, [&] { ++changes; });
    // A copy taken before any event, to show later that handling an event leaves it untouched.
    const std::vector<bool> before = selection.state();
    selection.add(AddActiveChannelsBLoCEvent{{7}});
    EXPECT_FALSE(selection.state()[7]); // not yet: after the adding code returns
    drain();
    EXPECT_TRUE(selection.state()[7]);
    EXPECT_FALSE(before[7]); // a kept state never changes
    selection.add(RemoveActiveChannelsBLoCEvent{{7}});
    selection.add(RemoveActiveChannelsBLoCEvent{{7}}); // the same value: still a change here
    drain();
    EXPECT_EQ(selection.state(), std::vector<bool>(513, false));
    EXPECT_EQ(changes, 3);
    // Both events wait in the queue and run in this order. The second replaces the whole
    // selection, so only channel 12 is left on; in the reverse order every channel would end up
    // on.
    selection.add(SetAllActiveChannelsBLoCEvent{true});
    selection.add(SetSpecificActiveChannelsBLoCEvent{{12}});
    drain();
    EXPECT_TRUE(selection.state()[12]);
    EXPECT_FALSE(selection.state()[0]);
    EXPECT_EQ(std::count(selection.state().begin(), selection.state().end(), true), 1);
    selection.close();
    // After close() an add throws, but the last state can still be read. The drain that follows
    // shows that the refused event was not queued either.
    EXPECT_THROW(selection.add(SetAllActiveChannelsBLoCEvent{true}), std::logic_error);
    drain();
    EXPECT_TRUE(selection.state()[12]);
}

TEST(ConsoleHolders, OldConsoleHoldersDropEqualValuesButNotRecords) {
    MiniconsoleChannelBLoC channel;
    int channelChanges = 0;
    QObject::connect(&channel, &EventHolderBase::changed, [&] { ++channelChanges; });
    channel.add(MiniconsoleChannelChangeEvent{0}); // the value it has: nothing published
    channel.add(MiniconsoleChannelChangeEvent{5});
    drain();
    EXPECT_EQ(channelChanges, 1);

    MiniconsoleStateBLoC line;
    int lineChanges = 0;
    QObject::connect(&line, &EventHolderBase::changed, [&] { ++lineChanges; });
    line.add(MiniconsoleCHangeStateSetErrorEvent{});
    line.add(MiniconsoleCHangeStateSetErrorEvent{}); // same fields, a new record: two changes
    // The line is still in its idle state, where miniconsoleSetThru gives no value, so nothing is
    // published and the count stays at two.
    line.add(MiniconsoleChangeStateSetThruEvent{});  // idle: no new value
    drain();
    EXPECT_EQ(lineChanges, 2);
    EXPECT_TRUE(line.state().error);

    MiniconsoleFaderBLoC fader;
    // The fader stops at 255 and at 0, unlike the universe below, which wraps. Each end is drained
    // and checked separately because only the final state is visible after a drain.
    fader.add(MiniconsoleFaderChangeEvent{255});
    fader.add(MiniconsoleFaderIncEvent{});
    drain();
    EXPECT_EQ(fader.state(), 255);
    fader.add(MiniconsoleFaderChangeEvent{0});
    fader.add(MiniconsoleFaderDecEvent{});
    drain();
    EXPECT_EQ(fader.state(), 0);

    MiniconsoleUniverseBLoC universe;
    universe.add(MiniconsoleUniverseDecEvent{});
    drain();
    EXPECT_EQ(universe.state(), 32767);
    // The increment wraps 32767 to 0, and the out-of-range 40000 then also gives 0.
    universe.add(MiniconsoleUniverseIncEvent{});
    universe.add(MiniconsoleUniverseUpdateEvent{40000});
    drain();
    EXPECT_EQ(universe.state(), 0);

    MiniconsoleDMXGridBLoC grid;
    grid.add(MiniconsoleDMXGridUpdateEvent{});
    grid.add(MiniconsoleDMXGridUpdateEvent{});
    drain();
    EXPECT_FALSE(grid.state());
    // A new page holder starts at 1 before it has received any event.
    MiniconsolePageBLoC page;
    EXPECT_EQ(page.state(), 1);
}
