#pragma once
// Gradients, box decorations and the desktop layout helpers shared by the screens.
//
// A KLGradient runs between two alignment points (-1..1 on each axis: -1 left/top, +1
// right/bottom) through its colour stops. A KLBoxDecoration is what a decorated box paints:
// a fill colour or gradient, corner radii and shadows. QML shows either with KLDecoratedBox:
//   KLDecoratedBox { decoration: KLBoxDecorations.buildBackgroundGradient(KLGradients.greyGradient)
//   }

#include <QColor>
#include <QLinearGradient>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QQuickPaintedItem>
#include <QRectF>
#include <QVariant>
#include <optional>
#include <utility>

namespace kl {

class KLGradient {
    Q_GADGET
    Q_PROPERTY(QPointF begin MEMBER begin)
    Q_PROPERTY(QPointF end MEMBER end)
public:
    QPointF begin{-1, 0};
    QPointF end{1, 0};
    QList<std::pair<double, QColor>> stops;

    // The gradient laid over a rectangle.
    QLinearGradient toLinear(const QRectF& rect) const;
    bool operator==(const KLGradient& o) const {
        return begin == o.begin && end == o.end && stops == o.stops;
    }
};

struct KLGradients {
    static const KLGradient& greyGradient();
    static const KLGradient& timelineItemLeft();
    static const KLGradient& timelineItemRight();
    static const KLGradient& grayVertGradient();
    static const KLGradient& bluePurpleHorizontalGradient();
    static const KLGradient& purpleBlueHorizontalGradient();
    static const KLGradient& mainMenuGradient();
};

struct KLBoxShadow {
    QColor color;
    QPointF offset;
    double blurRadius = 0;
    double spreadRadius = 0;
    bool operator==(const KLBoxShadow&) const = default;
};

class KLBoxDecoration {
    Q_GADGET
    Q_PROPERTY(QColor color MEMBER color)
    Q_PROPERTY(bool hasGradient READ hasGradient)
public:
    QColor color = Qt::transparent;
    std::optional<KLGradient> gradient;
    // Corner radii: top-left, top-right, bottom-right, bottom-left.
    double topLeft = 0, topRight = 0, bottomRight = 0, bottomLeft = 0;
    QList<KLBoxShadow> shadows;

    bool hasGradient() const { return gradient.has_value(); }
    bool operator==(const KLBoxDecoration& o) const {
        return color == o.color && gradient == o.gradient && topLeft == o.topLeft &&
               topRight == o.topRight && bottomRight == o.bottomRight &&
               bottomLeft == o.bottomLeft && shadows == o.shadows;
    }
};

struct KLBoxDecorations {
    // Filled with the gradient, no shadows (full-page backgrounds).
    static KLBoxDecoration buildBackgroundGradient(const KLGradient& gradient);
    // The device-name strip: square top, bottom corners of radius 24, one grey 900 shadow.
    static KLBoxDecoration buildDeviceNameBottomRadius(const QColor& color);
    // Slider tracks: the colour at 0 and 0.4, black at 0.6 and 1, left to right.
    static KLGradient buildSliderGradient(const QColor& color);
};

// The window-width test of desktop layouts: at least 900 logical pixels.
inline constexpr double kWideDesktopWidth = 900.0;
inline bool isWideDesktop(double windowWidth) {
    return windowWidth >= kWideDesktopWidth;
}
// DesktopConstrained: the width its child gets, centred (every user passes 1100).
inline double desktopConstrainedWidth(double available, double maxWidth = 1100.0) {
    return available < maxWidth ? available : maxWidth;
}
// DesktopTopInset: what the child sees as the top inset.
inline constexpr double kDesktopTopInsetExtra = 16.0;

// QML singletons "KLGradients" and "KLBoxDecorations" (and the layout helpers).
class KLGradientsObject : public QObject {
    Q_OBJECT
    Q_PROPERTY(kl::KLGradient greyGradient READ greyGradient CONSTANT)
    Q_PROPERTY(kl::KLGradient timelineItemLeft READ timelineItemLeft CONSTANT)
    Q_PROPERTY(kl::KLGradient timelineItemRight READ timelineItemRight CONSTANT)
    Q_PROPERTY(kl::KLGradient grayVertGradient READ grayVertGradient CONSTANT)
    Q_PROPERTY(
        kl::KLGradient bluePurpleHorizontalGradient READ bluePurpleHorizontalGradient CONSTANT)
    Q_PROPERTY(
        kl::KLGradient purpleBlueHorizontalGradient READ purpleBlueHorizontalGradient CONSTANT)
    Q_PROPERTY(kl::KLGradient mainMenuGradient READ mainMenuGradient CONSTANT)
public:
    using QObject::QObject;
    KLGradient greyGradient() const { return KLGradients::greyGradient(); }
    KLGradient timelineItemLeft() const { return KLGradients::timelineItemLeft(); }
    KLGradient timelineItemRight() const { return KLGradients::timelineItemRight(); }
    KLGradient grayVertGradient() const { return KLGradients::grayVertGradient(); }
    KLGradient bluePurpleHorizontalGradient() const {
        return KLGradients::bluePurpleHorizontalGradient();
    }
    KLGradient purpleBlueHorizontalGradient() const {
        return KLGradients::purpleBlueHorizontalGradient();
    }
    KLGradient mainMenuGradient() const { return KLGradients::mainMenuGradient(); }
};

class KLBoxDecorationsObject : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE kl::KLBoxDecoration buildBackgroundGradient(const kl::KLGradient& g) const {
        return KLBoxDecorations::buildBackgroundGradient(g);
    }
    Q_INVOKABLE kl::KLBoxDecoration buildDeviceNameBottomRadius(const QColor& c) const {
        return KLBoxDecorations::buildDeviceNameBottomRadius(c);
    }
    Q_INVOKABLE kl::KLGradient buildSliderGradient(const QColor& c) const {
        return KLBoxDecorations::buildSliderGradient(c);
    }
    Q_INVOKABLE bool isWideDesktop(double windowWidth) const {
        return kl::isWideDesktop(windowWidth);
    }
    Q_INVOKABLE double desktopConstrainedWidth(double available, double maxWidth) const {
        return kl::desktopConstrainedWidth(available, maxWidth);
    }
};

// Paints a KLBoxDecoration (or a bare gradient) over its box.
class KLDecoratedBox : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(
        kl::KLBoxDecoration decoration READ decoration WRITE setDecoration NOTIFY decorationChanged)
    Q_PROPERTY(
        QVariant gradient READ gradientVariant WRITE setGradientVariant NOTIFY decorationChanged)
public:
    explicit KLDecoratedBox(QQuickItem* parent = nullptr);
    KLBoxDecoration decoration() const { return _decoration; }
    void setDecoration(const KLBoxDecoration& d);
    QVariant gradientVariant() const;
    void setGradientVariant(const QVariant& v);
    void paint(QPainter* painter) override;

signals:
    void decorationChanged();

private:
    KLBoxDecoration _decoration;
};

} // namespace kl

Q_DECLARE_METATYPE(kl::KLGradient)
Q_DECLARE_METATYPE(kl::KLBoxDecoration)
