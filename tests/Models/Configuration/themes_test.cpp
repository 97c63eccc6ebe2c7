#include "Models/Configuration/themes.h"

#include "Controllers/Helpers/qml_registry.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <gtest/gtest.h>
#include <memory>

namespace {

using kl::KLThemes;
using kl::KLThemeTextStyle;

TEST(KLThemes, MainTextThemeTable) {
    const kl::KLTextTheme t = KLThemes::klMainTextTheme();
    const QColor white(Qt::white);
    const struct {
        const char* role;
        KLThemeTextStyle style;
        double size;
        int weight;
        QColor color;
        double lineHeight;
    } rows[] = {
        {"displayLarge", t.displayLarge, 112, 200, white, 0},
        {"displayMedium", t.displayMedium, 64, 500, white, 0},
        {"displaySmall", t.displaySmall, 45, 500, white, 0},
        {"headlineMedium", t.headlineMedium, 34, 600, white, 0},
        {"headlineSmall", t.headlineSmall, 26, 200, white, 0.65},
        {"titleLarge", t.titleLarge, 24, 700, white, 0},
        {"titleMedium", t.titleMedium, 20, 400, white, 1.0},
        {"titleSmall", t.titleSmall, 18, 400, white, 0},
        {"bodyLarge", t.bodyLarge, 14, 700, QColor::fromRgba(0xFFFFCCBC), 0},
        {"bodyMedium", t.bodyMedium, 16, 500, white, 0},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(r.style.family, "Gilroy") << r.role;
        EXPECT_EQ(r.style.size, r.size) << r.role;
        EXPECT_EQ(r.style.weight, r.weight) << r.role;
        EXPECT_EQ(r.style.color.rgba(), r.color.rgba()) << r.role;
        EXPECT_DOUBLE_EQ(r.style.lineHeight, r.lineHeight) << r.role;
        EXPECT_EQ(r.style.font().pixelSize(), qRound(r.size)) << r.role;
        EXPECT_EQ(r.style.font().weight(), r.weight) << r.role;
    }
}

TEST(KLThemes, MainThemeInputBordersAreDarkThenBlue) {
    const kl::KLTheme t = KLThemes::klMainTheme();
    EXPECT_TRUE(t.dark);
    EXPECT_EQ(t.primarySwatch.rgba(), 0xFF3AA8E4u);
    EXPECT_EQ(t.primaryTextTheme, KLThemes::klMainTextTheme());
    EXPECT_EQ(t.unselectedWidgetColor, QColor(Qt::white));
    EXPECT_EQ(t.tabIndicatorColor, QColor(Qt::white));
    EXPECT_TRUE(t.circularFloatingActionButton);
    EXPECT_EQ(t.appBarTitleSpacing, 48);
    EXPECT_FALSE(t.iosPageTransitions); // desktop keeps its default transition

    const kl::KLInputDecorationTheme& in = t.inputDecoration;
    EXPECT_TRUE(in.enabledBorder.underline);
    EXPECT_EQ(in.enabledBorder.color.rgba(), 0xFF192732u); // blackBackground
    EXPECT_TRUE(in.focusedBorder.underline);
    EXPECT_EQ(in.focusedBorder.color.rgba(), 0xFF1F8CF9u); // blue
    EXPECT_EQ(in.enabledBorder.topRadius, 4);
    EXPECT_EQ(in.focusedBorder.topRadius, 4);
    EXPECT_TRUE(in.floatingLabelAuto);
    EXPECT_TRUE(in.floatingLabelAlignStart);
    EXPECT_FALSE(in.isDense);
    EXPECT_FALSE(in.isCollapsed);
    EXPECT_FALSE(in.filled);
    EXPECT_EQ(in.labelStyle.size, 16);
    EXPECT_EQ(in.hintStyle.size, 12);
}

TEST(KLThemes, DarkFormThemeInputBordersAreGreyThenWhite) {
    const kl::KLTheme t = KLThemes::klDarkFormTheme();
    EXPECT_TRUE(t.dark);
    EXPECT_EQ(t.primaryTextTheme, KLThemes::klMainTextTheme());
    const kl::KLInputDecorationTheme& in = t.inputDecoration;
    EXPECT_EQ(in.enabledBorder.color.rgba(), 0xFF2B3136u); // greyListItem
    EXPECT_EQ(in.focusedBorder.color.rgba(), 0xFFFFFFFFu);
    EXPECT_EQ(in.enabledBorder.topRadius, 4);
    EXPECT_TRUE(in.focusedBorder.underline);
    // Label and suffix in the timeline style, helper and hint in its light variant.
    EXPECT_EQ(in.labelStyle, in.suffixStyle);
    EXPECT_EQ(in.labelStyle.size, 16);
    EXPECT_EQ(in.labelStyle.color, QColor(Qt::white));
    EXPECT_EQ(in.helperStyle, in.hintStyle);
    EXPECT_NE(in.helperStyle, in.labelStyle);
    EXPECT_FALSE(in.filled);
    EXPECT_LT(t.appBarTitleSpacing, 0);
    EXPECT_FALSE(t.circularFloatingActionButton);
}

TEST(KLThemes, QmlBindsToTheSingleton) {
    kl::runQmlRegistrations();
    QQmlEngine engine;
    QQmlComponent c(&engine);
    c.setData(R"(
import QtQuick
import Kelvora 1.0
QtObject {
    property color body: KLThemes.mainTextTheme.bodyLarge.color
    property int bodySize: KLThemes.mainTextTheme.bodyLarge.font.pixelSize
    property color focused: KLThemes.mainTheme.inputDecoration.focusedBorder.color
    property color formIdle: KLThemes.darkFormTheme.inputDecoration.enabledBorder.color
    property real headlineLine: KLThemes.mainTextTheme.headlineSmall.lineHeight
}
)",
              QUrl("qrc:/test.qml"));
    std::unique_ptr<QObject> o(c.create());
    ASSERT_TRUE(o) << c.errorString().toStdString();
    EXPECT_EQ(o->property("body").value<QColor>().rgba(), 0xFFFFCCBCu);
    EXPECT_EQ(o->property("bodySize").toInt(), 14);
    EXPECT_EQ(o->property("focused").value<QColor>().rgba(), 0xFF1F8CF9u);
    EXPECT_EQ(o->property("formIdle").value<QColor>().rgba(), 0xFF2B3136u);
    EXPECT_DOUBLE_EQ(o->property("headlineLine").toDouble(), 0.65);
}

} // namespace
