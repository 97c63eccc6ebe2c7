#include "Controllers/Helpers/keyboard_focus.h"

#include <QQuickItem>
#include <QQuickWindow>

namespace kl {

bool isEditableTextItem(const QQuickItem* item) {
    if (!item) return false;
    const QMetaObject* mo = item->metaObject();
    if (!mo->inherits(&QQuickItem::staticMetaObject)) return false;
    bool isText = false;
    for (const QMetaObject* m = mo; m; m = m->superClass()) {
        const char* name = m->className();
        if (qstrcmp(name, "QQuickTextInput") == 0 || qstrcmp(name, "QQuickTextEdit") == 0) {
            isText = true;
            break;
        }
    }
    if (!isText) return false;
    const QVariant readOnly = item->property("readOnly");
    return !(readOnly.isValid() && readOnly.toBool()) && item->isEnabled();
}

namespace {
QQuickItem* nearestFocusScope(QQuickItem* item) {
    for (QQuickItem* p = item ? item->parentItem() : nullptr; p; p = p->parentItem())
        if (p->isFocusScope()) return p;
    return nullptr;
}

bool isInside(const QQuickItem* item, const QQuickItem* scope) {
    for (const QQuickItem* p = item; p; p = p->parentItem())
        if (p == scope) return true;
    return false;
}
} // namespace

QQuickItem* nextEditableTextFocus(QQuickItem* context) {
    if (!context) return nullptr;
    QQuickWindow* window = context->window();
    QQuickItem* root = window ? window->contentItem() : nullptr;
    QQuickItem* scope = context->isFocusScope() ? context : nearestFocusScope(context);
    if (!scope || scope == root) scope = root ? root : context;

    QQuickItem* current = window ? window->activeFocusItem() : nullptr;
    if (!current || !isInside(current, scope)) current = context;
    constexpr int maxMoves = 501;
    for (int i = 0; i < maxMoves; ++i) {
        QQuickItem* next = current->nextItemInFocusChain(true);
        if (!next) break;
        const bool cycledToItself = next == current;
        current = next;
        if (!isInside(current, scope)) continue; // outside the scope: keep walking
        current->forceActiveFocus(Qt::TabFocusReason);
        if (isEditableTextItem(current)) return current;
        if (cycledToItself) break; // a chain of one item that is not a text field
    }
    // Nothing editable in the scope: take the focus away from it.
    if (window) {
        QQuickItem* focused = window->activeFocusItem();
        if (focused && isInside(focused, scope) && focused != scope) focused->setFocus(false);
    }
    if (scope != root) scope->setFocus(false);
    return nullptr;
}

} // namespace kl
