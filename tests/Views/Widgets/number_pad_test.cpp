/*
 * Drives the number pad's state object without any view: a test builds a pad description,
 * constructs a NumberPadBottomDrawerState from it, feeds it keys and checks the text and what came
 * back through callbacks. makePad wires the apply callback to a PadRecorder, and tests that need
 * next or preview add those callbacks to the description before constructing the state. A
 * parameterised table covers typing, deleting, nudging and limits; separate tests cover closing
 * and chaining, live preview, segments, hardware keys and range limiting. Where closing matters,
 * the tests call routeRemoved() themselves, standing in for the view that would report the sheet
 * gone.
 */
#include "Views/Widgets/number_pad.h"

#include <gtest/gtest.h>

#include <QMetaProperty>
#include <QStringList>
#include <cmath>

using kl::NumberPadBottomDrawer;
using kl::NumberPadBottomDrawerState;
using kl::NumberPadSegment;

namespace {

// Collects what the pad sends out. The callbacks hold a reference to it, so it has to be declared
// before the state and outlive it.
struct PadRecorder {
    std::vector<double> applied;
    std::vector<double> previews;
    int closeRequests = 0;
    // Order of close and next, filled only where a test hooks them up. Applied values go to their
    // own list and do not appear here.
    std::vector<QString> events;
};

// The defaults give a pad with no lower limit. Having no minimum differs from a minimum of 0 or 1:
// clearing a pad without one applies 0, while clearing one with minimum 1 applies 1.
NumberPadBottomDrawer makePad(PadRecorder& r, double value, bool isDouble,
                              std::optional<double> min = std::nullopt, double max = 99999) {
    // Captures the recorder by reference, so copies of the returned pad all report to the same
    // one.
    NumberPadBottomDrawer p([&r](double v) { r.applied.push_back(v); }, "Title", value);
    p.isDouble = isDouble;
    p.min = min;
    p.max = max;
    return p;
}

// Keys: digits, "." point, "<" delete, "C" clear, "-" / "+" nudge, "L" LIVE toggle.
void press(NumberPadBottomDrawerState& s, const QString& keys) {
    // Keys must be separated by spaces: "2 5" is two keys, but "25" would reach appendDigit as the
    // single number 25. An empty string presses nothing. An unknown token falls through to
    // toInt(), which yields 0, so a typo here types a zero.
    for (const QString& k : keys.split(' ', Qt::SkipEmptyParts)) {
        if (k == ".")
            s.appendDecimal();
        else if (k == "<")
            s.backspace();
        else if (k == "C")
            s.clear();
        else if (k == "-")
            s.nudge(-1);
        else if (k == "+")
            s.nudge(1);
        else if (k == "L")
            s.togglePreview();
        else
            s.appendDigit(k.toInt());
    }
}

// "1111111110" style: which of the digits 1..9,0 are enabled.
QString digitPattern(const NumberPadBottomDrawerState& s) {
    QString out;
    // Zero comes last, as on a keypad, so the final character of the pattern tells whether 0 is
    // accepted. It is the one that differs on an empty text or "0", where a leading zero would add
    // nothing.
    for (int d : {1, 2, 3, 4, 5, 6, 7, 8, 9, 0})
        out += s.canAddDigit(d) ? '1' : '0';
    return out;
}

// One row of the table: the pad's set-up, the keys pressed, then the state expected after them.
// Rows are filled by position, so a new field must be added at the same place in each row.
struct PadCase {
    // Becomes part of the test's name, so it must be unique among the rows and hold only letters
    // and digits.
    const char* label;
    bool isDouble;
    double value;
    std::optional<double> min;
    double max;
    const char* keys;
    const char* text;    // the sheet's text afterwards
    // Differs from the text only when that is empty: the display then shows "0".
    const char* display; // what the display shows
    // While true, the next digit or point replaces the text instead of extending it: 42 then "7"
    // gives "7", not "427". Clearing sets it again, but deleting down to an empty text does not.
    bool untouched;
    const char* digits; // enabled digits 1..9,0
    // False on integer pads, once a typed text holds a point, and at four characters, where a
    // point would leave no room for a digit. An untouched initial "100.0" still accepts one, since
    // it gets replaced.
    bool decimal;
    // False when the text is empty or "0", as there is nothing to take away.
    bool canDelete;
    double appliedValue; // what APPLY sends now
};

class NumberPadTable : public ::testing::TestWithParam<PadCase> {};

// Apply is pressed last, so the text and key checks see the state just as the keys left it.
TEST_P(NumberPadTable, keysGiveTextEnabledKeysAndAppliedValue) {
    const PadCase& c = GetParam();
    PadRecorder r;
    NumberPadBottomDrawerState s(makePad(r, c.value, c.isDouble, c.min, c.max));
    press(s, QString::fromLatin1(c.keys));
    EXPECT_EQ(s.text(), QString::fromLatin1(c.text));
    EXPECT_EQ(s.displayText(), QString::fromLatin1(c.display));
    EXPECT_EQ(s.untouched(), c.untouched);
    EXPECT_EQ(digitPattern(s), QString::fromLatin1(c.digits));
    EXPECT_EQ(s.canDecimal(), c.decimal);
    EXPECT_EQ(s.canDelete(), c.canDelete);
    s.apply();
    // Stops the test here if nothing was applied, since the next line reads the first element.
    ASSERT_EQ(r.applied.size(), 1u);
    // Allows a few units of rounding in the last place, for fractions reached by adding or
    // subtracting 1.
    EXPECT_DOUBLE_EQ(r.applied[0], c.appliedValue);
}

const std::optional<double> none = std::nullopt;

// Five characters is the limit for typing: "0.123", "32767" and "100.0" refuse further digits.
// Limits act while digits are typed: with max 255, "2 5 6" passes through 25 to 256 and becomes
// "255"; with min 10, a first "2" becomes "10". Deleting is not limited: 15 becomes "1", and only
// apply raises it to 10. An initial 600 above max 512 likewise stays visible and is applied as
// 512. The lambda at the end names the tests after their labels.
INSTANTIATE_TEST_SUITE_P(
    Cases, NumberPadTable,
    ::testing::Values(
        // label, double, value, min, max, keys, text, display, untouched, digits, point, del, apply
        PadCase{"intInitial", false, 42, none, 99999, "", "42", "42", true, "1111111111", false,
                true, 42},
        PadCase{"intFirstDigitReplaces", false, 42, none, 99999, "7", "7", "7", false, "1111111111",
                false, true, 7},
        PadCase{"intSecondDigitAppends", false, 42, none, 99999, "7 5", "75", "75", false,
                "1111111111", false, true, 75},
        PadCase{"doublePointReplaces", true, 2.5, none, 99999, ".", "0.", "0.", false, "1111111111",
                false, true, 0},
        PadCase{"doublePointThenDigit", true, 2.5, none, 99999, ". 5", "0.5", "0.5", false,
                "1111111111", false, true, 0.5},
        PadCase{"doubleWholeInitial", true, 100, none, 99999, "", "100.0", "100.0", true,
                "0000000000", true, true, 100},
        PadCase{"doubleWholePoint", true, 100, none, 99999, ".", "0.", "0.", false, "1111111111",
                false, true, 0},
        PadCase{"doubleWholeDelete", true, 100, none, 99999, "<", "100.", "100.", false,
                "1111111111", false, true, 100},
        PadCase{"maxLimits", false, 0, none, 255, "2 5 6", "255", "255", false, "1111111111", false,
                true, 255},
        PadCase{"minRaisesZero", false, 1, 1.0, 512, "0", "1", "1", false, "1111111111", false,
                true, 1},
        PadCase{"clearEmpties", false, 12, none, 99999, "C", "", "0", true, "1111111110", false,
                false, 0},
        PadCase{"zeroAfterPointAppends", true, 0, none, 99999, "1 . 0 5", "1.05", "1.05", false,
                "1111111111", false, true, 1.05},
        PadCase{"zeroAfterPointKept", true, 0, none, 99999, "1 . 0", "1.0", "1.0", false,
                "1111111111", false, true, 1},
        PadCase{"fiveCharsDisableDigits", true, 0, none, 99999, ". 1 2 3", "0.123", "0.123", false,
                "0000000000", false, true, 0.123},
        PadCase{"fourCharsDisablePoint", true, 0, none, 99999, "1 2 3 4", "1234", "1234", false,
                "1111111111", false, true, 1234},
        // deleting may leave the text below the minimum; apply still sends a value in range
        PadCase{"deleteBelowMinAppliesMin", false, 15, 10.0, 99999, "<", "1", "1", false,
                "1111111111", false, true, 10},
        PadCase{"clearUnderMinAppliesMin", false, 12, 1.0, 512, "C", "", "0", true, "1111111110",
                false, false, 1},
        PadCase{"initialAboveMaxAppliesMax", false, 600, 1.0, 512, "", "600", "600", true,
                "1111111111", false, true, 512},
        PadCase{"nanInitialShowsZero", false, std::nan(""), none, 255, "", "0", "0", true,
                "1111111110", false, false, 0},
        PadCase{"clearedLoopTimeAppliesMin", true, 2, 0.5, 99999, "C", "", "0", true, "1111111110",
                true, false, 0.5},
        PadCase{"nudgeDownFloorsAtZero", true, 0.5, none, 99999, "-", "0", "0", false, "1111111110",
                true, false, 0},
        PadCase{"nudgeUpKeepsDigits", true, 2.3, none, 99999, "+", "3.3", "3.3", false,
                "1111111111", false, true, 3.3},
        PadCase{"nudgeDownKeepsDigits", true, 2.3, none, 99999, "-", "1.3", "1.3", false,
                "1111111111", false, true, 1.3},
        PadCase{"nudgeCarriesDigit", false, 99, none, 99999, "+", "100", "100", false, "1111111111",
                false, true, 100},
        PadCase{"nudgeRespectsMax", false, 255, none, 255, "+", "255", "255", false, "1111111111",
                false, true, 255},
        PadCase{"fiveDigitInitial", false, 32767, none, 32767, "", "32767", "32767", true,
                "0000000000", false, true, 32767},
        PadCase{"deleteToEmpty", false, 5, none, 99999, "<", "", "0", false, "1111111110", false,
                false, 0},
        PadCase{"zeroRefusedOnZero", false, 0, none, 99999, "0", "0", "0", true, "1111111110",
                false, false, 0},
        PadCase{"nudgeOnEmpty", false, 5, none, 99999, "< +", "1", "1", false, "1111111111", false,
                true, 1},
        PadCase{"fractionInitialShortest", true, 0.1, none, 99999, "", "0.1", "0.1", true,
                "1111111111", true, true, 0.1},
        PadCase{"firstDigitRaisedToMin", false, 15, 10.0, 99999, "2", "10", "10", false,
                "1111111111", false, true, 10},
        PadCase{"fractionAboveMaxIsMax", true, 0, none, 255, "2 5 5 . 5", "255", "255", false,
                "1111111111", true, true, 255},
        PadCase{"zerosAfterPointThenDigit", true, 0, none, 99999, ". 0 0 5", "0.005", "0.005",
                false, "0000000000", false, true, 0.005},
        PadCase{"nudgeOnWholeDoubleInitial", true, 100, none, 99999, "+", "101", "101", false,
                "1111111111", true, true, 101}),
    [](const ::testing::TestParamInfo<PadCase>& i) { return std::string(i.param.label); });

// numberToText writes a whole double without a fraction, while initialText gives it ".0", so 100
// opens as "100.0". Integer pads cut the fraction off rather than round: 49.8 becomes "49". Text
// that is unfinished or no number reads as 0, but a trailing point is accepted, so "255." is 255.
TEST(NumberPad, textConversions) {
    EXPECT_EQ(NumberPadBottomDrawerState::numberToText(2.5, true), "2.5");
    EXPECT_EQ(NumberPadBottomDrawerState::numberToText(255, true), "255");
    EXPECT_EQ(NumberPadBottomDrawerState::numberToText(49.8, false), "49");
    EXPECT_EQ(NumberPadBottomDrawerState::initialText(100, true), "100.0");
    EXPECT_EQ(NumberPadBottomDrawerState::initialText(0, true), "0.0");
    EXPECT_EQ(NumberPadBottomDrawerState::initialText(49.80392156862745, false), "49");
    EXPECT_EQ(NumberPadBottomDrawerState::textToNumber("255."), 255);
    EXPECT_EQ(NumberPadBottomDrawerState::textToNumber("0."), 0);
    EXPECT_EQ(NumberPadBottomDrawerState::textToNumber("."), 0);
    EXPECT_EQ(NumberPadBottomDrawerState::textToNumber(""), 0);
    EXPECT_EQ(NumberPadBottomDrawerState::textToNumber("1e"), 0);
}

TEST(NumberPad, applyNextAndPreviousCommitThenCloseThenChain) {
    PadRecorder r;
    auto cfg = makePad(r, 0, false);
    cfg.next = [&r] { r.events.push_back("next"); };
    NumberPadBottomDrawerState s(cfg);
    QObject::connect(&s, &NumberPadBottomDrawerState::closeRequested,
                     [&r] { r.events.push_back("close"); });
    // One of the two callbacks is enough to show the pair of buttons; the one without a callback
    // is merely disabled.
    EXPECT_TRUE(s.showsPreviousNext());
    EXPECT_TRUE(s.hasNext());
    EXPECT_FALSE(s.hasPrevious());
    press(s, "1 2");
    s.pressPrevious(); // no previous callback: disabled, nothing happens
    EXPECT_TRUE(r.applied.empty());
    s.pressNext();
    ASSERT_EQ(r.applied, std::vector<double>{12});
    // next runs only once the route is gone
    EXPECT_EQ(r.events, (std::vector<QString>{"close"}));
    // Plays the view's part by reporting the sheet removed, which releases the pending next.
    s.routeRemoved();
    EXPECT_EQ(r.events, (std::vector<QString>{"close", "next"}));
}

// The same description starts several states in turn, and the recorder is cleared between them so
// that each block checks its own previews.
TEST(NumberPad, livePreviewSendsTypedValuesAndTakesThemBack) {
    PadRecorder r;
    auto cfg = makePad(r, 7, false, 0.0, 255);
    cfg.onPreview = [&r](double v) { r.previews.push_back(v); };
    {
        NumberPadBottomDrawerState s(cfg);
        EXPECT_TRUE(s.hasPreview());
        press(s, "L 2 0 0");
        // Switching LIVE on sends the current 7 at once; the digits then send 2, 20 and 200 as the
        // text grows.
        EXPECT_EQ(r.previews, (std::vector<double>{7, 2, 20, 200}));
        // deleting, clearing and the point send no preview
        press(s, "< C");
        EXPECT_EQ(r.previews.size(), 4u);
        s.dismiss(); // close button
        s.routeRemoved();
        // Closing without apply sends the initial 7 once more, undoing the preview for whoever
        // received it.
        EXPECT_EQ(r.previews, (std::vector<double>{7, 2, 20, 200, 7}));
        EXPECT_TRUE(r.applied.empty());
    }
    r.previews.clear();
    {
        NumberPadBottomDrawerState s(cfg);
        press(s, "L 2 0");
        s.apply();
        s.routeRemoved();
        // After apply there is no trailing 7: taking the preview back here would override the
        // value just applied.
        EXPECT_EQ(r.previews, (std::vector<double>{7, 2, 20}));
        EXPECT_EQ(r.applied, std::vector<double>{20});
    }
    r.previews.clear();
    {
        // switched off after previews: the initial value once; closing afterwards sends nothing
        NumberPadBottomDrawerState s(cfg);
        press(s, "L 5 L");
        EXPECT_EQ(r.previews, (std::vector<double>{7, 5, 7}));
        s.routeRemoved();
        EXPECT_EQ(r.previews.size(), 3u);
    }
    r.previews.clear();
    {
        // without LIVE nothing is previewed
        NumberPadBottomDrawerState s(cfg);
        press(s, "5");
        s.routeRemoved();
        EXPECT_TRUE(r.previews.empty());
    }
}

// Typing 0 after "1." changes the text to "1.0" but not the value, so nothing is sent. The
// following 5 makes "1.05", and its preview shows that the silent zero was kept in the text.
TEST(NumberPad, zeroDigitAfterPointSendsNoPreview) {
    PadRecorder r;
    auto cfg = makePad(r, 0, true);
    cfg.onPreview = [&r](double v) { r.previews.push_back(v); };
    NumberPadBottomDrawerState s(cfg);
    press(s, "L 1 .");
    // Drops what the opening keys sent, leaving only the effect of the keys under test.
    r.previews.clear();
    press(s, "0");
    EXPECT_TRUE(r.previews.empty());
    press(s, "5");
    EXPECT_EQ(r.previews, std::vector<double>{1.05});
}

// Together the ranges cover 0 to 255 without a gap. They are listed out of order on purpose of the
// test: stepping must follow the values, not the list.
std::vector<NumberPadSegment> speeds() {
    return {{"Fast", 128, 255}, {"Off", 0, 9}, {"Slow", 10, 127}}; // any order
}

TEST(NumberPad, segmentCarouselAndArrows) {
    PadRecorder r;
    auto cfg = makePad(r, 50, false, 0.0, 255);
    cfg.segments = speeds();
    NumberPadBottomDrawerState s(cfg);
    ASSERT_TRUE(s.hasCarousel());
    EXPECT_EQ(s.segmentName(), "Slow");
    EXPECT_EQ(s.segmentRange(), "10 - 127");
    EXPECT_TRUE(s.showsSegmentSlider());
    EXPECT_EQ(s.segmentSliderFrom(), 10);
    EXPECT_EQ(s.segmentSliderTo(), 127);
    // One division per whole step: 127 - 10 = 117.
    EXPECT_EQ(s.segmentSliderDivisions(), 117);
    // Stepping lands on the low end of the neighbouring segment, so 50 in "Slow" goes to 128, not
    // to a matching position within "Fast".
    s.stepSegment(1);
    EXPECT_EQ(s.text(), "128");
    EXPECT_EQ(s.segmentName(), "Fast");
    EXPECT_FALSE(s.canStepSegmentRight());
    EXPECT_TRUE(s.canStepSegmentLeft());
    s.stepSegment(-1);
    s.stepSegment(-1);
    EXPECT_EQ(s.text(), "0");
    EXPECT_EQ(s.segmentName(), "Off");
    // a swipe to the left moves on, a slow one does nothing
    s.swipeSegment(-250);
    EXPECT_EQ(s.text(), "10");
    s.swipeSegment(150);
    EXPECT_EQ(s.text(), "10");
    // A positive swipe moves to the lower segment. 150 was ignored and 201 counts, so the
    // threshold lies between them.
    s.swipeSegment(201);
    EXPECT_EQ(s.text(), "0");
    // The slider's position is rounded to a whole value, 6.6 to 7, not cut to 6.
    s.moveSegmentSlider(6.6);
    EXPECT_EQ(s.text(), "7");
}

// 15 lies between 0-9 and 20-29. From such a gap, stepping goes to the nearest segment on that
// side, at its low end: 0 downwards, 20 upwards. A segment with an empty name reads "unnamed",
// which keeps it apart from "no segment".
TEST(NumberPad, segmentGapShowsNoSegment) {
    PadRecorder r;
    auto cfg = makePad(r, 15, false, 0.0, 255);
    cfg.segments = std::vector<NumberPadSegment>{{"", 0, 9}, {"B", 20, 29}};
    NumberPadBottomDrawerState s(cfg);
    EXPECT_EQ(s.segmentName(), "no segment");
    EXPECT_EQ(s.segmentRange(), " ");
    EXPECT_FALSE(s.showsSegmentSlider());
    s.stepSegment(-1);
    EXPECT_EQ(s.text(), "0");
    EXPECT_EQ(s.segmentName(), "unnamed");
    // Back into the gap, since the step down has moved the value to 0.
    s.setValue(15);
    s.stepSegment(1);
    EXPECT_EQ(s.text(), "20");
}

TEST(NumberPad, segmentRangesInPercentUnits) {
    PadRecorder r;
    auto cfg = makePad(r, 60, false, 0.0, 100);
    cfg.segmentUnitsPerDmx = 100.0 / 255.0;
    cfg.segments = std::vector<NumberPadSegment>{{"Low", 0, 127}, {"High", 128, 255}};
    NumberPadBottomDrawerState s(cfg);
    EXPECT_EQ(s.segmentName(), "High"); // 60 % is DMX 153
    // 128 * 100 / 255 is about 50.2, and the low end is rounded up to 51: 50 % would be 127.5 in
    // DMX, below the segment's start.
    EXPECT_EQ(s.segmentLow(s.segments()[1]), 51);
    EXPECT_EQ(s.segmentHigh(s.segments()[1]), 100);
    EXPECT_EQ(s.segmentSliderFrom(), 51);
    EXPECT_EQ(s.segmentSliderTo(), 100);
}

TEST(NumberPad, singleSegmentShowsNoCarousel) {
    PadRecorder r;
    auto cfg = makePad(r, 60, false, 0.0, 255);
    cfg.segments = std::vector<NumberPadSegment>{{"All", 0, 255}};
    NumberPadBottomDrawerState s(cfg);
    EXPECT_FALSE(s.hasCarousel());
    EXPECT_FALSE(s.showsSegmentSlider());
}

// handleKey returns true for keys the pad uses and false for others, such as A. A comma counts as
// the point, so the result does not depend on the keyboard's decimal key.
TEST(NumberPad, hardwareKeys) {
    PadRecorder r;
    NumberPadBottomDrawerState s(makePad(r, 0, true));
    int closes = 0;
    QObject::connect(&s, &NumberPadBottomDrawerState::closeRequested, [&] { ++closes; });
    EXPECT_TRUE(s.handleKey(Qt::Key_1, "1"));
    EXPECT_TRUE(s.handleKey(Qt::Key_Comma, ","));
    EXPECT_TRUE(s.handleKey(Qt::Key_5, "5"));
    EXPECT_EQ(s.text(), "1.5");
    EXPECT_FALSE(s.handleKey(Qt::Key_A, "a"));
    EXPECT_TRUE(s.handleKey(Qt::Key_Backspace, ""));
    EXPECT_TRUE(s.handleKey(Qt::Key_Backspace, "")); // held key: repeat events delete again
    // Two deletions take "1.5" to "1." and then to "1".
    EXPECT_EQ(s.text(), "1");
    // Escape asks to close without applying, while Enter applies the text as it stands.
    EXPECT_TRUE(s.handleKey(Qt::Key_Escape, ""));
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(r.applied.empty());
    EXPECT_TRUE(s.handleKey(Qt::Key_Enter, ""));
    EXPECT_EQ(r.applied, std::vector<double>{1});
}

TEST(NumberPad, accentDefaultsToBlue) {
    PadRecorder r;
    auto cfg = makePad(r, 0, false);
    NumberPadBottomDrawerState a(cfg);
    EXPECT_EQ(a.accentColor(), QColor::fromRgba(0xFF1F8CF9));
    cfg.color = QColor(Qt::red);
    NumberPadBottomDrawerState b(cfg);
    EXPECT_EQ(b.accentColor(), QColor(Qt::red));
}

} // namespace

// A typed value beyond the range is brought to its nearest end (at each key, or only when
// applied for a pad that limits on apply); what apply hands on is always within the range.
TEST(NumberPad, valueBroughtIntoRange) {
    // Each row starts at its minimum with the text untouched, so the first digit replaces it.
    struct Case {
        double min, max;
        bool clampOnApply;
        const char* keys;
        const char* text;
        double applied;
    };
    // In the first rows 600 is cut to 512 at the last key, so a following delete works on the cut
    // text and leaves "51". With limits 10 to 20 at each key, "1" turns into "10", and adding 5
    // makes 105, which drops to 20.
    const Case cases[] = {
        {1, 512, false, "6 0 0", "512", 512},
        {1, 512, false, "6 0 0 <", "51", 51},
        {1, 512, false, "C 9 9 9", "512", 512},
        // Limited at each key, "1" becomes the minimum 10 and "15" cannot be typed.
        {10, 20, false, "1 5", "20", 20},
        // Limited on apply, every value of the range can be typed.
        {10, 20, true, "1 5", "15", 15},
        {10, 20, true, "1", "1", 10},
        {10, 20, true, "2 5", "25", 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.keys) + (c.clampOnApply ? " on apply" : ""));
        PadRecorder r;
        auto cfg = makePad(r, c.min, false, c.min, c.max);
        cfg.clampOnApply = c.clampOnApply;
        NumberPadBottomDrawerState s(cfg);
        press(s, QString::fromLatin1(c.keys));
        EXPECT_EQ(s.text(), c.text);
        // Without a word: no text the sheet offers its view speaks of the range.
        const QMetaObject* meta = s.metaObject();
        // Starts at the class's own properties, skipping those inherited from its base classes.
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            const QMetaProperty p = meta->property(i);
            if (p.metaType() != QMetaType::fromType<QString>()) continue;
            // Looks at the property's value, not its name, and matches lower case only.
            EXPECT_FALSE(p.read(&s).toString().contains(QStringLiteral("range")))
                << p.name() << ": " << p.read(&s).toString().toStdString();
        }
        s.apply();
        // Comparing the whole list also checks that apply sent exactly one value.
        EXPECT_EQ(r.applied, std::vector<double>{c.applied});
    }
}
