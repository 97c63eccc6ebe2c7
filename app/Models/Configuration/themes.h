#pragma once
// The application's visual themes as plain value records. QML reads them through the
// singleton "KLThemes" of Kelvora 1.0:
//   Text { font: KLThemes.mainTextTheme.bodyLarge.font; color:
//   KLThemes.mainTextTheme.bodyLarge.color }
// The controls use the Material style, dark (applyMaterialStyle, before the engine starts).

#include <QColor>
#include <QFont>
#include <QObject>
#include <QString>

namespace kl {

// A text style: font family, size in logical pixels, weight (100..900), colour, and line
// height as a multiple of the size (0 for the font's own).
struct KLThemeTextStyle {
    Q_GADGET
    Q_PROPERTY(QString family MEMBER family)
    Q_PROPERTY(double size MEMBER size)
    Q_PROPERTY(int weight MEMBER weight)
    Q_PROPERTY(QColor color MEMBER color)
    Q_PROPERTY(double lineHeight MEMBER lineHeight)
    Q_PROPERTY(QFont font READ font)
public:
    QString family = QStringLiteral("Gilroy");
    double size = 14;
    int weight = 400;
    QColor color = QColor(Qt::white);
    double lineHeight = 0;

    QFont font() const;
    bool operator==(const KLThemeTextStyle&) const = default;
};

struct KLTextTheme {
    Q_GADGET
    Q_PROPERTY(kl::KLThemeTextStyle displayLarge MEMBER displayLarge)
    Q_PROPERTY(kl::KLThemeTextStyle displayMedium MEMBER displayMedium)
    Q_PROPERTY(kl::KLThemeTextStyle displaySmall MEMBER displaySmall)
    Q_PROPERTY(kl::KLThemeTextStyle headlineMedium MEMBER headlineMedium)
    Q_PROPERTY(kl::KLThemeTextStyle headlineSmall MEMBER headlineSmall)
    Q_PROPERTY(kl::KLThemeTextStyle titleLarge MEMBER titleLarge)
    Q_PROPERTY(kl::KLThemeTextStyle titleMedium MEMBER titleMedium)
    Q_PROPERTY(kl::KLThemeTextStyle titleSmall MEMBER titleSmall)
    Q_PROPERTY(kl::KLThemeTextStyle bodyLarge MEMBER bodyLarge)
    Q_PROPERTY(kl::KLThemeTextStyle bodyMedium MEMBER bodyMedium)
public:
    KLThemeTextStyle displayLarge, displayMedium, displaySmall, headlineMedium, headlineSmall,
        titleLarge, titleMedium, titleSmall, bodyLarge, bodyMedium;
    bool operator==(const KLTextTheme&) const = default;
};

// An input field border: an underline of one colour with rounded top corners.
struct KLInputBorder {
    Q_GADGET
    Q_PROPERTY(bool underline MEMBER underline)
    Q_PROPERTY(QColor color MEMBER color)
    Q_PROPERTY(double topRadius MEMBER topRadius)
    Q_PROPERTY(double width MEMBER width)
public:
    bool underline = true;
    QColor color;
    double topRadius = 4;
    double width = 1;
    bool operator==(const KLInputBorder&) const = default;
};

struct KLInputDecorationTheme {
    Q_GADGET
    Q_PROPERTY(kl::KLThemeTextStyle labelStyle MEMBER labelStyle)
    Q_PROPERTY(kl::KLThemeTextStyle helperStyle MEMBER helperStyle)
    Q_PROPERTY(kl::KLThemeTextStyle hintStyle MEMBER hintStyle)
    Q_PROPERTY(kl::KLThemeTextStyle suffixStyle MEMBER suffixStyle)
    Q_PROPERTY(bool floatingLabelAuto MEMBER floatingLabelAuto)
    Q_PROPERTY(bool floatingLabelAlignStart MEMBER floatingLabelAlignStart)
    Q_PROPERTY(bool isDense MEMBER isDense)
    Q_PROPERTY(bool isCollapsed MEMBER isCollapsed)
    Q_PROPERTY(bool filled MEMBER filled)
    Q_PROPERTY(kl::KLInputBorder enabledBorder MEMBER enabledBorder)
    Q_PROPERTY(kl::KLInputBorder focusedBorder MEMBER focusedBorder)
public:
    KLThemeTextStyle labelStyle, helperStyle, hintStyle, suffixStyle;
    bool floatingLabelAuto = true;
    bool floatingLabelAlignStart = true;
    bool isDense = false;
    bool isCollapsed = false;
    bool filled = false;
    KLInputBorder enabledBorder, focusedBorder;
    bool operator==(const KLInputDecorationTheme&) const = default;
};

struct KLTheme {
    Q_GADGET
    Q_PROPERTY(bool dark MEMBER dark)
    Q_PROPERTY(QColor primarySwatch MEMBER primarySwatch)
    Q_PROPERTY(kl::KLTextTheme primaryTextTheme MEMBER primaryTextTheme)
    Q_PROPERTY(QColor unselectedWidgetColor MEMBER unselectedWidgetColor)
    Q_PROPERTY(bool circularFloatingActionButton MEMBER circularFloatingActionButton)
    Q_PROPERTY(double appBarTitleSpacing MEMBER appBarTitleSpacing)
    Q_PROPERTY(kl::KLInputDecorationTheme inputDecoration MEMBER inputDecoration)
    Q_PROPERTY(QColor tabIndicatorColor MEMBER tabIndicatorColor)
    Q_PROPERTY(bool iosPageTransitions MEMBER iosPageTransitions)
public:
    bool dark = true;
    QColor primarySwatch; // invalid: the style's default
    KLTextTheme primaryTextTheme;
    QColor unselectedWidgetColor = QColor(Qt::white);
    bool circularFloatingActionButton = false;
    double appBarTitleSpacing = -1; // negative: the style's default
    KLInputDecorationTheme inputDecoration;
    QColor tabIndicatorColor = QColor(Qt::white);
    bool iosPageTransitions = false; // the iOS-style page transition (mobile platforms)
    bool operator==(const KLTheme&) const = default;
};

class KLThemes {
public:
    // Each call builds a new value.
    static KLTheme klMainTheme();
    static KLTextTheme klMainTextTheme();
    static KLTheme klDarkFormTheme();

    // Selects the Material style in its dark variant (with the main theme's primary and
    // accent colour) for Qt Quick Controls; call before the QML engine is created.
    static void applyMaterialStyle();
};

// QML singleton "KLThemes".
class KLThemesObject : public QObject {
    Q_OBJECT
    Q_PROPERTY(kl::KLTheme mainTheme READ mainTheme CONSTANT)
    Q_PROPERTY(kl::KLTextTheme mainTextTheme READ mainTextTheme CONSTANT)
    Q_PROPERTY(kl::KLTheme darkFormTheme READ darkFormTheme CONSTANT)
public:
    explicit KLThemesObject(QObject* parent = nullptr) : QObject(parent) {}
    KLTheme mainTheme() const { return KLThemes::klMainTheme(); }
    KLTextTheme mainTextTheme() const { return KLThemes::klMainTextTheme(); }
    KLTheme darkFormTheme() const { return KLThemes::klDarkFormTheme(); }
};

} // namespace kl
