#include "Views/Widgets/software_style_fixes.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <cstring>
#include <vector>

namespace kl {

namespace {

constexpr char kRippleClass[] = "QQuickMaterialRipple";
// The class name Qt gives the type of ElevationEffect.qml; an instance that declares
// properties of its own derives from it.
constexpr char kElevationEffectType[] = "ElevationEffect_QMLTYPE";
constexpr char kWatchedProperty[] = "_klSoftwareStyleFixes";

bool isElevationEffect(const QObject* o) {
    for (const QMetaObject* m = o->metaObject(); m; m = m->superClass())
        if (std::strncmp(m->className(), kElevationEffectType, sizeof(kElevationEffectType) - 1) ==
            0)
            return true;
    return false;
}

// The item's layer (QQuickItemLayer) through its property: reading it makes the layer object,
// so it is read only for items whose layer is to be changed.
QObject* layerOf(QQuickItem* item) {
    return item->property("layer").value<QObject*>();
}

void setLayerEnabled(QQuickItem* item, bool on) {
    QObject* layer = layerOf(item);
    if (layer && layer->property("enabled").toBool() != on) layer->setProperty("enabled", on);
}

struct Found {
    std::vector<QQuickItem*> activeRipples;
    std::vector<QQuickItem*> shadowedItems;
};

void collect(QQuickItem* item, Found& found) {
    if (item->inherits(kRippleClass)) {
        if (item->property("active").toBool() || item->property("pressed").toBool())
            found.activeRipples.push_back(item);
        return;
    }
    if (isElevationEffect(item)) {
        // The shadow's own items need no visit: they go with the layer.
        if (auto* source = item->property("sourceItem").value<QQuickItem*>())
            found.shadowedItems.push_back(source);
        return;
    }
    const QList<QQuickItem*> children = item->childItems();
    for (QQuickItem* child : children)
        collect(child, found);
}

class SoftwareStyleWatcher : public QObject {
public:
    using QObject::QObject;

    void watch(QQuickWindow* w) {
        if (w->property(kWatchedProperty).toBool()) return;
        w->setProperty(kWatchedProperty, true);
        // After the animations and before the scene is synchronised: a ripple that became
        // active in this frame gets its layer before it is first drawn.
        connect(w, &QQuickWindow::afterAnimating, w, [w] {
            if (drawnInSoftware(w)) applySoftwareStyleFixes(w->contentItem());
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show || event->type() == QEvent::Expose)
            if (auto* w = qobject_cast<QQuickWindow*>(watched)) watch(w);
        return false;
    }
};

} // namespace

bool drawnInSoftware(const QQuickWindow* window) {
    if (window) {
        if (QSGRendererInterface* ri = window->rendererInterface())
            return ri->graphicsApi() == QSGRendererInterface::Software;
    }
    return QQuickWindow::graphicsApi() == QSGRendererInterface::Software;
}

void applySoftwareStyleFixes(QQuickItem* root) {
    if (!root) return;
    Found found;
    collect(root, found);
    // Switching a layer off destroys its effect item, so nothing is changed during the walk.
    for (QQuickItem* item : found.shadowedItems)
        setLayerEnabled(item, false);
    for (QQuickItem* ripple : found.activeRipples)
        setLayerEnabled(ripple, true);
}

void installSoftwareStyleFixes() {
    auto* app = QCoreApplication::instance();
    if (!app) return;
    static SoftwareStyleWatcher* watcher = [app] {
        auto* w = new SoftwareStyleWatcher(app);
        app->installEventFilter(w);
        return w;
    }();
    for (QWindow* window : QGuiApplication::allWindows())
        if (auto* qw = qobject_cast<QQuickWindow*>(window)) watcher->watch(qw);
}

} // namespace kl
