/*
 * Exercises the DMX fader twice, first as a bare state object and then as the QML item built on
 * it. The state tests set a level, a mode, names or colours and read back the derived texts,
 * colours and lengths, while level changes come out through onChanged. The view tests load a small
 * QML snippet whose handler writes each reported level back into value, then click children by
 * object name. The number pad opens on a delay, so those tests install a virtual clock before the
 * click and advance it by 350 ms before looking for the pad.
 */
#include "Views/Widgets/dmx_fader.h"

#include "Controllers/Helpers/clock.h"
#include "Views/Decorations/kl_colors.h"
#include "Views/qml_test_support.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using kl::EffectsPanelDMXSliderState;
using kl::KLColors;

namespace {

// Records what the state reports without writing it back, so the state keeps its starting value
// through a whole test. The callback captures this, so a Fader has to stay at the address where it
// was built.
struct Fader {
    EffectsPanelDMXSliderState s;
    std::vector<double> sent;
    Fader(double value, bool percentage = false) {
        s.setValue(value);
        s.setIsPercentage(percentage);
        s.onChanged = [this](double v) { sent.push_back(v); };
    }
};

TEST(DmxFader, displayAndStepButtonsInBothModes) {
    // 255 is the top of the range: the up button is disabled, and calling stepUp() anyway reports
    // nothing. The same holds for stepDown() at 0 further on.
    Fader dmx(255);
    EXPECT_FALSE(dmx.s.upEnabled());
    EXPECT_EQ(dmx.s.displayText(), "255");
    EXPECT_EQ(dmx.s.valueFontSize(), 25);
    dmx.s.stepUp();
    EXPECT_TRUE(dmx.sent.empty());
    Fader pct(255, true);
    EXPECT_EQ(pct.s.displayText(), "100%");
    EXPECT_EQ(pct.s.valueFontSize(), 20);
    Fader zero(0);
    EXPECT_FALSE(zero.s.downEnabled());
    zero.s.stepDown();
    EXPECT_TRUE(zero.sent.empty());

    // 127 * 100 / 255 is 49.8, and the text cuts it to 49 rather than rounding it up. A step in
    // percent mode is one percent of 255, so 2.55, and it is added to the real level and not to
    // the shown 49: 127 + 2.55 = 129.55.
    Fader f(127, true);
    EXPECT_EQ(f.s.displayText(), "49%");
    f.s.stepUp();
    ASSERT_EQ(f.sent.size(), 1u);
    EXPECT_DOUBLE_EQ(f.sent[0], 129.55);
    // A step past an end stops at that end: 254.5 + 2.55 would be 257.05 and becomes 255, and 1.5
    // - 2.55 would be -1.05 and becomes 0.
    Fader nearTop(254.5, true);
    nearTop.s.stepUp();
    EXPECT_EQ(nearTop.sent, std::vector<double>{255});
    Fader nearBottom(1.5, true);
    nearBottom.s.stepDown();
    EXPECT_EQ(nearBottom.sent, std::vector<double>{0});
    // Both steps start from 10, because the recorder does not feed 11 back into the state. The
    // second report is therefore 9 and not 10.
    Fader plain(10);
    plain.s.stepUp();
    plain.s.stepDown();
    EXPECT_EQ(plain.sent, (std::vector<double>{11, 9}));
}

TEST(DmxFader, dragFollowsNearPointerAndCreepsTowardsAFarOne) {
    Fader f(10);
    // The pointer is 190 away from level 10, so the level moves by a single unit to 11. The next
    // target, 105, is 95 away from the unchanged 10, which is near enough to be taken over
    // directly.
    f.s.dragTo(200);
    EXPECT_EQ(f.sent, std::vector<double>{11});
    f.s.dragTo(105);
    EXPECT_EQ(f.sent.back(), 105);
    // The same creep works downwards: 20 is 230 below 250, so the level drops by one.
    Fader high(250);
    high.s.dragTo(20);
    EXPECT_EQ(high.sent, std::vector<double>{249});
    Fader exact(110);
    exact.s.dragTo(10); // a gap of exactly 100 creeps
    EXPECT_EQ(exact.sent, std::vector<double>{109});
    // Positions are counted from the top of the track, so 0 is full level and the track length is
    // level 0. Halfway down, 100 of 200, gives 127.5, and a pointer above the track is held at
    // 255.
    EXPECT_DOUBLE_EQ(EffectsPanelDMXSliderState::levelAtTrackPosition(0, 200), 255);
    EXPECT_DOUBLE_EQ(EffectsPanelDMXSliderState::levelAtTrackPosition(200, 200), 0);
    EXPECT_DOUBLE_EQ(EffectsPanelDMXSliderState::levelAtTrackPosition(-5, 200), 255);
    EXPECT_DOUBLE_EQ(EffectsPanelDMXSliderState::levelAtTrackPosition(100, 200), 127.5);
}

TEST(DmxFader, colourChosenOnceAndDimmedWhenExcluded) {
    // The match ignores case and finds a colour word inside a longer name. A name without a known
    // colour word, such as "Pan", falls back to the plain blue, which is a different constant from
    // neonBlue.
    EXPECT_EQ(kl::matchNeonColor("Dimmer Blue"), KLColors::neonBlue);
    EXPECT_EQ(kl::matchNeonColor("RED"), KLColors::neonRed);
    EXPECT_EQ(kl::matchNeonColor("green"), KLColors::neonGreen);
    EXPECT_EQ(kl::matchNeonColor("Warm White"), QColor(Qt::white));
    EXPECT_EQ(kl::matchNeonColor("Amber"), KLColors::neonYellow);
    EXPECT_EQ(kl::matchNeonColor("Pan"), KLColors::blue);
    // With both words in the name, blue wins here. A change to how the words are searched can
    // alter this result.
    EXPECT_EQ(kl::matchNeonColor("blue red"), KLColors::neonBlue);

    // Each channel loses 200 and stops at 0: 249 becomes 49, while 42 and 31 become 0. The second
    // case shows that the alpha of 10 is not kept, since the result is fully opaque.
    EXPECT_EQ(EffectsPanelDMXSliderState::darkenColor(QColor(249, 42, 31)), QColor(49, 0, 0));
    EXPECT_EQ(EffectsPanelDMXSliderState::darkenColor(QColor(255, 255, 255, 10)),
              QColor(55, 55, 55, 255));

    EffectsPanelDMXSliderState s;
    s.setName("Red");
    EXPECT_EQ(s.faderColor(), KLColors::blue); // before first shown
    s.firstShown();
    EXPECT_EQ(s.faderColor(), KLColors::neonRed);
    s.setName("Blue");
    s.setColor(Qt::green);
    EXPECT_EQ(s.faderColor(), KLColors::neonRed); // kept while shown
    // While the fader is active, the level doubles as the alpha of the track colour, so 100 gives
    // alpha 100.
    s.setValue(100);
    EXPECT_EQ(s.activeTrackColor().alpha(), 100);
    // An inactive fader uses the darkened form of the colour it settled on when first shown, for
    // track and thumb alike. The alpha no longer follows the level of 100, because darkenColor
    // returns an opaque colour.
    s.setIsActive(false);
    EXPECT_EQ(s.activeTrackColor(), EffectsPanelDMXSliderState::darkenColor(KLColors::neonRed));
    EXPECT_EQ(s.thumbColor(), EffectsPanelDMXSliderState::darkenColor(KLColors::neonRed));
    EXPECT_EQ(s.valueTextColor(), KLColors::greyListItem);
}

TEST(DmxFader, multiValuesBarAndStrips) {
    EffectsPanelDMXSliderState s;
    s.measure(515); // track 400
    s.measure(100); // measured once only
    EXPECT_EQ(s.trackLength(), 400);
    // The bar is as long as the highest value needs: 200 / 255 * 400 = 313.7. The single-value
    // track turns transparent meanwhile, and a strip is capped at the bar length, so a request for
    // 400 also gives 313.7.
    s.setMultiValues({{200, Qt::red}, {50, Qt::blue}});
    EXPECT_NEAR(s.multiBarLength(), 313.7, 0.05);
    EXPECT_EQ(s.activeTrackColor(), QColor(Qt::transparent));
    EXPECT_EQ(s.stripLength(50), 50);
    EXPECT_NEAR(s.stripLength(400), 313.7, 0.05);
    // 20 / 255 * 400 would be 31.4, which is below the minimum bar length of 60.
    s.setMultiValues({{20, Qt::red}, {10, Qt::blue}});
    EXPECT_EQ(s.multiBarLength(), 60);
}

TEST(DmxFader, numberPadInPercentMode) {
    Fader f(127, true);
    f.s.setName("Red");
    f.s.setSegments(std::vector<kl::NumberPadSegment>{{"a", 0, 127}, {"b", 128, 255}});
    auto pad = f.s.numberPadConfig();
    EXPECT_EQ(pad.name, "Set Value of Red");
    // The pad receives the exact percentage, although it edits whole numbers and would show 49.
    // Passing the cut value would change the level when the pad is applied without typing.
    EXPECT_DOUBLE_EQ(pad.value, 49.80392156862745);
    EXPECT_FALSE(pad.isDouble);
    EXPECT_EQ(pad.min, 0);
    EXPECT_EQ(pad.max, 100);
    EXPECT_DOUBLE_EQ(pad.segmentUnitsPerDmx, 0.39215686274509803);
    ASSERT_TRUE(pad.segments);
    EXPECT_EQ(pad.segments->size(), 2u);
    // Pad values are percentages and are turned back into levels: 50 * 255 / 100 = 127.5. Preview
    // and apply both arrive through onChanged, so the owner sees one stream of levels.
    pad.onApply(50);
    EXPECT_EQ(f.sent, std::vector<double>{127.5});
    pad.onPreview(100);
    EXPECT_EQ(f.sent.back(), 255);

    // In DMX mode the pad works in raw levels up to 255 with a factor of 1, and 200 passes through
    // unchanged. Segments stay unset when the fader was given none.
    Fader d(12);
    auto p2 = d.s.numberPadConfig();
    EXPECT_EQ(p2.max, 255);
    EXPECT_DOUBLE_EQ(p2.segmentUnitsPerDmx, 1.0);
    EXPECT_FALSE(p2.segments);
    p2.onApply(200);
    EXPECT_EQ(d.sent, std::vector<double>{200});
}

TEST(DmxFader, toggleAndLabelVisibility) {
    EffectsPanelDMXSliderState s;
    EXPECT_FALSE(s.showsToggle());
    EXPECT_FALSE(s.showsLabel());
    std::vector<bool> toggles;
    // Setting the handler is enough to make the toggle appear. Hiding it afterwards affects what
    // is shown, while toggle() still reports to the handler.
    s.onToggle = [&](bool b) { toggles.push_back(b); };
    EXPECT_TRUE(s.showsToggle());
    s.setHideToggle(true);
    EXPECT_FALSE(s.showsToggle());
    s.toggle(false);
    EXPECT_EQ(toggles, std::vector<bool>{false});
}

TEST(DmxFaderView, clicksAndNumberPadReachTheOwner) {
    kltest::QmlWindow w;
    // Unlike the recorder above, this handler assigns the reported level to value, so the item
    // moves on after each report and the property can be read as the result.
    QQuickItem* fader = w.loadData(R"(
import QtQuick
import "."
EffectsPanelDMXSlider {
    id: f
    objectName: "fader"
    height: 400
    name: "Red"
    value: 127
    isPercentage: true
    hasToggle: true
    property var sent: []
    property var toggles: []
    onChanged: (l) => { sent.push(l); value = l }
    onToggled: (on) => toggles.push(on)
}
)");
    ASSERT_TRUE(fader);
    EXPECT_EQ(w.find("fader-value")->property("text").toString(), "49%");
    EXPECT_EQ(w.find("fader-label")->property("text").toString(), "Red");
    ASSERT_TRUE(w.click("fader-up"));
    EXPECT_DOUBLE_EQ(fader->property("value").toDouble(), 129.55);
    ASSERT_TRUE(w.click("fader-switch"));
    EXPECT_EQ(fader->property("toggles").toList(), QVariantList{false});
    auto* state = qvariant_cast<EffectsPanelDMXSliderState*>(fader->property("state"));
    ASSERT_TRUE(state);
    EXPECT_EQ(state->faderColor(), KLColors::neonRed);
    // The item is 400 high and 115 of that is not track, which leaves 285.
    EXPECT_NEAR(state->trackLength(), 400 - 115, 0.01);

    kl::ScopedVirtualClock vc;
    ASSERT_TRUE(w.click("fader-value"));
    vc->advance(350ms);
    kltest::settle();
    ASSERT_EQ(w.host->openDialogs().size(), 1);
    EXPECT_EQ(w.find("pad-title")->property("text").toString(), "Set Value of Red");
    // Typing 5 and 0 replaces the shown percentage with 50, which comes back as level 127.5.
    ASSERT_TRUE(w.click("key-5"));
    ASSERT_TRUE(w.click("key-0"));
    ASSERT_TRUE(w.click("pad-apply"));
    EXPECT_DOUBLE_EQ(fader->property("value").toDouble(), 127.5);
}

// The pad of a fader at 127 in percent mode shows "49"; opening it and applying (or switching
// LIVE on) without typing must leave the channel at 127, not move it to 49 % (124.95).
TEST(DmxFaderView, untouchedNumberPadLeavesTheLevelAlone) {
    kltest::QmlWindow w;
    QQuickItem* fader = w.loadData(R"(
import QtQuick
import "."
EffectsPanelDMXSlider {
    height: 400
    name: "Dimmer"
    value: 127
    isPercentage: true
    property var sent: []
    onChanged: (l) => { sent.push(l); value = l }
}
)");
    ASSERT_TRUE(fader);
    kl::ScopedVirtualClock vc;
    ASSERT_TRUE(w.click("fader-value"));
    vc->advance(350ms);
    kltest::settle();
    EXPECT_EQ(w.find("keypad-value")->property("text").toString(), "49");
    // Switching the preview on reports the current pad value at once and APPLY reports it again,
    // which makes the two entries checked below. Both come from the held 49.8039 percent, so they
    // convert back to 127.
    ASSERT_TRUE(w.click("preview-toggle"));
    ASSERT_TRUE(w.click("pad-apply"));
    const QVariantList sent = fader->property("sent").toList();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_DOUBLE_EQ(sent[0].toDouble(), 127);
    EXPECT_DOUBLE_EQ(sent[1].toDouble(), 127);
    EXPECT_DOUBLE_EQ(fader->property("value").toDouble(), 127);
}

// A quick double tap on the value text (mouse or finger) lands both taps before the pad opens;
// it must open one pad, not two stacked pads that each hand the owner a value.
TEST(DmxFaderView, doubleTapOnTheValueOpensOnePad) {
    kltest::QmlWindow w;
    QQuickItem* fader = w.loadData(R"(
import QtQuick
import "."
EffectsPanelDMXSlider {
    height: 400
    name: "Dimmer"
    value: 100
    isPercentage: false
    property var sent: []
    onChanged: (l) => { sent.push(l); value = l }
}
)");
    ASSERT_TRUE(fader);
    kl::ScopedVirtualClock vc;
    QQuickItem* text = w.find("fader-value");
    ASSERT_TRUE(text);
    const QPoint at = text->mapToScene(QPointF(text->width() / 2, text->height() / 2)).toPoint();
    // The mouse double click and the finger tap that follows all land while the virtual clock
    // stands still, so the delayed opening is still pending for each of them.
    QTest::mouseDClick(w.window.get(), Qt::LeftButton, Qt::NoModifier, at);
    kltest::settle();
    // Kept static so that a repeated run of this test in one process reuses the touch device
    // instead of creating another.
    static QPointingDevice* finger = QTest::createTouchDevice();
    QTest::touchEvent(w.window.get(), finger).press(0, at);
    QTest::touchEvent(w.window.get(), finger).release(0, at);
    kltest::settle();
    vc->advance(350ms);
    kltest::settle();
    EXPECT_EQ(w.host->openDialogs().size(), 1);
    ASSERT_TRUE(w.click("key-7"));
    ASSERT_TRUE(w.click("pad-apply"));
    EXPECT_EQ(w.host->openDialogs().size(), 0);
    // A single entry proves that one pad answered. In DMX mode the typed 7 is the level itself.
    EXPECT_EQ(fader->property("sent").toList(), QVariantList{7.0});

    // Once that pad has closed, a tap opens the next one.
    ASSERT_TRUE(w.click("fader-value"));
    vc->advance(350ms);
    kltest::settle();
    EXPECT_EQ(w.host->openDialogs().size(), 1);
}

} // namespace
