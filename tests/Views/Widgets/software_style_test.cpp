// The Material controls' feedback and backgrounds under the software scene graph: a hover or
// a press changes pixels on the control only, and backgrounds drawn with a shadow are there.
// Run with QT_QUICK_BACKEND=software (as the test runs do); a GPU-drawn window is skipped.
#include "Views/Widgets/software_style_fixes.h"
#include "Views/qml_test_support.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

const QByteArray kControls = R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
Rectangle {
    width: 1000; height: 800
    color: "#202020"
    Button { objectName: "button"; x: 400; y: 100; text: "NEXT"; hoverEnabled: true }
    Button { objectName: "flatButton"; x: 400; y: 200; text: "SAVE!"; flat: true; hoverEnabled: true }
    ToolButton { objectName: "toolButton"; x: 400; y: 300; text: "X"; hoverEnabled: true }
    RoundButton { objectName: "roundButton"; x: 400; y: 400; text: "+"; hoverEnabled: true }
    TabBar {
        x: 300; y: 500; width: 400
        TabButton { objectName: "tabButton"; text: "SHOWS"; hoverEnabled: true }
        TabButton { text: "PANELS" }
    }
    ItemDelegate { objectName: "delegate"; x: 300; y: 600; width: 400; text: "WHITE OUT"; hoverEnabled: true }
}
)";

QRect changedBetween(const QImage& a, const QImage& b) {
    QRect r;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y)
        for (int x = 0; x < std::min(a.width(), b.width()); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) r |= QRect(x, y, 1, 1);
    return r;
}

QImage grabAfter(QQuickWindow* w, int ms) {
    QTest::qWait(ms);
    return w->grabWindow();
}

class SoftwareStyle : public ::testing::TestWithParam<const char*> {};

// Every changed pixel of a hover and of a press lies on the control; before the repair the
// whole highlight was drawn in a box at the window's top-left.
TEST_P(SoftwareStyle, feedbackLandsOnTheControl) {
    kltest::QmlWindow w;
    if (!kl::drawnInSoftware(w.window.get())) GTEST_SKIP() << "drawn by a GPU";
    ASSERT_TRUE(w.loadData(kControls));
    QQuickItem* control = w.find(QString::fromLatin1(GetParam()));
    ASSERT_TRUE(control);
    const QRect bounds = control->mapRectToScene(control->boundingRect()).toAlignedRect();
    const QPoint centre = bounds.center();
    // Outside the control, away from it (the window's corner included).
    QTest::mouseMove(w.window.get(), QPoint(5, 790));
    const QImage idle = grabAfter(w.window.get(), 100);

    QTest::mouseMove(w.window.get(), centre);
    const QImage hovered = grabAfter(w.window.get(), 400);
    const QRect hoverChange = changedBetween(idle, hovered);
    EXPECT_FALSE(hoverChange.isEmpty()) << "no hover highlight";
    EXPECT_TRUE(bounds.contains(hoverChange))
        << "hover changed " << hoverChange.x() << "," << hoverChange.y() << " "
        << hoverChange.width() << "x" << hoverChange.height();

    QTest::mousePress(w.window.get(), Qt::LeftButton, Qt::NoModifier, centre);
    const QImage pressed = grabAfter(w.window.get(), 150);
    const QRect pressChange = changedBetween(hovered, pressed);
    QTest::mouseRelease(w.window.get(), Qt::LeftButton, Qt::NoModifier, centre);
    EXPECT_FALSE(pressChange.isEmpty()) << "no press feedback";
    EXPECT_TRUE(bounds.contains(pressChange))
        << "press changed " << pressChange.x() << "," << pressChange.y() << " "
        << pressChange.width() << "x" << pressChange.height();
    // The fading wave after the release stays on the control too.
    const QRect fadeChange = changedBetween(pressed, grabAfter(w.window.get(), 120));
    EXPECT_TRUE(fadeChange.isEmpty() || bounds.contains(fadeChange));
}

INSTANTIATE_TEST_SUITE_P(Controls, SoftwareStyle,
                         ::testing::Values("button", "flatButton", "toolButton", "roundButton",
                                           "tabButton", "delegate"));

// Backgrounds that the style draws with a shadow (a raised button, a popup's body) are drawn,
// in their own colour over what lies below.
TEST(SoftwareStyleBackgrounds, raisedButtonsAndPopupsHaveTheirBackground) {
    kltest::QmlWindow w;
    if (!kl::drawnInSoftware(w.window.get())) GTEST_SKIP() << "drawn by a GPU";
    QQuickItem* root = w.loadData(R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
Rectangle {
    width: 1000; height: 800
    color: "#ff0000"
    Material.theme: Material.Dark
    Button { objectName: "button"; x: 100; y: 100; width: 200; text: " " }
    Popup {
        objectName: "popup"; x: 400; y: 300; width: 300; height: 200
        visible: true; closePolicy: Popup.NoAutoClose
    }
}
)");
    ASSERT_TRUE(root);
    const QImage shot = grabAfter(w.window.get(), 300);
    const QRgb red = qRgb(255, 0, 0);
    EXPECT_NE(shot.pixel(200, 124), red) << "the button has no background";
    EXPECT_NE(shot.pixel(550, 400), red) << "the popup has no body";
}

} // namespace
