#include "Views/Fonts/kl_fonts.h"

#include "Controllers/Helpers/logs.h"
#include "Views/Decorations/kl_text_styles.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QQuickWindow>
#include <QSvgRenderer>
#include <mutex>

namespace kl {

namespace {
QString g_family;
const char* const kFontFiles[] = {
    ":/Views/assets/fonts/Cantarell-Thin.otf",      ":/Views/assets/fonts/Cantarell-Light.otf",
    ":/Views/assets/fonts/Cantarell-Regular.otf",   ":/Views/assets/fonts/Cantarell-Bold.otf",
    ":/Views/assets/fonts/Cantarell-ExtraBold.otf",
};
} // namespace

bool loadApplicationFonts() {
    static std::once_flag once;
    static bool ok = true;
    std::call_once(once, [] {
        for (const char* f : kFontFiles) {
            const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(f));
            if (id < 0) {
                ok = false;
                Logs::error.print(QStringLiteral("Could not load font ") + f,
                                  {.name = QStringLiteral("Fonts")});
                continue;
            }
            const QStringList fams = QFontDatabase::applicationFontFamilies(id);
            if (!fams.isEmpty() && g_family.isEmpty()) g_family = fams.first();
        }
        // The bundled family first, then a colour emoji font for the emoji in names and
        // messages, which the bundled family has no glyphs for.
        QStringList families;
        if (!g_family.isEmpty()) families << g_family;
        families << QString::fromLatin1(kEmojiFamily);
        QFont::insertSubstitutions(QString::fromLatin1(kTextFamily), families);
    });
    return ok;
}

QString resolvedTextFamily() {
    return g_family;
}

void useApplicationFont() {
    loadApplicationFonts();
    QFont f = QGuiApplication::font();
    f.setFamilies({QString::fromLatin1(kTextFamily)});
    QGuiApplication::setFont(f);
}

const std::vector<std::pair<QString, QUrl>>& OrvanIcons::iconMap() {
    static const std::vector<std::pair<QString, QUrl>> m = [] {
        const char* names[] = {
            "arrow_back",   "arrow_drop_down", "arrow_forward", "backspace_outlined",
            "check_circle", "close",           "lightbulb",     "lightbulb_outline",
            "miniconsole",  "network",         "protocols",     "search",
            "tools"};
        std::vector<std::pair<QString, QUrl>> out;
        for (const char* n : names)
            out.emplace_back(QString::fromLatin1(n),
                             QUrl(QStringLiteral("qrc:/Views/assets/icons/") + n + ".svg"));
        return out;
    }();
    return m;
}

QUrl OrvanIcons::icon(const QString& name) {
    for (const auto& [n, url] : iconMap())
        if (n == name) return url;
    return {};
}

KLIcon::KLIcon(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    setImplicitSize(24, 24);
}

void KLIcon::setName(const QString& n) {
    if (n == _name) return;
    _name = n;
    emit nameChanged();
    update();
}

void KLIcon::setColor(const QColor& c) {
    if (c == _color) return;
    _color = c;
    emit colorChanged();
    update();
}

void KLIcon::paint(QPainter* painter) {
    const QUrl url = OrvanIcons::icon(_name);
    if (url.isEmpty() || width() <= 0 || height() <= 0) return;
    QSvgRenderer svg(QStringLiteral(":") + url.path());
    if (!svg.isValid()) return;
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    QImage img(QSize(int(width() * dpr), int(height() * dpr)), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        svg.render(&p);
        // Keep the icon's shape, take the colour.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(img.rect(), _color);
    }
    img.setDevicePixelRatio(dpr);
    painter->drawImage(QRectF(0, 0, width(), height()), img);
}

} // namespace kl
