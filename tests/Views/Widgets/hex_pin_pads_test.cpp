/*
 * Tests the hex colour pad and the PIN pad, first through their state objects and then through the
 * bottom sheets that show them. Keys change a text held by the state, the enabled flags follow
 * from its length, and apply or enter passes the result to the callback given at construction. In
 * the sheet test the virtual clock has to be advanced by 350 ms after each show call before the
 * sheet's items can be found.
 */
#include "Views/Widgets/hex_pin_pads.h"

#include "Controllers/Helpers/clock.h"
#include "Views/qml_test_support.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using kl::HexPadBottomDrawerState;
using kl::PINPadBottomDrawerState;

namespace {

TEST(HexPad, expandDoublesThreeDigitsAndFillsShortTexts) {
    // Three digits are the short form and each one is doubled. Other texts below six digits are
    // filled with zeros on the right, so "AB" becomes "AB0000" and an empty text becomes black.
    EXPECT_EQ(HexPadBottomDrawerState::expand("F80"), "FF8800");
    EXPECT_EQ(HexPadBottomDrawerState::expand("AB"), "AB0000");
    EXPECT_EQ(HexPadBottomDrawerState::expand(""), "000000");
    EXPECT_EQ(HexPadBottomDrawerState::expand("1"), "100000");
    EXPECT_EQ(HexPadBottomDrawerState::expand("ABCD"), "ABCD00");
    EXPECT_EQ(HexPadBottomDrawerState::expand("123456"), "123456");
}

TEST(HexPad, fullInitialValueBlocksTypingUntilADelete) {
    std::vector<QString> applied;
    HexPadBottomDrawerState s({[&](const QString& v) { applied.push_back(v); }, "FF8800"});
    EXPECT_FALSE(s.canType());
    EXPECT_TRUE(s.untouched());
    EXPECT_EQ(s.displayText(), "#FF8800");
    // Six digits are the maximum, and a key pressed at that length is dropped. It does not start a
    // new value, even though nothing has been typed yet.
    s.calcButton("A");
    EXPECT_EQ(s.text(), "FF8800");
    s.deleteButton();
    EXPECT_EQ(s.displayText(), "#FF880");
    EXPECT_FALSE(s.untouched());
    EXPECT_TRUE(s.canType());
    // CLEAR keeps the untouched flag; the display is empty without "#"
    HexPadBottomDrawerState t({[&](const QString& v) { applied.push_back(v); }, "123456"});
    t.clear();
    EXPECT_TRUE(t.untouched());
    EXPECT_EQ(t.displayText(), "");
    for (const char* k : {"A", "B", "C"})
        t.calcButton(k);
    int closes = 0;
    QObject::connect(&t, &HexPadBottomDrawerState::closeRequested, [&] { ++closes; });
    // The text holds "ABC" at this point. The expansion happens on apply, so the callback gets
    // "AABBCC", and the close request follows once.
    t.apply();
    EXPECT_EQ(applied, std::vector<QString>{"AABBCC"});
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(t.canDelete() == false);
}

TEST(PinPad, fourDigitsEnableEnterAndBlockDigits) {
    std::vector<int> entered;
    PINPadBottomDrawerState s({[&](int v) { entered.push_back(v); }, "Enter the new PIN"});
    int taps = 0;
    QObject::connect(&s, &PINPadBottomDrawerState::hapticTap, [&] { ++taps; });
    EXPECT_FALSE(s.canDelete());
    for (int d : {0, 0, 4})
        s.calcButton(d);
    EXPECT_FALSE(s.canEnter());
    // Three digits are not enough: enter() does nothing and the callback stays silent.
    s.enter();
    EXPECT_TRUE(entered.empty());
    s.calcButton(2);
    EXPECT_TRUE(s.canEnter());
    EXPECT_FALSE(s.canType());
    EXPECT_EQ(s.bubbles(), (QVariantList{true, true, true, true}));
    s.calcButton(9); // refused
    EXPECT_EQ(s.digits(), "0042");
    // The four accepted digits each gave a tap signal. The refused 9 and the refused enter() gave
    // none.
    EXPECT_EQ(taps, 4);
    // The callback takes a number, so the leading zeros of "0042" are lost and 42 arrives.
    s.enter();
    EXPECT_EQ(entered, std::vector<int>{42});
    s.deleteButton();
    EXPECT_EQ(s.bubbles(), (QVariantList{true, true, true, false}));
    s.clear();
    EXPECT_EQ(s.count(), 0);
}

TEST(PadSheets, hexAndPinViewsDriveTheirStates) {
    kltest::QmlWindow w;
    kl::ScopedVirtualClock vc;
    std::vector<QString> hex;
    kl::showHexPad(nullptr, {[&](const QString& v) { hex.push_back(v); }, "FF8800"});
    vc->advance(350ms);
    kltest::settle();
    EXPECT_EQ(w.find("pad-title")->property("text").toString(), "Set Hex Code");
    EXPECT_EQ(w.find("hex-value")->property("text").toString(), "#FF8800");
    // The starting value already fills all six places, so the keys are disabled until the value is
    // cleared below.
    EXPECT_FALSE(w.find("hex-key-A")->property("keyEnabled").toBool());
    ASSERT_TRUE(w.click("hex-clear"));
    ASSERT_TRUE(w.click("hex-key-F"));
    ASSERT_TRUE(w.click("hex-key-8"));
    ASSERT_TRUE(w.click("hex-key-0"));
    ASSERT_TRUE(w.click("hex-apply"));
    EXPECT_EQ(hex, std::vector<QString>{"FF8800"});
    EXPECT_EQ(w.host->openDialogs().size(), 0);

    std::vector<int> pins;
    kl::showPinPad(nullptr, {[&](int v) { pins.push_back(v); }, "Confirm the new PIN"});
    vc->advance(350ms);
    kltest::settle();
    EXPECT_EQ(w.find("pad-title")->property("text").toString(), "Confirm the new PIN");
    ASSERT_TRUE(w.click("pin-key-7"));
    EXPECT_EQ(w.find("pin-bubble-0")->property("color").value<QColor>(), QColor(Qt::white));
    // The click helper reports success for a disabled button too, so the empty list on the next
    // line is the real check.
    ASSERT_TRUE(w.click("pin-enter")); // disabled with one digit
    EXPECT_TRUE(pins.empty());
    // Closing discards the typed digit without calling the callback.
    ASSERT_TRUE(w.click("pad-close"));
    EXPECT_TRUE(pins.empty());
    EXPECT_EQ(w.host->openDialogs().size(), 0);
}

} // namespace
