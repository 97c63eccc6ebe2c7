#pragma once
// Fonts and icons of the application.
//
// The text family every style names is "Gilroy". The application bundles Cantarell (from the
// system's font packages, copied into the resources at configure time) and maps "Gilroy"
// onto it, so styles keep their family name. loadApplicationFonts() runs once; the QML type
// registration of the widgets calls it unless the fonts are loading on their thread
// (startLoadingApplicationFonts), whose starter then waits for them before its first QML.
//
// Icons are SVG files in the resources (qrc:/Views/assets/icons/<name>.svg), drawn in any
// colour by the QML item KLIcon { name: "close"; color: "white" }. OrvanIcons::iconMap lists
// them in a fixed order; the family name "OrvanIcons" is kept for pages that ask for it.

#include <QColor>
#include <QQuickPaintedItem>
#include <QString>
#include <QUrl>
#include <utility>
#include <vector>

namespace kl {

// The colour emoji family that follows the bundled one (the system's font package, listed in
// scripts/deps.sh): the bundled family has no emoji.
inline constexpr const char* kEmojiFamily = "Noto Color Emoji";

// Loads the bundled font files and maps "Gilroy" onto them (then onto the emoji family). Safe to
// call more than once. Returns false when a font file is missing from the resources. When
// startLoadingApplicationFonts() ran before, it waits for that thread's work and adds nothing.
bool loadApplicationFonts();
// Starts adding the bundled files (and reading the system's fonts) on a thread of its own, so
// that the start-up's other steps run meanwhile. The files count as loaded only once
// loadApplicationFonts() has run, which must happen before the first QML is built.
void startLoadingApplicationFonts();
// True between startLoadingApplicationFonts() and the loadApplicationFonts() that waits for it.
bool applicationFontsLoading();
// The family the text styles resolve to (the bundled face), empty before loading.
QString resolvedTextFamily();
// Loads the fonts and makes the text family the application's font, so controls that name no
// family (the Material style's) draw in the same face as the application's own texts. Runs
// before the first QML is loaded: the style takes its fonts from the application font then.
void useApplicationFont();
// Only makes the text family the application's font; the family's files may still be loading.
void setApplicationFontFamily();

struct OrvanIcons {
    static constexpr const char* family = "OrvanIcons";
    // Icon name -> resource URL, in a fixed order.
    static const std::vector<std::pair<QString, QUrl>>& iconMap();
    static QUrl icon(const QString& name);
};

// An icon from the resources drawn in one colour.
class KLIcon : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
public:
    explicit KLIcon(QQuickItem* parent = nullptr);
    QString name() const { return _name; }
    void setName(const QString& n);
    QColor color() const { return _color; }
    void setColor(const QColor& c);
    void paint(QPainter* painter) override;

signals:
    void nameChanged();
    void colorChanged();

private:
    QString _name;
    QColor _color = Qt::white;
};

} // namespace kl
