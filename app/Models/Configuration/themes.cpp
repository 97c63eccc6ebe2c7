#include "Models/Configuration/themes.h"

#include "Controllers/Helpers/qml_registry.h"

#include <QQmlEngine>

namespace kl {
namespace {

// The values of the shared palette (KLColors) and text styles (KLTextStyles) that the themes
// are built from, kept here so the themes build on their own.
namespace palette {
const QColor blue = QColor::fromRgba(0xFF1F8CF9);
const QColor blueMaterial = QColor::fromRgba(0xFF3AA8E4);
const QColor greyListItem = QColor::fromRgba(0xFF2B3136);
const QColor blackBackground = QColor::fromRgba(0xFF192732);
const QColor paleBlue = QColor::fromRgba(0xFFDBF6FF);
const QColor white(Qt::white);
} // namespace palette

KLThemeTextStyle style(double size, int weight, QColor color = palette::white,
                       double lineHeight = 0) {
    KLThemeTextStyle s;
    s.size = size;
    s.weight = weight;
    s.color = color;
    s.lineHeight = lineHeight;
    return s;
}

namespace textStyles {
KLThemeTextStyle timeline() {
    return style(16, 400);
}
KLThemeTextStyle timelineLight() {
    return style(12, 200, palette::paleBlue);
}
KLThemeTextStyle formLabel() {
    return style(16, 400, palette::greyListItem);
}
KLThemeTextStyle formHelper() {
    return style(12, 400, palette::greyListItem);
}
KLThemeTextStyle formHint() {
    return style(12, 400, palette::blackBackground);
}
KLThemeTextStyle formSuffix() {
    return style(12, 400, palette::greyListItem);
}
} // namespace textStyles

KLInputBorder underline(const QColor& color) {
    KLInputBorder b;
    b.underline = true;
    b.color = color;
    b.topRadius = 4;
    return b;
}

} // namespace

QFont KLThemeTextStyle::font() const {
    QFont f(family);
    f.setPixelSize(qMax(1, qRound(size)));
    f.setWeight(static_cast<QFont::Weight>(qBound(1, weight, 1000)));
    return f;
}

KLTextTheme KLThemes::klMainTextTheme() {
    KLTextTheme t;
    t.displayLarge = style(112, 200);
    t.displayMedium = style(64, 500);
    t.displaySmall = style(45, 500);
    t.headlineMedium = style(34, 600);
    t.headlineSmall = style(26, 200, palette::white, 0.65);
    t.titleLarge = style(24, 700);
    t.titleMedium = style(20, 400, palette::white, 1.0);
    t.titleSmall = style(18, 400);
    t.bodyLarge = style(14, 700, QColor::fromRgba(0xFFFFCCBC));
    t.bodyMedium = style(16, 500);
    return t;
}

KLTheme KLThemes::klMainTheme() {
    KLTheme t;
    t.dark = true;
    t.primarySwatch = palette::blueMaterial;
    t.primaryTextTheme = klMainTextTheme();
    t.unselectedWidgetColor = palette::white;
    t.circularFloatingActionButton = true;
    t.appBarTitleSpacing = 48;
    KLInputDecorationTheme& in = t.inputDecoration;
    in.labelStyle = textStyles::formLabel();
    in.helperStyle = textStyles::formHelper();
    in.hintStyle = textStyles::formHint();
    in.suffixStyle = textStyles::formSuffix();
    in.enabledBorder = underline(palette::blackBackground);
    in.focusedBorder = underline(palette::blue);
#if defined(Q_OS_IOS) || defined(Q_OS_ANDROID)
    t.iosPageTransitions = true;
#endif
    t.tabIndicatorColor = palette::white;
    return t;
}

KLTheme KLThemes::klDarkFormTheme() {
    KLTheme t;
    t.dark = true;
    t.primaryTextTheme = klMainTextTheme();
    t.unselectedWidgetColor = palette::white;
    t.tabIndicatorColor = palette::white;
    KLInputDecorationTheme& in = t.inputDecoration;
    in.labelStyle = textStyles::timeline();
    in.suffixStyle = textStyles::timeline();
    in.helperStyle = textStyles::timelineLight();
    in.hintStyle = textStyles::timelineLight();
    in.enabledBorder = underline(palette::greyListItem);
    in.focusedBorder = underline(palette::white);
    return t;
}

void KLThemes::applyMaterialStyle() {
    const KLTheme theme = klMainTheme();
    if (qEnvironmentVariableIsEmpty("QT_QUICK_CONTROLS_STYLE"))
        qputenv("QT_QUICK_CONTROLS_STYLE", "Material");
    qputenv("QT_QUICK_CONTROLS_MATERIAL_THEME", "Dark");
    const QByteArray primary = theme.primarySwatch.name().toLatin1();
    qputenv("QT_QUICK_CONTROLS_MATERIAL_PRIMARY", primary);
    qputenv("QT_QUICK_CONTROLS_MATERIAL_ACCENT", primary);
}

namespace {
void registerThemeTypes() {
    qmlRegisterSingletonType<KLThemesObject>(
        "Kelvora", 1, 0, "KLThemes",
        [](QQmlEngine*, QJSEngine*) -> QObject* { return new KLThemesObject(); });
}
} // namespace
KL_REGISTER_QML(registerThemeTypes)

} // namespace kl
