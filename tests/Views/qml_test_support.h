/*
 * Builds a live QML window in which a test loads content, looks items up by name and clicks them.
 * Constructing a QmlWindow sets up style and types once per process, installs the dialog host and
 * shows the window. load and loadData meet in finish, which hangs the new object under the
 * window's content item, and find searches from that same item. Loading, clicking and tearing down
 * end in settle, so queued events and deferred deletions are handled before the test goes on.
 */
#pragma once
// QML fixtures of the widget tests: an offscreen window with a dialog host, item lookup by
// objectName through both the object tree and the item tree (popups live in the overlay),
// and clicks delivered as real mouse events.
#include "Views/Widgets/kl_dialogs.h"
#include "Views/widgets_registration.h"

#include <QCoreApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>
#include <memory>

namespace kltest {

// The static initialiser runs once per process. The style has to be chosen before the first
// Controls import is loaded; a later change has no effect.
inline void prepareQml() {
    static bool once = [] {
        QQuickStyle::setStyle(QStringLiteral("Material"));
        qputenv("QT_QUICK_CONTROLS_MATERIAL_THEME", "Dark");
        kl::registerWidgetTypes();
        return true;
    }();
    (void)once;
}

// processEvents alone leaves deferred deletions pending outside an event loop, so they are sent
// explicitly. Several rounds let events posted by one round be handled in the next; no real time
// is waited for.
inline void settle(int rounds = 5) {
    for (int i = 0; i < rounds; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Depth first, object children before visual children; the first match wins, so names should be
// unique in a scene.
inline QObject* findNamed(QObject* root, const QString& name) {
    if (!root) return nullptr;
    if (root->objectName() == name) return root;
    for (QObject* c : root->children())
        if (QObject* f = findNamed(c, name)) return f;
    if (auto* item = qobject_cast<QQuickItem*>(root))
        for (QQuickItem* c : item->childItems())
            if (QObject* f = findNamed(c, name)) return f;
    return nullptr;
}

inline QQuickItem* findItem(QObject* root, const QString& name) {
    return qobject_cast<QQuickItem*>(findNamed(root, name));
}

// Opacity is not folded into the children's own value, so each ancestor is asked; a null item
// counts as not shown.
inline bool isShown(QQuickItem* item) {
    for (QQuickItem* i = item; i; i = i->parentItem())
        if (!i->isVisible() || i->opacity() == 0) return false;
    return item != nullptr;
}

struct QmlWindow {
    // Declared before the window so that the window and its QML objects are destroyed while their
    // engine still exists.
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    kl::KLDialogHost* host = nullptr;

    explicit QmlWindow(QSize size = QSize(1000, 800)) {
        prepareQml();
        window = std::make_unique<QQuickWindow>();
        window->resize(size);
        host = kl::KLDialogHost::install(window.get(), &engine);
        window->show();
        settle();
    }
    ~QmlWindow() {
        for (auto* c : host->openDialogs())
            c->close();
        settle();
    }

    // Loads a QML file (or inline QML) into the window's content.
    QQuickItem* load(const QUrl& url, const QVariantMap& props = {}) {
        QQmlComponent comp(&engine, url);
        return finish(comp, props);
    }
    QQuickItem* loadData(const QByteArray& qml, const QVariantMap& props = {}) {
        QQmlComponent comp(&engine);
        // This made-up address is the base for relative names in the inline QML.
        comp.setData(qml, QUrl(QStringLiteral("qrc:/Views/TestInline.qml")));
        return finish(comp, props);
    }
    QQuickItem* finish(QQmlComponent& comp, const QVariantMap& props) {
        QObject* o = comp.createWithInitialProperties(props);
        if (!o) {
            qWarning() << comp.errorString();
            return nullptr;
        }
        auto* item = qobject_cast<QQuickItem*>(o);
        if (item) item->setParentItem(window->contentItem());
        // setParentItem only places the item in the scene; this call gives the content item
        // ownership. A root that is no item is owned too, but the caller gets null.
        o->setParent(window->contentItem());
        settle();
        return item;
    }

    QQuickItem* find(const QString& name) const { return findItem(window->contentItem(), name); }

    void clickAt(QPointF scenePos) {
        QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, scenePos.toPoint());
        settle();
    }
    bool click(const QString& name) {
        QQuickItem* item = find(name);
        if (!item) return false;
        clickAt(item->mapToScene(QPointF(item->width() / 2, item->height() / 2)));
        return true;
    }
};

} // namespace kltest
