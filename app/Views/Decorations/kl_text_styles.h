#pragma once
// The shared text styles. Every style names the family "Gilroy"; the application maps that
// family onto the bundled text face when it loads its fonts (loadApplicationFonts), so the
// name stays the one every style and page uses.
//
// C++: kl::KLTextStyles::timeline.font() gives the QFont, .color the colour (or none).
// QML: KLTextStyles.timeline.font / .color / .hasColor (singleton "KLTextStyles").

#include <QColor>
#include <QFont>
#include <QObject>
#include <optional>

namespace kl {

inline constexpr const char* kTextFamily = "Gilroy";

struct KLTextStyleSpec {
    int size = 16;    // logical pixels
    int weight = 400; // CSS-like 100..900
    std::optional<QColor> color;

    QFont font() const;
    // The colour of the style, or `fallback` for a style that takes its colour from its place.
    QColor colorOr(const QColor& fallback) const { return color.value_or(fallback); }
};

// One style as a QML value: font, colour and whether the style has a colour of its own.
class KLTextStyle {
    Q_GADGET
    Q_PROPERTY(QFont font READ font CONSTANT)
    Q_PROPERTY(QColor color READ color CONSTANT)
    Q_PROPERTY(bool hasColor READ hasColor CONSTANT)
    Q_PROPERTY(int size READ size CONSTANT)
    Q_PROPERTY(int weight READ weight CONSTANT)
public:
    KLTextStyle() = default;
    explicit KLTextStyle(const KLTextStyleSpec& s) : _spec(s) {}
    QFont font() const { return _spec.font(); }
    // A style without its own colour reads as white, the usual foreground on dark screens.
    QColor color() const { return _spec.colorOr(Qt::white); }
    bool hasColor() const { return _spec.color.has_value(); }
    int size() const { return _spec.size; }
    int weight() const { return _spec.weight; }

private:
    KLTextStyleSpec _spec;
};

struct KLTextStyles {
    static const KLTextStyleSpec timeline;
    static const KLTextStyleSpec whiteButton;
    static const KLTextStyleSpec listSubtitle;
    static const KLTextStyleSpec subHeader;
    static const KLTextStyleSpec listTitle;
    static const KLTextStyleSpec header;
    static const KLTextStyleSpec boldWhite;
    static const KLTextStyleSpec timelineBold;
    static const KLTextStyleSpec timelineLight;
    static const KLTextStyleSpec generalText;
    static const KLTextStyleSpec generalCyanText;
    static const KLTextStyleSpec genericButton;
    static const KLTextStyleSpec genericTitle;
    static const KLTextStyleSpec formLabel;
    static const KLTextStyleSpec formHint;
    static const KLTextStyleSpec formSuffix;
    static const KLTextStyleSpec formHelper;
    static const KLTextStyleSpec textFormText;
    static const KLTextStyleSpec darkText;

    // App-bar titles: laid out in `header` within available / s (s = 14 / 20) and then scaled
    // down, never up, to fit. Given the title's natural one-line width at the header size and
    // the available width, the scale to draw it with (0.7..1).
    static double appBarTitleScale(double naturalWidth, double availableWidth);
};

class KLTextStylesObject : public QObject {
    Q_OBJECT
#define KL_STYLE_PROP(n)                                                                           \
    Q_PROPERTY(kl::KLTextStyle n READ n CONSTANT)                                                  \
public:                                                                                            \
    kl::KLTextStyle n() const {                                                                    \
        return KLTextStyle(KLTextStyles::n);                                                       \
    }                                                                                              \
                                                                                                   \
private:
    KL_STYLE_PROP(timeline)
    KL_STYLE_PROP(whiteButton)
    KL_STYLE_PROP(listSubtitle)
    KL_STYLE_PROP(subHeader)
    KL_STYLE_PROP(listTitle)
    KL_STYLE_PROP(header)
    KL_STYLE_PROP(boldWhite)
    KL_STYLE_PROP(timelineBold)
    KL_STYLE_PROP(timelineLight)
    KL_STYLE_PROP(generalText)
    KL_STYLE_PROP(generalCyanText)
    KL_STYLE_PROP(genericButton)
    KL_STYLE_PROP(genericTitle)
    KL_STYLE_PROP(formLabel)
    KL_STYLE_PROP(formHint)
    KL_STYLE_PROP(formSuffix)
    KL_STYLE_PROP(formHelper)
    KL_STYLE_PROP(textFormText)
    KL_STYLE_PROP(darkText)
#undef KL_STYLE_PROP
    Q_PROPERTY(QString family READ family CONSTANT)

public:
    using QObject::QObject;
    QString family() const {
        return QString::fromLatin1(kTextFamily);
    }
    // A font of the family at any size and weight (for texts the styles do not cover).
    Q_INVOKABLE QFont font(int pixelSize, int weight) const {
        return KLTextStyleSpec{pixelSize, weight, std::nullopt}.font();
    }
    Q_INVOKABLE double appBarTitleScale(double naturalWidth, double availableWidth) const {
        return KLTextStyles::appBarTitleScale(naturalWidth, availableWidth);
    }
};

} // namespace kl

Q_DECLARE_METATYPE(kl::KLTextStyle)
