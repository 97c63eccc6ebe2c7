#pragma once
// The named colours shared by every screen. C++ code uses the constants directly
// (kl::KLColors::blue); QML reads the same values from the singleton "KLColors" of the Kelvora
// module (KLColorsObject below).

#include <QColor>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <map>

namespace kl {

// A primary colour with a map of shades (50..900), as a material swatch has.
struct MaterialSwatch {
    QColor primary;
    std::map<int, QColor> shades;
    // The shade, or the primary colour for a shade the swatch does not have.
    QColor shade(int s) const {
        auto it = shades.find(s);
        return it == shades.end() ? primary : it->second;
    }
};

struct KLColors {
    // 0xAARRGGBB as a colour.
    static QColor argb(quint32 v) { return QColor::fromRgba(v); }
    // The colour with alpha (opacity × 255) rounded, the usual "with opacity" rule.
    static QColor withOpacity(const QColor& c, double opacity);

    static inline const QColor blackBackground = argb(0xFF192732);
    static inline const QColor darkerBlackBackground = argb(0xFF081016);
    static inline const QColor transparentBackground = argb(0x66323232);
    // What a modal sheet, dialog or drawer lays over the page behind it.
    static inline const QColor modalVeil = argb(0x8A000000);
    static inline const QColor blue = argb(0xFF1F8CF9);
    static inline const QColor darkBlue = argb(0xFF0673E0);
    static inline const QColor zazezevuBlue = argb(0xFF282BF6);
    static inline const QColor postAttachmentBlue = argb(0xFF282BF6);
    static inline const QColor postAttachmentPurple = argb(0xFF4A00BD);
    static inline const QColor purple = argb(0xFF641FF9);
    static inline const QColor darkPurple = argb(0xFF4B06E0);
    static inline const QColor red = argb(0xFFF92A1F);
    static inline const QColor darkRed = argb(0xFFE01106);
    static inline const QColor orange = argb(0xFFF95D1F);
    static inline const QColor darkOrange = argb(0xFFE04406);
    static inline const QColor lightOrange = argb(0xFFFF9664);
    static inline const QColor creatorGreen = argb(0xFF2A9D8F);
    static inline const QColor neonYellow = argb(0xFFF2F225);
    static inline const QColor neonGreen = argb(0xFF75F422);
    static inline const QColor neonRed = argb(0xFFF72140);
    static inline const QColor neonBlue = argb(0xFF264DEF);
    static inline const QColor greyListItem = argb(0xFF2B3136);
    static inline const QColor lightGrey = argb(0xFFCBD3DA);
    static inline const QColor darkGrey = argb(0xFF1A1A1A);
    static inline const QColor textBlue = argb(0xFFA3D1FF);
    static inline const QColor textRed = argb(0xFFFFD0CE);
    static inline const QColor textOrange = argb(0xFFFFC6B0);
    static inline const QColor textPurple = argb(0xFFAEA3C5);
    static inline const QColor miniconsoleWhite = argb(0xFFFFFFFF);
    static inline const QColor miniconsoleSelected = argb(0xFFFFFFFF);
    static inline const QColor miniconsoleGrey = argb(0xFF616161);
    static inline const QColor miniconsoleGreen = argb(0xFF2A9D8F);    // creatorGreen
    static inline const QColor miniconsoleOrange = argb(0xFFE04406);   // darkOrange
    static inline const QColor miniconsoleOrangeOn = argb(0xFFF95D1F); // orange
    static inline const QColor miniconsoleCyan = argb(0xFF3AA8E4);     // blueMaterial
    static inline const QColor miniconsoleError = argb(0xFFF44336);

    // Colours outside the named set that several widgets use.
    static inline const QColor deepOrange = argb(0xFFFF5722);
    static inline const QColor keyIcon = argb(0xFFDBF6FF);

    // Shades of `blue`: opacity 1.0 at 50 down to 0.1 at 900.
    static const std::map<int, QColor>& blueSwatch();
    // Main colour 0xFF3AA8E4 with the shades of blueSwatch.
    static const MaterialSwatch& blueMaterial();
    // `blueMaterial` shade 100 (blue at opacity 0.9).
    static QColor miniconsoleCyanOn();

    // Help walkthrough topic -> dialog colour.
    static const std::map<QString, QColor>& helpColors();
    // The topic's colour, darkBlue for a topic without an entry.
    static QColor helpColor(const QString& topic);
};

// QML face of KLColors: singleton "KLColors" in module Kelvora 1.0.
class KLColorsObject : public QObject {
    Q_OBJECT
#define KL_COLOR_PROP(n)                                                                           \
    Q_PROPERTY(QColor n READ n CONSTANT)                                                           \
public:                                                                                            \
    QColor n() const {                                                                             \
        return KLColors::n;                                                                        \
    }                                                                                              \
                                                                                                   \
private:
    KL_COLOR_PROP(blackBackground)
    KL_COLOR_PROP(darkerBlackBackground)
    KL_COLOR_PROP(transparentBackground)
    KL_COLOR_PROP(modalVeil)
    KL_COLOR_PROP(blue)
    KL_COLOR_PROP(darkBlue)
    KL_COLOR_PROP(zazezevuBlue)
    KL_COLOR_PROP(postAttachmentBlue)
    KL_COLOR_PROP(postAttachmentPurple)
    KL_COLOR_PROP(purple)
    KL_COLOR_PROP(darkPurple)
    KL_COLOR_PROP(red)
    KL_COLOR_PROP(darkRed)
    KL_COLOR_PROP(orange)
    KL_COLOR_PROP(darkOrange)
    KL_COLOR_PROP(lightOrange)
    KL_COLOR_PROP(creatorGreen)
    KL_COLOR_PROP(neonYellow)
    KL_COLOR_PROP(neonGreen)
    KL_COLOR_PROP(neonRed)
    KL_COLOR_PROP(neonBlue)
    KL_COLOR_PROP(greyListItem)
    KL_COLOR_PROP(lightGrey)
    KL_COLOR_PROP(darkGrey)
    KL_COLOR_PROP(textBlue)
    KL_COLOR_PROP(textRed)
    KL_COLOR_PROP(textOrange)
    KL_COLOR_PROP(textPurple)
    KL_COLOR_PROP(miniconsoleWhite)
    KL_COLOR_PROP(miniconsoleSelected)
    KL_COLOR_PROP(miniconsoleGrey)
    KL_COLOR_PROP(miniconsoleGreen)
    KL_COLOR_PROP(miniconsoleOrange)
    KL_COLOR_PROP(miniconsoleOrangeOn)
    KL_COLOR_PROP(miniconsoleCyan)
    KL_COLOR_PROP(miniconsoleError)
    KL_COLOR_PROP(deepOrange)
    KL_COLOR_PROP(keyIcon)
#undef KL_COLOR_PROP
    Q_PROPERTY(QColor blueMaterial READ blueMaterial CONSTANT)
    Q_PROPERTY(QColor miniconsoleCyanOn READ miniconsoleCyanOn CONSTANT)
    Q_PROPERTY(QVariantMap helpColors READ helpColors CONSTANT)

public:
    using QObject::QObject;
    QColor blueMaterial() const {
        return KLColors::blueMaterial().primary;
    }
    QColor miniconsoleCyanOn() const {
        return KLColors::miniconsoleCyanOn();
    }
    QVariantMap helpColors() const;

    Q_INVOKABLE QColor blueShade(int shade) const {
        return KLColors::blueMaterial().shade(shade);
    }
    Q_INVOKABLE QColor helpColor(const QString& topic) const {
        return KLColors::helpColor(topic);
    }
    Q_INVOKABLE QColor withOpacity(const QColor& c, double opacity) const {
        return KLColors::withOpacity(c, opacity);
    }
    Q_INVOKABLE QColor withAlpha(const QColor& c, int alpha) const {
        QColor r = c;
        r.setAlpha(alpha);
        return r;
    }
};

} // namespace kl
