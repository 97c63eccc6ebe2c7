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
#include <QResource>
#include <QSvgRenderer>
#include <mutex>
#include <optional>
#include <thread>

namespace kl {

namespace {
QString g_family;
const char* const kFontFiles[] = {
    ":/Views/assets/fonts/Cantarell-Thin.otf",      ":/Views/assets/fonts/Cantarell-Light.otf",
    ":/Views/assets/fonts/Cantarell-Regular.otf",   ":/Views/assets/fonts/Cantarell-Bold.otf",
    ":/Views/assets/fonts/Cantarell-ExtraBold.otf",
};

// What adding the bundled files gave: the first family, and the files that failed.
struct FontLoad {
    QString family;
    QStringList failed;
};

// A file stored uncompressed in the library's resources is handed to the font database where
// it lies (the library is never unloaded): the database keeps the bytes it is given and draws
// from them. Added by its path, it would read the file into memory once for itself and once
// more for each face it draws.
int addBundledFont(const QString& path) {
    const QResource resource(path);
    if (resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression &&
        resource.data() && resource.size() > 0)
        return QFontDatabase::addApplicationFontFromData(
            QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()),
                                    static_cast<qsizetype>(resource.size())));
    return QFontDatabase::addApplicationFont(path);
}

// The family and styles of the bundled files, as the font database names them.
const char* const kBundledFamily = "Cantarell";
const char* const kBundledStyles[] = {"Thin", "Light", "Regular", "Bold", "Extra Bold"};

// Whether the system's fonts already hold every bundled face. The bundled files are copies of
// the system's font package: added beside it, the same five faces would be read and kept twice,
// the whole of each bundled file resident for a face that text is then drawn from the system's
// copy of anyway.
bool systemHasBundledFaces() {
    const QString family = QString::fromLatin1(kBundledFamily);
    if (!QFontDatabase::families().contains(family)) return false;
    const QStringList styles = QFontDatabase::styles(family);
    for (const char* style : kBundledStyles)
        if (!styles.contains(QString::fromLatin1(style))) return false;
    return true;
}

// With readSystemFonts, has the font database read the system's fonts first (fontconfig's list
// of every installed face, which the first text would otherwise read on the UI thread), and
// uses the system's faces when they are the bundled ones; else adds the bundled files.
// QFontDatabase is thread-safe, so this may run on any thread.
FontLoad addBundledFonts(bool readSystemFonts) {
    FontLoad out;
    if (readSystemFonts && systemHasBundledFaces()) {
        out.family = QString::fromLatin1(kBundledFamily);
        return out;
    }
    for (const char* f : kFontFiles) {
        const int id = addBundledFont(QString::fromLatin1(f));
        if (id < 0) {
            out.failed << QString::fromLatin1(f);
            continue;
        }
        const QStringList fams = QFontDatabase::applicationFontFamilies(id);
        if (!fams.isEmpty() && out.family.isEmpty()) out.family = fams.first();
    }
    return out;
}

std::mutex g_loadMutex;
// Never destroyed: a process that ends before anything waited for the fonts must not end in a
// joinable thread's destructor.
std::thread& loaderThread() {
    static auto* t = new std::thread();
    return *t;
}
std::optional<FontLoad> g_loaded; // set by the loader thread, under g_loadMutex
bool g_loading = false;           // a loader thread was started and not yet joined
bool g_loadedOnce = false;        // loadApplicationFonts() has run
} // namespace

void startLoadingApplicationFonts() {
    std::lock_guard lock(g_loadMutex);
    if (g_loading || g_loadedOnce) return;
    g_loading = true;
    loaderThread() = std::thread([] {
        FontLoad load = addBundledFonts(true);
        std::lock_guard lock(g_loadMutex);
        g_loaded = std::move(load);
    });
}

bool applicationFontsLoading() {
    std::lock_guard lock(g_loadMutex);
    return g_loading;
}

bool loadApplicationFonts() {
    static std::once_flag once;
    static bool ok = true;
    std::call_once(once, [] {
        std::optional<FontLoad> load;
        {
            std::unique_lock lock(g_loadMutex);
            g_loadedOnce = true;
            if (g_loading) {
                lock.unlock();
                loaderThread().join();
                lock.lock();
                g_loading = false;
                load = std::move(g_loaded);
            }
        }
        if (!load) load = addBundledFonts(false);
        for (const QString& f : load->failed) {
            ok = false;
            Logs::error.print(QStringLiteral("Could not load font ") + f,
                              {.name = QStringLiteral("Fonts")});
        }
        g_family = load->family;
        // The bundled family first, then a colour emoji font for the emoji in names and
        // messages, which the bundled family has no glyphs for. Set here, on the thread that
        // lays out text, before any text names the family.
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

void setApplicationFontFamily() {
    QFont f = QGuiApplication::font();
    f.setFamilies({QString::fromLatin1(kTextFamily)});
    QGuiApplication::setFont(f);
}

void useApplicationFont() {
    loadApplicationFonts();
    setApplicationFontFamily();
}

const std::vector<std::pair<QString, QUrl>>& OrvanIcons::iconMap() {
    static const std::vector<std::pair<QString, QUrl>> m = [] {
        const char* names[] = {"arrow_back",    "arrow_drop_down",
                               "arrow_forward", "backspace_outlined",
                               "check_circle",  "close",
                               "lightbulb",     "lightbulb_outline",
                               "miniconsole",   "network",
                               "protocols",     "save",
                               "search",        "tools"};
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
