// The flat background of wide lines (KLLineBackground): clear at rest, the hover and press tints
// laid over the ground under a real mouse, the list's highlight on a highlighted line, no tint on
// a disabled one, and a darker tint on a light ground.
#include "Views/qml_test_support.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

const QByteArray kLines = R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
Rectangle {
    width: 1000; height: 800
    color: "#202020"
    ItemDelegate { id: plain; objectName: "plain"; y: 100; width: 900; text: "Spot 1"
                   hoverEnabled: true; background: KLLineBackground { control: plain } }
    ItemDelegate { id: off; objectName: "off"; y: 200; width: 900; text: "Spot 2"; enabled: false
                   hoverEnabled: true; background: KLLineBackground { control: off } }
    ItemDelegate { id: lit; objectName: "lit"; y: 300; width: 900; text: "Spot 3"
                   highlighted: true; background: KLLineBackground { control: lit } }
    ItemDelegate { objectName: "styleLit"; y: 500; width: 900; text: "Spot 5"; highlighted: true }
    Rectangle {
        y: 400; width: 900; height: 60; color: "#eeeeee"
        ItemDelegate { id: light; objectName: "light"; width: 900; text: "Spot 4"
                       hoverEnabled: true
                       background: KLLineBackground { control: light; onLight: true } }
    }
}
)";

// The colour drawn near the line's right end, clear of its text.
QColor drawnOn(kltest::QmlWindow& w, QQuickItem* line) {
    const QPointF p = line->mapToScene(QPointF(line->width() - 10, line->height() / 2));
    return w.window->grabWindow().pixelColor(p.toPoint());
}

QPoint centreOf(QQuickItem* line) {
    return line->mapToScene(QPointF(line->width() / 2, line->height() / 2)).toPoint();
}

// `alpha` of `over` laid on `ground`, per channel.
QColor laid(QColor ground, QColor over, double alpha) {
    auto mix = [alpha](int g, int o) { return int(g + (o - g) * alpha + 0.5); };
    return QColor(mix(ground.red(), over.red()), mix(ground.green(), over.green()),
                  mix(ground.blue(), over.blue()));
}

void expectNear(QColor got, QColor want, const char* what) {
    const int d = std::max({std::abs(got.red() - want.red()), std::abs(got.green() - want.green()),
                            std::abs(got.blue() - want.blue())});
    EXPECT_LE(d, 2) << what << ": drew " << got.name().toStdString() << ", wanted "
                    << want.name().toStdString();
}

TEST(LineBackground, TintsFollowTheMouseOverTheGround) {
    kltest::QmlWindow w;
    ASSERT_TRUE(w.loadData(kLines));
    QQuickItem* plain = w.find("plain");
    QQuickItem* off = w.find("off");
    QQuickItem* lit = w.find("lit");
    QQuickItem* light = w.find("light");
    ASSERT_TRUE(plain && off && lit && light && w.find("styleLit"));
    const QColor dark("#202020"), pale("#eeeeee");
    const double hover = 0x14 / 255.0, press = 0x33 / 255.0;

    QTest::mouseMove(w.window.get(), QPoint(995, 795));
    kltest::settle();
    expectNear(drawnOn(w, plain), dark, "at rest");
    // A highlighted line as the style's own background draws one.
    expectNear(drawnOn(w, lit), drawnOn(w, w.find("styleLit")), "highlighted");
    EXPECT_NE(drawnOn(w, lit), dark);

    QTest::mouseMove(w.window.get(), centreOf(plain));
    kltest::settle();
    expectNear(drawnOn(w, plain), laid(dark, Qt::white, hover), "hovered");
    QTest::mousePress(w.window.get(), Qt::LeftButton, Qt::NoModifier, centreOf(plain));
    kltest::settle();
    expectNear(drawnOn(w, plain), laid(dark, Qt::white, press), "pressed");
    QTest::mouseRelease(w.window.get(), Qt::LeftButton, Qt::NoModifier, centreOf(plain));
    QTest::mouseMove(w.window.get(), QPoint(995, 795));
    kltest::settle();
    expectNear(drawnOn(w, plain), dark, "left");

    QTest::mouseMove(w.window.get(), centreOf(off));
    kltest::settle();
    expectNear(drawnOn(w, off), dark, "disabled, hovered");

    QTest::mouseMove(w.window.get(), centreOf(light));
    kltest::settle();
    expectNear(drawnOn(w, light), laid(pale, Qt::black, hover), "hovered on a light ground");
}

} // namespace
