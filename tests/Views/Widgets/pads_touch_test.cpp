// Entry pads as technicians use them: keys held by a slow finger and the centred key rows of
// the hex and PIN pads.
#include "Views/Widgets/hex_pin_pads.h"

#include "Controllers/Helpers/clock.h"
#include "Views/qml_test_support.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// A key held down past the press-and-hold time, then released.
int pressesOfHeldKey(bool isDelete, int holdMs) {
    kltest::QmlWindow w;
    QQuickItem* key = w.loadData(QByteArray(R"(
import QtQuick
import "."
PadKey {
    objectName: "key"
    label: "5"
    isDelete: )") + (isDelete ? "true" : "false") +
                                 R"(
    property int presses: 0
    onPressed: presses++
}
)");
    if (!key) return -1;
    const QPoint at = key->mapToScene(QPointF(key->width() / 2, key->height() / 2)).toPoint();
    QTest::mousePress(w.window.get(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::qWait(holdMs);
    QTest::mouseRelease(w.window.get(), Qt::LeftButton, Qt::NoModifier, at);
    kltest::settle();
    return key->property("presses").toInt();
}

struct HoldCase {
    const char* label;
    bool isDelete;
    int holdMs;
    int atLeast;
    int atMost;
};

class PadKeyHold : public ::testing::TestWithParam<HoldCase> {};

// A character key must not lose its press to a slow finger; a held delete key deletes as soon
// as the hold is recognised and keeps deleting.
TEST_P(PadKeyHold, heldKeysStillAct) {
    const HoldCase& c = GetParam();
    const int n = pressesOfHeldKey(c.isDelete, c.holdMs);
    EXPECT_GE(n, c.atLeast);
    EXPECT_LE(n, c.atMost);
}

INSTANTIATE_TEST_SUITE_P(Cases, PadKeyHold,
                         ::testing::Values(HoldCase{"digitTapped", false, 0, 1, 1},
                                           HoldCase{"digitHeld", false, 1000, 1, 1},
                                           HoldCase{"deleteTapped", true, 0, 1, 1},
                                           HoldCase{"deleteHeldJustPastHold", true, 860, 1, 3},
                                           HoldCase{"deleteHeld", true, 1100, 2, 10}),
                         [](const auto& i) { return std::string(i.param.label); });

// Centre of a row of keys, from its first key's left edge to its last key's right edge.
double rowCentre(kltest::QmlWindow& w, const char* first, const char* last) {
    QQuickItem* a = w.find(first);
    QQuickItem* b = w.find(last);
    if (!a || !b) return -1;
    const double left = a->mapToScene(QPointF(0, 0)).x();
    const double right = b->mapToScene(QPointF(b->width(), 0)).x();
    return (left + right) / 2;
}

double itemCentre(kltest::QmlWindow& w, const char* name) {
    QQuickItem* i = w.find(name);
    return i ? i->mapToScene(QPointF(i->width() / 2, 0)).x() : -1;
}

TEST(PadLayout, hexAndPinKeyRowsAreCentred) {
    kltest::QmlWindow w;
    kl::ScopedVirtualClock vc;
    kl::showHexPad(nullptr, {[](const QString&) {}, "FF8800"});
    vc->advance(350ms);
    kltest::settle();
    const double hexCentre = itemCentre(w, "hex-value");
    ASSERT_GT(hexCentre, 0);
    EXPECT_NEAR(rowCentre(w, "hex-key-A", "hex-key-3"), hexCentre, 0.5);
    EXPECT_NEAR(rowCentre(w, "hex-key-E", "hex-key-9"), hexCentre, 0.5);
    EXPECT_NEAR(rowCentre(w, "hex-key-0", "hex-key-delete"), hexCentre, 0.5);
    ASSERT_TRUE(w.click("pad-close"));

    kl::showPinPad(nullptr, {[](int) {}, "Enter the new PIN"});
    vc->advance(350ms);
    kltest::settle();
    const double pinCentre = itemCentre(w, "pin-display");
    ASSERT_GT(pinCentre, 0);
    EXPECT_NEAR(rowCentre(w, "pin-key-1", "pin-key-3"), pinCentre, 0.5);
    EXPECT_NEAR(rowCentre(w, "pin-key-0", "pin-key-delete"), pinCentre, 0.5);
    // the keys still reach the state
    std::vector<int> pins;
    ASSERT_TRUE(w.click("pad-close"));
    kl::showPinPad(nullptr, {[&](int v) { pins.push_back(v); }, "Confirm the new PIN"});
    vc->advance(350ms);
    kltest::settle();
    for (const char* k : {"pin-key-0", "pin-key-9", "pin-key-delete", "pin-key-4", "pin-key-2",
                          "pin-key-7", "pin-enter"})
        ASSERT_TRUE(w.click(k));
    EXPECT_EQ(pins, std::vector<int>{427});
}

} // namespace
