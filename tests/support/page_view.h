#pragma once
// A page of the application's QML on an offscreen window of 1280x720, in the Material style
// and with the application's types registered (once per process), as the page tests use it.
// Suites that need more (helpers of their own, states they keep) derive from it.
#include "Controllers/Helpers/page_container.h"
#include "Controllers/Helpers/qml_registry.h"
#include "Models/Configuration/themes.h"
#include "Views/Fonts/kl_fonts.h"
#include "Views/Widgets/software_style_fixes.h"
#include "support/buttons_worded.h"
#include "support/qt_wait.h"
#include "support/wide_ripples.h"

#include <QDir>
#include <QFont>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QRectF>
#include <QStringList>
#include <QVariantMap>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace kltest {

inline void prepareAppQml() {
    static const bool once = [] {
        kl::KLThemes::applyMaterialStyle(); // the application's theme, popups included
        if (QQuickStyle::name() != QLatin1String("Material"))
            QQuickStyle::setStyle(QStringLiteral("Material"));
        kl::useApplicationFont(); // as the application sets it, before any QML
        kl::runQmlRegistrations();
        // As the application's windows are: a page test's binary need not link the widgets'
        // registration, which installs it there.
        kl::installSoftwareStyleFixes();
        return true;
    }();
    (void)once;
}

// An item by object name through the visual tree (list delegates have no QObject parent).
inline QQuickItem* findItem(QQuickItem* root, const QString& name) {
    if (!root) return nullptr;
    if (root->objectName() == name) return root;
    for (QQuickItem* c : root->childItems())
        if (QQuickItem* f = findItem(c, name)) return f;
    return nullptr;
}

inline void expectButtonsAsWorded(QQuickWindow& window) {
    const QStringList capitals = buttonsDrawnInCapitals(window.contentItem());
    EXPECT_TRUE(capitals.isEmpty())
        << "drawn in capitals: " << capitals.join(QStringLiteral(" | ")).toStdString();
}

// Where a text item draws its text, in scene coordinates; empty for anything else or for a
// blank text. The text's own extent, not its box: a wide label with short or centred text is
// drawn in part of it.
inline QRectF drawnTextRect(QQuickItem* item) {
    const bool drawsText = item->inherits("QQuickText") || item->inherits("QQuickTextInput") ||
                           item->inherits("QQuickTextEdit");
    if (!drawsText || item->property("text").toString().trimmed().isEmpty()) return {};
    const QRectF r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    const qreal cw = item->property("contentWidth").toReal();
    const qreal w = cw > 0 ? std::min<qreal>(r.width(), cw) : r.width();
    const int align = item->property("effectiveHorizontalAlignment").toInt();
    const qreal dx = align == Qt::AlignRight     ? r.width() - w
                     : align == Qt::AlignHCenter ? (r.width() - w) / 2
                                                 : 0;
    return QRectF(r.x() + dx, r.y(), w, r.height());
}

// The texts drawn under the frame's menu bubble, which floats at (50, 16), 50x50, over every
// page but home: a page's own labels and fields start past it or below it.
inline QStringList textsUnderMenuBubble(QQuickItem* root, const QRectF& bubble = {50, 16, 50, 50}) {
    QStringList out;
    if (!root || !root->isVisible() || root->opacity() == 0 || root->inherits("QQuickOverlay"))
        return out;
    if (const QRectF drawn = drawnTextRect(root); !drawn.isEmpty() && drawn.intersects(bubble))
        out << root->property("text").toString();
    for (QQuickItem* c : root->childItems())
        out << textsUnderMenuBubble(c, bubble);
    return out;
}

// The texts of root's tree drawn where `area` (scene coordinates) lies: what a floating item
// over that area would cover. A text clipped away by a scrolling view is not drawn.
inline QStringList textsDrawnUnder(QQuickItem* root, const QRectF& area,
                                   QRectF clip = QRectF(-1e6, -1e6, 2e6, 2e6)) {
    QStringList out;
    if (!root || !root->isVisible() || root->opacity() == 0) return out;
    const QRectF r = root->mapRectToScene(QRectF(0, 0, root->width(), root->height()));
    if (root->clip()) clip = clip.intersected(r);
    if (const QRectF drawn = drawnTextRect(root).intersected(clip);
        !drawn.isEmpty() && drawn.intersects(area))
        out << root->property("text").toString();
    for (QQuickItem* c : root->childItems())
        out << textsDrawnUnder(c, area, clip);
    return out;
}

inline void expectClearOfMenuBubble(QQuickWindow& window) {
    const QStringList under = textsUnderMenuBubble(window.contentItem());
    EXPECT_TRUE(under.isEmpty()) << "under the menu bubble: "
                                 << under.join(QStringLiteral(" | ")).toStdString();
}

// Saves the window as a PNG of 1280x720 in the working folder once animations had time to
// settle, after checking that no wide line of the page keeps the style's ripple.
inline void grabPage(QQuickWindow& window, const QString& file, int settleMs = 300) {
    waitFor([] { return false; }, settleMs);
    expectNoWideRipple(window, file);
    const QImage image = window.grabWindow();
    EXPECT_EQ(image.size(), QSize(1280, 720));
    image.save(QDir::current().filePath(file));
}

struct PageView {
    QQmlEngine engine;
    QQuickWindow window;
    QQuickItem* page = nullptr;

    // An empty url gives the window alone, for pages built by their routes. With a container,
    // the sessions the page makes read it in place of the run's.
    PageView(const QString& url, const QVariantMap& properties,
             kl::ProviderContainer* container = nullptr) {
        prepareAppQml();
        if (container) kl::useContainerFor(engine, *container);
        window.resize(1280, 720);
        window.show();
        if (url.isEmpty()) return;
        QQmlComponent c(&engine, QUrl(url));
        // Qt crashes creating a component that failed to load: say why instead.
        if (!c.isReady()) {
            ADD_FAILURE() << url.toStdString() << ": " << c.errorString().toStdString();
            return;
        }
        page = qobject_cast<QQuickItem*>(c.createWithInitialProperties(properties));
        if (!page) {
            ADD_FAILURE() << "no page: " << c.errorString().toStdString();
            return;
        }
        page->setParentItem(window.contentItem());
        page->setSize(QSizeF(1280, 720));
    }
    PageView(const QString& url, QObject* state, kl::ProviderContainer* container = nullptr)
        : PageView(url, QVariantMap{{QStringLiteral("pageState"), QVariant::fromValue(state)}},
                   container) {}
    PageView(const PageView&) = delete;
    PageView& operator=(const PageView&) = delete;

    ~PageView() {
        if (!page) return;
        if (_kept)
            for (QObject* child : page->children())
                if (_kept(child)) child->setParent(nullptr);
        delete page;
    }

    // Pages own their states; a test that checks its state after the page went keeps it.
    template <class State> void keepStatesOfType() {
        _kept = [](QObject* o) { return qobject_cast<State*>(o) != nullptr; };
    }

    QObject* find(const char* name) { return page ? page->findChild<QObject*>(name) : nullptr; }

    // Draws the application's toasts along the bottom of the window, as the root window does.
    void showToasts() {
        QQmlComponent c(&engine);
        // Beside the host's file, which makes it a type without an import.
        c.setData("import Kelvora 1.0\nToastHost {}", QUrl("qrc:/Pages/Common/toasts.qml"));
        auto* host = qobject_cast<QQuickItem*>(c.create());
        if (!host) {
            ADD_FAILURE() << "no toast host: " << c.errorString().toStdString();
            return;
        }
        host->setParent(window.contentItem());
        host->setParentItem(window.contentItem());
    }

    // Saves the window as a PNG in the working folder once animations had time to settle, after
    // checking that no wide line of the page keeps the style's ripple.
    void grab(const QString& file, int settleMs = 400) {
        waitFor([] { return false; }, settleMs);
        expectNoWideRipple(window, file);
        window.grabWindow().save(QDir::current().filePath(file));
    }

private:
    std::function<bool(QObject*)> _kept;
};

} // namespace kltest
