#pragma once
// KLDialogs: the standard modal windows of every screen, and the safe bottom sheet.
//
// Dialogs live in a KLDialogHost, an item placed over a window's content (declare
// `KLDialogHost { anchors.fill: parent }` last in the main window, or call
// KLDialogHost::install(window, engine) from C++). Every operation takes a "context": any
// QQuickItem of the window (its host is used), a host itself, a window, or nullptr (the most
// recently made host). Dialogs are modal and their barrier never dismisses them: they close
// only through their own buttons, or when the caller closes them (handle.close() or
// KLDialogs::closeTop(context), as the progress dialog's owner does).
//
//   kl::KLDialogs::showActionDialog(item, "Delete", kl::KLColors::red, "Delete this patch?",
//                                   "Delete Patch", {.action = [&] { deletePatch(); }});
//
//   QFuture<QVariant> r = kl::KLDialogs::showSafeBottomSheet(item, {.url = sheetUrl});
//   _guard.on(r).then([](const QVariant& result) { ... });  // an empty QVariant: no result
//
// The controller of an open dialog (KLDialogController) is what its QML view binds to; the
// view calls its press... slots. Tests drive dialogs through the same slots or by clicking.
// From QML the singleton "KLDialogs" offers the same operations with JS callbacks.

#include "Controllers/Helpers/future_guard.h"

#include <QColor>
#include <QFuture>
#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QQmlComponent>
#include <QQuickItem>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <functional>
#include <optional>
#include <vector>

class QQmlComponent;
class QQmlEngine;
class QQuickWindow;

namespace kl {

class EZAnimation;
class KLDialogHost;

using VoidCallback = std::function<void()>;

// What a dialog or sheet shows as its content: a QML file or a component, with initial
// properties. The created object is reachable as KLDialogController::content.
struct DialogContent {
    QUrl url;
    QQmlComponent* component = nullptr;
    QVariantMap properties;
    bool isEmpty() const { return url.isEmpty() && component == nullptr; }
};

class KLDialogController : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString kind READ kind CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString message READ message CONSTANT)
    Q_PROPERTY(QColor color READ color CONSTANT)
    Q_PROPERTY(QColor secondColor READ secondColor CONSTANT)
    Q_PROPERTY(QString actionLabel READ actionLabel CONSTANT)
    Q_PROPERTY(QString closeLabel READ closeLabel CONSTANT)
    Q_PROPERTY(bool hasActionButton READ hasActionButton CONSTANT)
    Q_PROPERTY(QStringList buttonLabels READ buttonLabels CONSTANT)
    Q_PROPERTY(QStringList items READ items CONSTANT)
    Q_PROPERTY(bool isOpen READ isOpen NOTIFY closed)
    Q_PROPERTY(QObject* content READ content NOTIFY contentChanged)
    Q_PROPERTY(QObject* contentState READ contentState CONSTANT)
    Q_PROPERTY(QUrl contentUrl READ contentUrl CONSTANT)
    Q_PROPERTY(QQmlComponent* contentComponent READ contentComponent CONSTANT)
    Q_PROPERTY(QVariantMap contentProperties READ contentProperties CONSTANT)
    // Bottom sheets: size limits (0 = none) and whether the sheet is scroll-controlled.
    Q_PROPERTY(double maxSheetWidth READ maxSheetWidth CONSTANT)
    Q_PROPERTY(double maxSheetHeight READ maxSheetHeight CONSTANT)
    Q_PROPERTY(bool scrollControlled READ scrollControlled CONSTANT)
    Q_PROPERTY(QColor sheetBackground READ sheetBackground CONSTANT)
    Q_PROPERTY(bool hasSheetBackground READ hasSheetBackground CONSTANT)

public:
    enum class Kind { action, info, loading, multipleAction, freeform, list, animation, sheet };

    explicit KLDialogController(Kind kind, QObject* parent = nullptr);
    ~KLDialogController() override;

    QString kind() const;
    Kind kindValue() const { return _kind; }
    QString title() const { return _title; }
    QString message() const { return _message; }
    QColor color() const { return _color; }
    QColor secondColor() const { return _secondColor; }
    QString actionLabel() const { return _actionLabel; }
    QString closeLabel() const { return _closeLabel; }
    bool hasActionButton() const;
    QStringList buttonLabels() const { return _buttonLabels; }
    QStringList items() const { return _items; }
    bool isOpen() const { return _open; }
    QObject* content() const { return _content; }
    QObject* contentState() const { return _contentState; }
    QUrl contentUrl() const { return _contentSpec.url; }
    QQmlComponent* contentComponent() const { return _contentSpec.component; }
    QVariantMap contentProperties() const;
    // The view reports the content object it made.
    Q_INVOKABLE void setContent(QObject* content);
    // Makes the content view as a child of `parent`, with the caller's properties, plus
    // `sheet` (this controller) and `contentState` where the view declares them.
    Q_INVOKABLE QObject* createContent(QQuickItem* parent);
    double maxSheetWidth() const { return _maxSheetWidth; }
    double maxSheetHeight() const { return _maxSheetHeight; }
    bool scrollControlled() const { return _scrollControlled; }
    QColor sheetBackground() const { return _sheetBackground.value_or(QColor()); }
    bool hasSheetBackground() const { return _sheetBackground.has_value(); }
    // The QML object of the dialog (a Popup).
    QObject* view() const { return _view; }
    KLDialogHost* host() const;

    // Button handlers. The action button of the confirmation dialog: with an override only the
    // override runs (the dialog stays open); else the action runs and the dialog closes, also
    // when the action throws; triggerAction then rethrows, pressAction hands the error to the
    // guarded zone (it is called from QML, where nothing could catch it).
    void triggerAction();
    Q_INVOKABLE void pressAction();
    // The close / "Cancel" / "Continue" button.
    Q_INVOKABLE void pressClose();
    // showMultipleActionDialog: the button at this index ("Keep My Changes", ...).
    Q_INVOKABLE void pressButton(int index);
    // showListDialog: the item at this index.
    Q_INVOKABLE void pressItem(int index);
public slots:
    // Closes the dialog (the route is removed); the result is what a sheet's future gets.
    void close(const QVariant& result = QVariant());

signals:
    void closed(const QVariant& result);
    void contentChanged();

private:
    friend class KLDialogs;
    friend class KLDialogHost;
    friend class KLDialogsObject;

    Kind _kind;
    QString _title, _message, _actionLabel, _closeLabel;
    QColor _color, _secondColor;
    QStringList _buttonLabels, _items;
    VoidCallback _action, _onCancel, _overrideStoreAction;
    std::vector<VoidCallback> _buttonActions;
    std::function<void(int)> _onSelect;
    std::function<void()> _onSave;
    bool _freeformActionButton = false;
    bool _open = true;
    QPointer<QObject> _view;
    QPointer<QObject> _content;
    QPointer<QObject> _contentState;
    DialogContent _contentSpec;
    double _maxSheetWidth = 0, _maxSheetHeight = 0;
    bool _scrollControlled = false;
    std::optional<QColor> _sheetBackground;
};

// The layer of a window in which dialogs and sheets open.
class KLDialogHost : public QQuickItem {
    Q_OBJECT
    // Whether a dialog or sheet is open: the frame's menu bubble takes no tap meanwhile, or it
    // would open the menu over a dialog that only its own buttons may close.
    Q_PROPERTY(bool hasOpen READ hasOpen NOTIFY openChanged)
public:
    explicit KLDialogHost(QQuickItem* parent = nullptr);
    ~KLDialogHost() override;

    // Creates a host over the window's content, for windows whose QML declares none.
    static KLDialogHost* install(QQuickWindow* window, QQmlEngine* engine);
    // The host for a context (see the header comment); nullptr when there is none.
    static KLDialogHost* forContext(QObject* context);

    // Open dialogs and sheets, oldest first.
    QList<KLDialogController*> openDialogs() const;
    KLDialogController* top() const;
    // The window's logical size (the host's own size when it has no window).
    QSizeF windowSize() const;

    // Shows the view (a QML file whose root is a Popup with a `controller` property) for the
    // controller, which the host then owns. Returns false (and closes the controller) when the
    // view cannot be made.
    bool present(KLDialogController* controller, const QUrl& view);
    QQmlEngine* engine() const;
    bool hasOpen() const { return !openDialogs().isEmpty(); }

signals:
    void openChanged();

private:
    friend class KLDialogController;
    void forget(KLDialogController* c);
    QQmlEngine* _engine = nullptr;
    QList<QPointer<KLDialogController>> _stack;
};

struct ActionDialogOptions {
    VoidCallback action;
    QString closeLabel = QStringLiteral("Cancel");
    VoidCallback onCancel;
    VoidCallback overrideStoreAction;
};

struct FreeformDialogOptions {
    VoidCallback action;
    VoidCallback onCancel;
    VoidCallback overrideStoreAction;
};

struct SafeBottomSheetOptions {
    std::optional<QColor> backgroundColor;
    bool isScrollControlled = false;
    // Content of the sheet's state object, handed to the view as `contentState` (and made
    // a child of the sheet's controller so it lives as long as the sheet).
    QObject* contentState = nullptr;
};

// The size limits of a bottom sheet in a window.
struct BottomSheetLayout {
    double maxWidth = 0;  // 0: no limit beyond the window
    double maxHeight = 0; // 0: no limit beyond the window
    bool scrollControlled = false;
};
BottomSheetLayout bottomSheetLayout(QSizeF window, bool isScrollControlled);

class KLDialogs {
public:
    static inline const QColor infoDefaultColor = QColor::fromRgba(0xFFFF5722);
    static constexpr int safeSheetDelayMs = 350;

    static QPointer<KLDialogController>
    showActionDialog(QObject* context, const QString& actionLabel, const QColor& color,
                     const QString& message, const QString& title,
                     ActionDialogOptions options = {});
    static QPointer<KLDialogController> showInfo(QObject* context, const QString& message,
                                                 const QString& title,
                                                 const QColor& color = infoDefaultColor);
    static QPointer<KLDialogController> showLoading(QObject* context, const QColor& color,
                                                    const QString& message, const QString& title);
    // Waits 350 ms, then opens the sheet unless the context went away meanwhile. The future
    // gets the sheet's result (empty when it closed without one, or never opened).
    static QFuture<QVariant> showSafeBottomSheet(QObject* context, const DialogContent& content,
                                                 SafeBottomSheetOptions options = {});
    // At most two callbacks ("Keep My Changes", "Use Server Version"), then "Cancel".
    static QPointer<KLDialogController>
    showMultipleActionDialog(QObject* context, const std::vector<VoidCallback>& actions,
                             const QColor& color, const QString& message, VoidCallback onCancel);
    static QPointer<KLDialogController>
    showFreeformActionDialog(QObject* context, const QString& actionLabel, const QColor& color,
                             const DialogContent& content, const QString& title,
                             FreeformDialogOptions options = {});
    static QPointer<KLDialogController>
    showAnimationConfigurationDialog(QObject* context,
                                     std::function<void(const EZAnimation&)> onSave,
                                     const EZAnimation& animation);
    static QPointer<KLDialogController> showListDialog(QObject* context, const QColor& firstColor,
                                                       const QColor& secondColor,
                                                       const QStringList& items,
                                                       std::function<void(const QString&)> onSelect,
                                                       const QString& title);
    // Removes the top dialog of the context's host (the progress dialog's owner does this).
    static void closeTop(QObject* context, const QVariant& result = QVariant());

    // Shows a view of its own (a QML file whose root is a Popup with a `controller` property)
    // with a state object that the controller then owns (its `contentState`).
    static QPointer<KLDialogController> presentView(QObject* context, const QUrl& view,
                                                    QObject* contentState);

    // Opens a sheet at once (no pause); used by showSafeBottomSheet after its pause.
    static QPointer<KLDialogController> openSheetNow(KLDialogHost* host,
                                                     const DialogContent& content,
                                                     const SafeBottomSheetOptions& options);
};

// QML face: singleton "KLDialogs". Callbacks are JS functions; `context` is any item.
class KLDialogsObject : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // options: {action, closeLabel, onCancel, overrideStoreAction}
    Q_INVOKABLE QObject* showActionDialog(QObject* context, const QString& actionLabel,
                                          const QColor& color, const QString& message,
                                          const QString& title, const QJSValue& options = {});
    Q_INVOKABLE QObject* showInfo(QObject* context, const QString& message, const QString& title,
                                  const QJSValue& options = {});
    Q_INVOKABLE QObject* showLoading(QObject* context, const QColor& color, const QString& message,
                                     const QString& title);
    // options: {backgroundColor, isScrollControlled, properties}; onResult gets the result.
    Q_INVOKABLE void showSafeBottomSheet(QObject* context, const QVariant& content,
                                         const QJSValue& options = {},
                                         const QJSValue& onResult = {});
    Q_INVOKABLE QObject* showMultipleActionDialog(QObject* context, const QJSValue& actions,
                                                  const QColor& color, const QString& message,
                                                  const QJSValue& onCancel = {});
    Q_INVOKABLE QObject* showFreeformActionDialog(QObject* context, const QString& actionLabel,
                                                  const QColor& color, const QVariant& content,
                                                  const QString& title,
                                                  const QJSValue& options = {});
    Q_INVOKABLE QObject* showListDialog(QObject* context, const QColor& firstColor,
                                        const QColor& secondColor, const QStringList& items,
                                        const QJSValue& onSelect, const QString& title);
    Q_INVOKABLE void closeTop(QObject* context);
    Q_INVOKABLE bool isWideDesktop(QObject* context) const;

private:
    // Last: a sheet may answer after the QML engine (and this object) are gone.
    FutureGuard _guard;
};

// Wraps a JS function as a C++ callback (empty when the value is not callable).
VoidCallback jsCallback(const QJSValue& fn);

} // namespace kl
