/*
 * Shows dialogs and bottom sheets above the content of a Qt Quick window. A show call fills a
 * controller, finds the host item for the caller's context and has that host create the QML view,
 * which works the controller through its press methods. A dialog ends in close(), which takes it
 * off the host's stack, emits closed and schedules the deletion. Sheets open after a delay and
 * report their end through a QFuture. The QML face at the end turns JavaScript options and
 * callbacks into the C++ ones and forwards to the same functions.
 */
#include "Views/Widgets/kl_dialogs.h"

#include "Controllers/Helpers/clock.h"
#include "Controllers/Helpers/guarded_zone.h"
#include "Controllers/Helpers/logs.h"
#include "Views/Decorations/kl_decorations.h"

#include <QPromise>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>
#include <algorithm>
#include <memory>

namespace kl {

namespace {
const LogArgs kLog{.name = QStringLiteral("KLDialogs")};

// Hosts stand in the order they were created, so the last entry is the newest. The entries are
// QPointers, which read null once a host is gone; forContext drops those before it looks at the
// list.
QList<QPointer<KLDialogHost>>& hosts() {
    static QList<QPointer<KLDialogHost>> h;
    return h;
}

QUrl viewUrl(const char* file) {
    return QUrl(QStringLiteral("qrc:/Views/") + file);
}

// Runs fn once after the delay; the timer keeps itself alive until it fires.
void runLater(Micros delay, std::function<void()> fn) {
    // The lambda has to capture the timer before singleShot has returned it, hence the shared
    // holder that is filled afterwards.
    auto holder = std::make_shared<Timer>();
    *holder = clock().singleShot(delay, [holder, fn = std::move(fn)]() mutable {
        auto keep = holder; // released when the clock drops this callback
        fn();
    });
}
} // namespace

// ---- KLDialogController ----

KLDialogController::KLDialogController(Kind kind, QObject* parent) : QObject(parent), _kind(kind) {}

KLDialogController::~KLDialogController() {
    // host() is null when the host itself is being destroyed: by the time it deletes its children
    // only its QObject part is left and the cast fails.
    if (auto* h = host()) h->forget(this);
    // The view goes first, while its bindings can still read this controller.
    delete _view.data();
}

QString KLDialogController::kind() const {
    // Leaving out a default case lets the compiler warn when a new Kind has no name here.
    switch (_kind) {
    case Kind::action:
        return QStringLiteral("action");
    case Kind::info:
        return QStringLiteral("info");
    case Kind::loading:
        return QStringLiteral("loading");
    case Kind::multipleAction:
        return QStringLiteral("multipleAction");
    case Kind::freeform:
        return QStringLiteral("freeform");
    case Kind::list:
        return QStringLiteral("list");
    case Kind::animation:
        return QStringLiteral("animation");
    case Kind::sheet:
        return QStringLiteral("sheet");
    }
    return {};
}

bool KLDialogController::hasActionButton() const {
    // A freeform dialog shows the button only if the caller gave an action or an override; see
    // showFreeformActionDialog.
    if (_kind == Kind::freeform) return _freeformActionButton;
    return _kind == Kind::action || _kind == Kind::animation;
}

// The parent is the host from present() onwards. Before that this returns null, and close() and
// createContent have to cope with it.
KLDialogHost* KLDialogController::host() const {
    return qobject_cast<KLDialogHost*>(parent());
}

QVariantMap KLDialogController::contentProperties() const {
    QVariantMap p = _contentSpec.properties;
    if (_kind != Kind::sheet) return p;
    // The variant has to carry a non-const pointer, because the content calls back into this
    // controller.
    p.insert(QStringLiteral("sheet"), QVariant::fromValue(const_cast<KLDialogController*>(this)));
    if (_contentState)
        p.insert(QStringLiteral("contentState"), QVariant::fromValue(_contentState.data()));
    return p;
}

void KLDialogController::setContent(QObject* content) {
    if (_content == content) return;
    _content = content;
    emit contentChanged();
}

QObject* KLDialogController::createContent(QQuickItem* parentItem) {
    // Content is made once; a second call returns the same object and ignores its parentItem.
    if (_content) return _content;
    KLDialogHost* h = host();
    QQmlEngine* eng = h ? h->engine() : nullptr;
    if (!eng || _contentSpec.isEmpty()) return nullptr;
    // A component built from the URL belongs to this call and goes when it returns. One supplied
    // in the spec is only borrowed and is not deleted here.
    std::unique_ptr<QQmlComponent> own;
    QQmlComponent* comp = _contentSpec.component;
    if (!comp) {
        own = std::make_unique<QQmlComponent>(eng, _contentSpec.url);
        comp = own.get();
    }
    // Nothing waits for a component that is still loading; it counts as a failure just like one
    // with errors.
    if (!comp->isReady()) {
        Logs::error.print("Could not make dialog content",
                          {.error = comp->errorString(), .name = kLog.name});
        return nullptr;
    }
    QQmlContext* ctx = qmlContext(h) ? qmlContext(h) : eng->rootContext();
    // Creation is split in two so that the properties are in place before completeCreate evaluates
    // bindings and runs Component.onCompleted.
    QObject* obj = comp->beginCreate(ctx);
    if (!obj) {
        Logs::error.print("Could not make dialog content",
                          {.error = comp->errorString(), .name = kLog.name});
        return nullptr;
    }
    QVariantMap props = _contentSpec.properties;
    props.insert(QStringLiteral("sheet"), QVariant::fromValue(this));
    if (_contentState)
        props.insert(QStringLiteral("contentState"), QVariant::fromValue(_contentState.data()));
    // Qt complains about initial properties that the object does not declare. The filter lets
    // content leave out "sheet" or "contentState" when it has no use for them.
    QVariantMap known;
    for (auto it = props.cbegin(); it != props.cend(); ++it)
        if (obj->metaObject()->indexOfProperty(it.key().toUtf8().constData()) >= 0)
            known.insert(it.key(), it.value());
    comp->setInitialProperties(obj, known);
    if (auto* item = qobject_cast<QQuickItem*>(obj)) item->setParentItem(parentItem);
    // setParentItem only places the item on screen; the QObject parent is what owns it. Without a
    // parent item the controller owns the content.
    obj->setParent(parentItem ? static_cast<QObject*>(parentItem) : this);
    comp->completeCreate();
    if (comp->isError()) {
        Logs::error.print("Could not make dialog content",
                          {.error = comp->errorString(), .name = kLog.name});
    }
    setContent(obj);
    return obj;
}

void KLDialogController::triggerAction() {
    // A closed controller lives on until its deferred deletion, so a late second press can still
    // arrive here and must not run the action again.
    if (!_open) return;
    if (_overrideStoreAction) {
        // The override decides what happens next, closing included.
        _overrideStoreAction();
        return;
    }
    if (_kind == Kind::freeform) {
        // A failing action leaves the freeform dialog open: it closes only after the action.
        if (_action) _action();
        close();
        return;
    }
    // The other kinds close even when their action throws. The exception is kept, the dialog
    // closed, and the exception then passed on to the caller.
    std::exception_ptr failure;
    if (_action) {
        try {
            _action();
        } catch (...) {
            failure = std::current_exception();
        }
    }
    close();
    if (failure) std::rethrow_exception(failure);
}

void KLDialogController::pressAction() {
    guarded([this] { triggerAction(); });
}

void KLDialogController::pressClose() {
    if (!_open) return;
    // The callback may destroy this controller, for example by taking down its window. The
    // QPointer then reads null and close() is not called on a dead object.
    QPointer<KLDialogController> self(this);
    if (_onCancel) guarded(_onCancel);
    if (self) close();
}

void KLDialogController::pressButton(int index) {
    if (!_open || index < 0 || index >= static_cast<int>(_buttonActions.size())) return;
    QPointer<KLDialogController> self(this);
    // An entry may be empty, and calling an empty std::function throws. Such a button simply
    // closes the dialog.
    if (_buttonActions[index]) guarded(_buttonActions[index]);
    if (self) close();
}

void KLDialogController::pressItem(int index) {
    if (!_open || index < 0 || index >= _items.size()) return;
    QPointer<KLDialogController> self(this);
    if (_onSelect) {
        // The local copy keeps the function alive while it runs, even if the selection destroys
        // this controller and its _onSelect member.
        auto select = _onSelect;
        guarded([&] { select(index); });
    }
    if (self) close();
}

void KLDialogController::close(const QVariant& result) {
    if (!_open) return;
    // Cleared before anything else, so that code reacting to the hidden view, openChanged or
    // closed can call close() again without a second closed signal.
    _open = false;
    if (_view) _view->setProperty("visible", false);
    // Leaving the stack comes before closed is emitted, so a listener that asks the host for top()
    // already gets the dialog underneath.
    if (auto* h = host()) h->forget(this);
    emit closed(result);
    // Deletion has to wait for the event loop: close() is often reached from a handler inside the
    // view, and the destructor deletes that view.
    deleteLater();
}

// ---- KLDialogHost ----

KLDialogHost::KLDialogHost(QQuickItem* parent) : QQuickItem(parent) {
    hosts().append(this);
    // Lifts the host above siblings in the content item that have a lower z, whatever the order of
    // creation.
    setZ(10000);
}

KLDialogHost::~KLDialogHost() {
    hosts().removeAll(QPointer<KLDialogHost>(this));
    hosts().removeAll(QPointer<KLDialogHost>());
}

KLDialogHost* KLDialogHost::install(QQuickWindow* window, QQmlEngine* engine) {
    if (!window) return nullptr;
    // The content item owns the host, so it goes away together with the window.
    auto* h = new KLDialogHost(window->contentItem());
    // A host created from C++ has no QML context from which qmlEngine could find the engine, so it
    // is stored here for engine().
    h->_engine = engine;
    h->setWidth(window->width());
    h->setHeight(window->height());
    // The host is not anchored, so its size follows the window through these connections. With h
    // as the context object they end when the host is destroyed.
    QObject::connect(window, &QQuickWindow::widthChanged, h,
                     [h, window] { h->setWidth(window->width()); });
    QObject::connect(window, &QQuickWindow::heightChanged, h,
                     [h, window] { h->setHeight(window->height()); });
    return h;
}

KLDialogHost* KLDialogHost::forContext(QObject* context) {
    // Dead entries must go first, since the code below dereferences entries and returns the last
    // one without a null check.
    hosts().removeAll(QPointer<KLDialogHost>());
    if (auto* h = qobject_cast<KLDialogHost*>(context)) return h;
    QQuickWindow* window = qobject_cast<QQuickWindow*>(context);
    if (!window)
        if (auto* item = qobject_cast<QQuickItem*>(context)) window = item->window();
    if (window) {
        // Searches from the back, so the newest host wins if a window has several.
        for (auto it = hosts().rbegin(); it != hosts().rend(); ++it)
            if ((*it)->window() == window) return *it;
    }
    // A null context, or one that leads to no window, falls back to the newest host. A context
    // whose window has no host gets null instead, so a dialog does not turn up in some other
    // window.
    if (context == nullptr && !hosts().isEmpty()) return hosts().last();
    if (window == nullptr && !hosts().isEmpty()) return hosts().last();
    return nullptr;
}

QList<KLDialogController*> KLDialogHost::openDialogs() const {
    QList<KLDialogController*> out;
    // The stack is ordered from bottom to top, which lets top() take the last open entry.
    for (const auto& c : _stack)
        if (c && c->isOpen()) out.append(c);
    return out;
}

KLDialogController* KLDialogHost::top() const {
    auto open = openDialogs();
    return open.isEmpty() ? nullptr : open.last();
}

QSizeF KLDialogHost::windowSize() const {
    if (auto* w = window()) return QSizeF(w->width(), w->height());
    return QSizeF(width(), height());
}

QQmlEngine* KLDialogHost::engine() const {
    if (_engine) return _engine;
    return qmlEngine(this);
}

void KLDialogHost::forget(KLDialogController* c) {
    // Also called by the controller's destructor after close() has already been here; removing an
    // absent entry does nothing, but openChanged is emitted again.
    _stack.removeAll(QPointer<KLDialogController>(c));
    emit openChanged();
}

bool KLDialogHost::present(KLDialogController* controller, const QUrl& view) {
    // Must come before the view is created: host() depends on the parent, and content made while
    // the view loads needs the engine from it.
    controller->setParent(this);
    // QML receives this pointer as a property and as a return value. C++ ownership keeps the
    // JavaScript garbage collector from deleting it.
    QQmlEngine::setObjectOwnership(controller, QQmlEngine::CppOwnership);
    QQmlEngine* eng = engine();
    if (!eng) {
        Logs::error.print("No QML engine to show the dialog", kLog);
        // close() emits closed and only schedules the deletion, so after a failure the caller's
        // pointer may still be set. isOpen() tells whether the dialog was really shown.
        controller->close();
        return false;
    }
    QQmlComponent component(eng, view);
    QObject* obj = nullptr;
    if (component.isReady()) {
        QQmlContext* ctx = qmlContext(this) ? qmlContext(this) : eng->rootContext();
        // The controller is passed as an initial property, so the view's bindings can read it from
        // their first evaluation.
        obj = component.createWithInitialProperties(
            {{QStringLiteral("controller"), QVariant::fromValue(controller)},
             {QStringLiteral("parent"), QVariant::fromValue(static_cast<QQuickItem*>(this))}},
            ctx);
    }
    if (!obj) {
        Logs::error.print("Could not show dialog " + view.toString(),
                          {.error = component.errorString(), .name = kLog.name});
        controller->close();
        return false;
    }
    obj->setParent(controller);
    controller->_view = obj;
    // The dialog joins the stack only after its view exists, so failed ones never show up in
    // openDialogs().
    _stack.append(controller);
    emit openChanged();
    return true;
}

// ---- bottom sheet layout ----

BottomSheetLayout bottomSheetLayout(QSizeF window, bool isScrollControlled) {
    BottomSheetLayout l;
    // Narrow windows keep the default limits and the caller's scroll choice. Wide ones are always
    // scroll controlled and limited: 1600 by 800 gives at most 900 by 720.
    if (!isWideDesktop(window.width())) {
        l.scrollControlled = isScrollControlled;
        return l;
    }
    l.scrollControlled = true;
    l.maxWidth = std::min(900.0, window.width());
    l.maxHeight = window.height() * 0.9;
    return l;
}

// ---- KLDialogs ----

namespace {
QPointer<KLDialogController> present(QObject* context, KLDialogController* c, const char* file) {
    KLDialogHost* host = KLDialogHost::forContext(context);
    if (!host) {
        Logs::warn.print("No dialog host for this context; dialog not shown", kLog);
        // Takes over c in either case. Without a host it is deleted on the spot, and neither
        // onCancel nor closed is triggered.
        delete c;
        return nullptr;
    }
    QPointer<KLDialogController> p(c);
    host->present(c, viewUrl(file));
    return p;
}
} // namespace

QPointer<KLDialogController>
KLDialogs::showActionDialog(QObject* context, const QString& actionLabel, const QColor& color,
                            const QString& message, const QString& title,
                            ActionDialogOptions options) {
    auto* c = new KLDialogController(KLDialogController::Kind::action);
    c->_actionLabel = actionLabel;
    c->_color = color;
    c->_message = message;
    c->_title = title;
    c->_action = std::move(options.action);
    c->_closeLabel = options.closeLabel;
    c->_onCancel = std::move(options.onCancel);
    c->_overrideStoreAction = std::move(options.overrideStoreAction);
    return present(context, c, "KLActionDialog.qml");
}

QPointer<KLDialogController> KLDialogs::showInfo(QObject* context, const QString& message,
                                                 const QString& title, const QColor& color) {
    auto* c = new KLDialogController(KLDialogController::Kind::info);
    c->_message = message;
    c->_title = title;
    c->_color = color;
    c->_closeLabel = QStringLiteral("Continue");
    return present(context, c, "KLInfoDialog.qml");
}

QPointer<KLDialogController> KLDialogs::showLoading(QObject* context, const QColor& color,
                                                    const QString& message, const QString& title) {
    auto* c = new KLDialogController(KLDialogController::Kind::loading);
    c->_color = color;
    c->_message = message;
    c->_title = title;
    // No callback is set here; the caller keeps the returned pointer to close the dialog when its
    // work is done, or uses closeTop.
    return present(context, c, "KLLoadingDialog.qml");
}

QPointer<KLDialogController>
KLDialogs::showMultipleActionDialog(QObject* context, const std::vector<VoidCallback>& actions,
                                    const QColor& color, const QString& message,
                                    VoidCallback onCancel) {
    static const QStringList labels{QStringLiteral("Keep My Changes"),
                                    QStringLiteral("Use Server Version")};
    auto* c = new KLDialogController(KLDialogController::Kind::multipleAction);
    c->_title = QStringLiteral("Sync Conflict");
    c->_color = color;
    c->_message = message;
    // Labels exist for two positions only; further callbacks have no button.
    const std::size_t n = std::min<std::size_t>(actions.size(), labels.size());
    // Buttons and callbacks are matched by position, which is the index pressButton receives.
    // Three callbacks give two buttons, one callback gives just the first label.
    for (std::size_t i = 0; i < n; ++i) {
        c->_buttonActions.push_back(actions[i]);
        c->_buttonLabels.append(labels[static_cast<int>(i)]);
    }
    c->_closeLabel = QStringLiteral("Cancel");
    c->_onCancel = std::move(onCancel);
    return present(context, c, "KLMultipleActionDialog.qml");
}

QPointer<KLDialogController>
KLDialogs::showFreeformActionDialog(QObject* context, const QString& actionLabel,
                                    const QColor& color, const DialogContent& content,
                                    const QString& title, FreeformDialogOptions options) {
    auto* c = new KLDialogController(KLDialogController::Kind::freeform);
    c->_actionLabel = actionLabel;
    c->_color = color;
    c->_title = title;
    c->_contentSpec = content;
    c->_closeLabel = QStringLiteral("Cancel");
    // Has to be worked out before the two std::move lines below, which may leave the options'
    // functions empty.
    c->_freeformActionButton = bool(options.action) || bool(options.overrideStoreAction);
    c->_action = std::move(options.action);
    c->_onCancel = std::move(options.onCancel);
    c->_overrideStoreAction = std::move(options.overrideStoreAction);
    return present(context, c, "KLFreeformActionDialog.qml");
}

QPointer<KLDialogController> KLDialogs::showListDialog(QObject* context, const QColor& firstColor,
                                                       const QColor& secondColor,
                                                       const QStringList& items,
                                                       std::function<void(const QString&)> onSelect,
                                                       const QString& title) {
    auto* c = new KLDialogController(KLDialogController::Kind::list);
    c->_color = firstColor;
    c->_secondColor = secondColor;
    c->_items = items;
    c->_title = title;
    c->_closeLabel = QStringLiteral("Cancel");
    // The view reports an index, the caller wants the text. pressItem checks the index against the
    // same list, so at(i) stays in range; without onSelect a press only closes.
    if (onSelect)
        c->_onSelect = [items, onSelect = std::move(onSelect)](int i) { onSelect(items.at(i)); };
    return present(context, c, "KLListDialog.qml");
}

QPointer<KLDialogController> KLDialogs::presentView(QObject* context, const QUrl& view,
                                                    QObject* contentState) {
    KLDialogHost* host = KLDialogHost::forContext(context);
    if (!host) {
        Logs::warn.print("No dialog host for this context; dialog not shown", kLog);
        // This call owns contentState from the start: it is deleted here without a host and
        // otherwise becomes a child of the controller.
        delete contentState;
        return nullptr;
    }
    auto* c = new KLDialogController(KLDialogController::Kind::freeform);
    if (contentState) {
        contentState->setParent(c);
        c->_contentState = contentState;
    }
    QPointer<KLDialogController> p(c);
    host->present(c, view);
    return p;
}

void KLDialogs::closeTop(QObject* context, const QVariant& result) {
    if (auto* host = KLDialogHost::forContext(context))
        if (auto* top = host->top()) top->close(result);
}

QPointer<KLDialogController> KLDialogs::openSheetNow(KLDialogHost* host,
                                                     const DialogContent& content,
                                                     const SafeBottomSheetOptions& options) {
    auto* c = new KLDialogController(KLDialogController::Kind::sheet);
    c->_contentSpec = content;
    c->_sheetBackground = options.backgroundColor;
    if (QObject* st = options.contentState) {
        // The controller owns the state from here on, so the state lives until the controller's
        // deletion, after closed was emitted.
        st->setParent(c);
        c->_contentState = st;
        // Entry sheets ask to close through closeRequested() and learn that their route is
        // gone through routeRemoved(), however the sheet closed.
        const QMetaObject* mo = st->metaObject();
        // The state may be of any QObject class, so its signal is looked up and connected by name.
        // A state without it is still accepted.
        if (mo->indexOfSignal("closeRequested()") >= 0)
            QObject::connect(st, SIGNAL(closeRequested()), c, SLOT(close()));
        if (mo->indexOfMethod("routeRemoved()") >= 0)
            QObject::connect(c, &KLDialogController::closed, st,
                             [st] { QMetaObject::invokeMethod(st, "routeRemoved"); });
    }
    // The limits are computed once from the window size at opening; resizing the window later does
    // not recompute them.
    const BottomSheetLayout l = bottomSheetLayout(host->windowSize(), options.isScrollControlled);
    c->_maxSheetWidth = l.maxWidth;
    c->_maxSheetHeight = l.maxHeight;
    c->_scrollControlled = l.scrollControlled;
    QPointer<KLDialogController> p(c);
    host->present(c, viewUrl("KLBottomSheet.qml"));
    return p;
}

QFuture<QVariant> KLDialogs::showSafeBottomSheet(QObject* context, const DialogContent& content,
                                                 SafeBottomSheetOptions options) {
    // QPromise can only be moved, while the callbacks that hold it must be copyable, hence the
    // shared pointer.
    auto promise = std::make_shared<QPromise<QVariant>>();
    promise->start();
    QFuture<QVariant> future = promise->future();
    // During the delay ctx turns null if the page is destroyed, which would look like a null
    // context and pick the newest host. This flag keeps the two cases apart.
    const bool hadContext = context != nullptr;
    QPointer<QObject> ctx(context);
    // The state object waits with the sheet; it is released if the sheet never opens.
    QPointer<QObject> state(options.contentState);
    runLater(Millis(safeSheetDelayMs), [=]() mutable {
        // Each early exit goes through here, so the future still finishes, without a result, and a
        // state that is still alive is released.
        auto finishEmpty = [&] {
            if (state) state->deleteLater();
            promise->finish();
        };
        if (hadContext && !ctx) return finishEmpty(); // the page went away meanwhile
        KLDialogHost* host = KLDialogHost::forContext(ctx);
        if (!host) {
            Logs::warn.print("No dialog host for this context; sheet not shown", kLog);
            return finishEmpty();
        }
        SafeBottomSheetOptions o = options;
        // The raw pointer copied with the options may have died during the wait; the QPointer
        // gives null in that case.
        o.contentState = state;
        auto c = openSheetNow(host, content, o);
        // A sheet whose view failed has already emitted closed, before anyone was connected, so
        // the promise must be finished here.
        if (!c || !c->isOpen()) return finishEmpty();
        QObject::connect(c, &KLDialogController::closed, c, [promise](const QVariant& r) {
            // A sheet closed without a value finishes the future with no result at all. Callers
            // have to check resultCount() before they read result().
            if (r.isValid()) promise->addResult(r);
            promise->finish();
        });
    });
    return future;
}

// ---- QML face ----

VoidCallback jsCallback(const QJSValue& fn) {
    // Anything that is not a function becomes an empty callback, which the controller tests for;
    // this is how an omitted option counts as not given.
    if (!fn.isCallable()) return {};
    return [fn]() mutable {
        // A JavaScript error comes back as a value, not as a C++ exception. After logging it the
        // caller carries on as after a success, so triggerAction closes the dialog.
        QJSValue r = fn.call();
        if (r.isError())
            Logs::error.print("Dialog callback failed",
                              {.error = r.toString(), .name = QStringLiteral("KLDialogs")});
    };
}

namespace {
QJSValue prop(const QJSValue& o, const char* name) {
    // Options that are undefined or not an object read as if every entry were missing.
    return o.isObject() ? o.property(QString::fromLatin1(name)) : QJSValue();
}
DialogContent contentOf(const QVariant& v, const QJSValue& options) {
    DialogContent c;
    // Content may be a Component or a URL; whatever is not a component is converted to a URL.
    if (auto* comp = qvariant_cast<QQmlComponent*>(v))
        c.component = comp;
    else
        c.url = v.toUrl();
    const QJSValue props = prop(options, "properties");
    if (props.isObject()) c.properties = props.toVariant().toMap();
    return c;
}
} // namespace

QObject* KLDialogsObject::showActionDialog(QObject* context, const QString& actionLabel,
                                           const QColor& color, const QString& message,
                                           const QString& title, const QJSValue& options) {
    ActionDialogOptions o;
    o.action = jsCallback(prop(options, "action"));
    o.onCancel = jsCallback(prop(options, "onCancel"));
    o.overrideStoreAction = jsCallback(prop(options, "overrideStoreAction"));
    const QJSValue cl = prop(options, "closeLabel");
    // Other types are ignored, so the default label of ActionDialogOptions stays.
    if (cl.isString()) o.closeLabel = cl.toString();
    return KLDialogs::showActionDialog(context, actionLabel, color, message, title, std::move(o));
}

QObject* KLDialogsObject::showInfo(QObject* context, const QString& message, const QString& title,
                                   const QJSValue& options) {
    const QJSValue col = prop(options, "color");
    QColor color = KLDialogs::infoDefaultColor;
    // Both undefined and null keep the default colour.
    if (!col.isUndefined() && !col.isNull()) color = col.toVariant().value<QColor>();
    return KLDialogs::showInfo(context, message, title, color);
}

QObject* KLDialogsObject::showLoading(QObject* context, const QColor& color, const QString& message,
                                      const QString& title) {
    return KLDialogs::showLoading(context, color, message, title);
}

void KLDialogsObject::showSafeBottomSheet(QObject* context, const QVariant& content,
                                          const QJSValue& options, const QJSValue& onResult) {
    SafeBottomSheetOptions o;
    const QJSValue bg = prop(options, "backgroundColor");
    if (!bg.isUndefined() && !bg.isNull()) o.backgroundColor = bg.toVariant().value<QColor>();
    // A missing entry is undefined, which toBool turns into false.
    o.isScrollControlled = prop(options, "isScrollControlled").toBool();
    QFuture<QVariant> f = KLDialogs::showSafeBottomSheet(context, contentOf(content, options), o);
    if (onResult.isCallable()) {
        QJSValue cb = onResult;
        QJSEngine* eng = qjsEngine(this);
        _guard.on(f).then([cb, eng](QFuture<QVariant> done) mutable {
            // The future has no result when the sheet closed without a value or never opened. The
            // callback still runs then, with an empty value.
            const QVariant r = done.resultCount() > 0 ? done.result() : QVariant();
            cb.call({eng ? eng->toScriptValue(r) : QJSValue()});
        });
    }
}

QObject* KLDialogsObject::showMultipleActionDialog(QObject* context, const QJSValue& actions,
                                                   const QColor& color, const QString& message,
                                                   const QJSValue& onCancel) {
    std::vector<VoidCallback> list;
    const int n = actions.property(QStringLiteral("length")).toInt();
    // Entries that are not functions are kept as empty callbacks, so the later ones stay matched
    // to their labels. A value without a length gives an empty list.
    for (int i = 0; i < n; ++i)
        list.push_back(jsCallback(actions.property(i)));
    return KLDialogs::showMultipleActionDialog(context, list, color, message, jsCallback(onCancel));
}

QObject* KLDialogsObject::showFreeformActionDialog(QObject* context, const QString& actionLabel,
                                                   const QColor& color, const QVariant& content,
                                                   const QString& title, const QJSValue& options) {
    FreeformDialogOptions o;
    o.action = jsCallback(prop(options, "action"));
    o.onCancel = jsCallback(prop(options, "onCancel"));
    o.overrideStoreAction = jsCallback(prop(options, "overrideStoreAction"));
    return KLDialogs::showFreeformActionDialog(context, actionLabel, color,
                                               contentOf(content, options), title, std::move(o));
}

QObject* KLDialogsObject::showListDialog(QObject* context, const QColor& firstColor,
                                         const QColor& secondColor, const QStringList& items,
                                         const QJSValue& onSelect, const QString& title) {
    std::function<void(const QString&)> select;
    if (onSelect.isCallable()) {
        QJSValue cb = onSelect;
        select = [cb](const QString& item) mutable { cb.call({QJSValue(item)}); };
    }
    return KLDialogs::showListDialog(context, firstColor, secondColor, items, std::move(select),
                                     title);
}

void KLDialogsObject::closeTop(QObject* context) {
    KLDialogs::closeTop(context);
}

bool KLDialogsObject::isWideDesktop(QObject* context) const {
    auto* host = KLDialogHost::forContext(context);
    if (host) return kl::isWideDesktop(host->windowSize().width());
    // Reached when no host was found, for example for an item in a window without one; its window
    // is then measured directly.
    if (auto* item = qobject_cast<QQuickItem*>(context); item && item->window())
        return kl::isWideDesktop(item->window()->width());
    return false;
}

} // namespace kl
