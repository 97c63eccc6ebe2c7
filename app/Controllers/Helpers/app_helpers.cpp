#include "Controllers/Helpers/app_helpers.h"

#include "Controllers/Helpers/qml_registry.h"
#include "Controllers/Helpers/store_helpers.h"
#include "Controllers/Helpers/text_helpers.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

namespace kl {

// ---------------------------------------------------------------------------------------------
// Toast

ToastNotifier::ToastNotifier(QObject* parent) : QObject(parent) {}
ToastNotifier::~ToastNotifier() = default;

void ToastNotifier::show(const QString& text, const ToastOptions& options) {
    if (options.override && !_queue.empty()) {
        _timer.cancel();
        _queue.pop_front();
        // The next one (if any) takes the place at once; the new message joins the queue.
        if (!_queue.empty())
            showFront();
        else
            emit currentChanged();
    }
    const Millis duration = options.duration.count() > 0 ? options.duration : Millis(3000);
    _queue.push_back({text, options.color, duration});
    if (_queue.size() == 1)
        showFront();
    else
        emit queueChanged();
}

void ToastNotifier::show(const QString& text, const QColor& color, int durationMs, bool override) {
    show(text, ToastOptions{.color = color.isValid() ? color : QColor(Qt::black),
                            .duration = Millis(durationMs > 0 ? durationMs : 3000),
                            .override = override});
}

void ToastNotifier::removeCurrent() {
    if (_queue.empty()) return;
    _timer.cancel();
    _queue.pop_front();
    if (_queue.empty()) {
        emit currentChanged();
        emit queueChanged();
    } else {
        showFront();
    }
}

void ToastNotifier::clear() {
    if (_queue.empty()) return;
    _timer.cancel();
    _queue.clear();
    emit currentChanged();
    emit queueChanged();
}

void ToastNotifier::showFront() {
    const Millis duration = _queue.front().duration;
    _timer = clock().singleShot(duration, [this] { removeCurrent(); });
    emit currentChanged();
    emit queueChanged();
}

std::optional<ToastMessage> ToastNotifier::current() const {
    if (_queue.empty()) return std::nullopt;
    return _queue.front();
}

std::vector<ToastMessage> ToastNotifier::waiting() const {
    if (_queue.size() < 2) return {};
    return {_queue.begin() + 1, _queue.end()};
}

QString ToastNotifier::text() const {
    return _queue.empty() ? QString() : _queue.front().text;
}
QColor ToastNotifier::color() const {
    return _queue.empty() ? QColor(Qt::black) : _queue.front().color;
}
int ToastNotifier::durationMs() const {
    return _queue.empty() ? 0 : static_cast<int>(_queue.front().duration.count());
}
int ToastNotifier::waitingCount() const {
    return _queue.size() < 2 ? 0 : static_cast<int>(_queue.size() - 1);
}

ToastNotifier& toastMessenger() {
    // Lives for the whole run; QML holds it as a singleton instance, so it is never deleted.
    static ToastNotifier* messenger = new ToastNotifier();
    return *messenger;
}

void toast(ToastNotifier& messenger, const QString& text, const ToastOptions& options) {
    messenger.show(text, options);
}

void toast(const QString& text, const ToastOptions& options) {
    toastMessenger().show(text, options);
}

// ---------------------------------------------------------------------------------------------
// Legacy node idle state

bool checkIdleUIState(int code) {
    switch (code) {
    case 0:
    case 17:
    case 18:
    case 21:
    case 257:
    case 258:
    case 259:
        return false;
    default:
        return true;
    }
}

// ---------------------------------------------------------------------------------------------
// Keyboard focus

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

// ---------------------------------------------------------------------------------------------
// AppHelpers

QString AppHelpers::millisecondsToNiceString(qint64 ms) const {
    return zazezevuMillisecondsToNiceString(ms);
}

QString AppHelpers::removeZeros(const QString& text) const {
    return zazezevuRemoveZeros(text);
}

void AppHelpers::toast(const QString& text, const QColor& color, int durationMs,
                       bool override) const {
    toastMessenger().show(text, color, durationMs, override);
}

bool AppHelpers::isShowFileIsPlaying(QObject* context, const QString& mac) const {
    return StoreHelpers::isShowFileIsPlaying(context, mac);
}

bool AppHelpers::checkIfShowFileIsPlaying(QObject* context, const QString& mac,
                                          const QColor& color) const {
    return StoreHelpers::checkIfShowFileIsPlaying(context, mac, color);
}

// ---------------------------------------------------------------------------------------------
// CustomAnimatedListModel

CustomAnimatedListModel::CustomAnimatedListModel(QObject* parent) : QAbstractListModel(parent) {}

CustomAnimatedListModel::CustomAnimatedListModel(const QVariantList& initial, QObject* parent)
    : QAbstractListModel(parent), _items(initial) {}

QVariant CustomAnimatedListModel::get(int index) const {
    if (index < 0 || index >= _items.size()) return {};
    return _items.at(index);
}

void CustomAnimatedListModel::insert(int index, const QVariant& item, int durationMs) {
    index = std::clamp(index, 0, length());
    if (durationMs >= 0 && durationMs != _insertDuration) {
        _insertDuration = durationMs;
        emit insertDurationChanged();
    }
    beginInsertRows(QModelIndex(), index, index);
    _items.insert(index, item);
    endInsertRows();
    emit lengthChanged();
    emit itemInserted(index, _insertDuration);
}

QVariant CustomAnimatedListModel::removeAt(int index) {
    if (index < 0 || index >= _items.size()) return {};
    beginRemoveRows(QModelIndex(), index, index);
    QVariant removed = _items.takeAt(index);
    endRemoveRows();
    emit lengthChanged();
    emit itemRemoved(index, removed);
    return removed;
}

int CustomAnimatedListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : length();
}

QVariant CustomAnimatedListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= _items.size()) return {};
    if (role == ItemRole || role == Qt::DisplayRole) return _items.at(index.row());
    return {};
}

QHash<int, QByteArray> CustomAnimatedListModel::roleNames() const {
    return {{ItemRole, "item"}, {Qt::DisplayRole, "display"}};
}

// ---------------------------------------------------------------------------------------------
// QML registration

namespace {
void registerAppHelpersTypes() {
    qmlRegisterType<ToastNotifier>("Kelvora", 1, 0, "ToastNotifier");
    qmlRegisterSingletonInstance("Kelvora", 1, 0, "Toast", &toastMessenger());
    qmlRegisterSingletonType<AppHelpers>(
        "Kelvora", 1, 0, "AppHelpers",
        [](QQmlEngine*, QJSEngine*) -> QObject* { return new AppHelpers(); });
    qmlRegisterType<CustomAnimatedListModel>("Kelvora", 1, 0, "CustomAnimatedListModel");
}
} // namespace
KL_REGISTER_QML(registerAppHelpersTypes)

} // namespace kl
