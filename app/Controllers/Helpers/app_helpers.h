#pragma once
// Small shared services of the application shell:
//  - toast: the short on-screen message (a queue of messages, one shown at a time, drawn by
//    Pages/Common/ToastHost.qml);
//  - AppHelpers: the QML-facing helpers (loading bar, keyboard focus traversal, idle state of
//    the legacy node, the text helpers);
//  - CustomAnimatedListModel: a list model whose insertions and removals a ListView animates.

#include "Controllers/Helpers/clock.h"

#include <QAbstractListModel>
#include <QColor>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <deque>
#include <optional>

class QQuickItem;

namespace kl {

// ---------------------------------------------------------------------------------------------
// Toast

struct ToastOptions {
    QColor color = QColor(Qt::black);
    Millis duration{3000};
    // Removes the message shown now before queueing this one.
    bool override = false;
};

struct ToastMessage {
    QString text;
    QColor color = QColor(Qt::black);
    Millis duration{3000};
    bool operator==(const ToastMessage&) const = default;
};

// The messenger behind toast(): messages wait in order; the first one is visible for its
// duration (on kl::clock()), then the next one shows. Used on the UI thread.
class ToastNotifier : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool visible READ visible NOTIFY currentChanged)
    Q_PROPERTY(QString text READ text NOTIFY currentChanged)
    Q_PROPERTY(QColor color READ color NOTIFY currentChanged)
    Q_PROPERTY(int durationMs READ durationMs NOTIFY currentChanged)
    Q_PROPERTY(int waitingCount READ waitingCount NOTIFY queueChanged)
    Q_PROPERTY(int padding READ padding CONSTANT)
public:
    explicit ToastNotifier(QObject* parent = nullptr);
    ~ToastNotifier() override;

    void show(const QString& text, const ToastOptions& options);
    // QML form; a duration of 0 or less keeps the default of 3 s.
    Q_INVOKABLE void show(const QString& text, const QColor& color = QColor(Qt::black),
                          int durationMs = 3000, bool override = false);
    // Takes the visible message away at once; the next waiting one shows.
    Q_INVOKABLE void removeCurrent();
    // Drops every message, visible or waiting.
    Q_INVOKABLE void clear();

    std::optional<ToastMessage> current() const;
    std::vector<ToastMessage> waiting() const; // behind the visible one, in order

    bool visible() const { return !_queue.empty(); }
    QString text() const;
    QColor color() const;
    int durationMs() const;
    int waitingCount() const;
    int padding() const { return 10; }

signals:
    void currentChanged();
    void queueChanged();

private:
    void showFront();
    std::deque<ToastMessage> _queue; // front is the visible one
    Timer _timer;
};

// The application's one messenger (what ToastHost shows unless given another).
ToastNotifier& toastMessenger();

void toast(ToastNotifier& messenger, const QString& text, const ToastOptions& options = {});
void toast(const QString& text, const ToastOptions& options = {});

// ---------------------------------------------------------------------------------------------
// Legacy node idle state

// True when the legacy node's state code is none of its busy states (0, 17, 18, 21, 257,
// 258, 259).
bool checkIdleUIState(int code);

// ---------------------------------------------------------------------------------------------
// Keyboard focus

// Moves the keyboard focus forward through the focus chain of the nearest focus scope of
// `context` (the window's content item when there is none), at most 501 steps, until an
// editable text field has it. When none is found the focus is taken away from that scope.
// Returns the item that has the focus at the end, or null.
QQuickItem* nextEditableTextFocus(QQuickItem* context);

// True for an editable (not read-only) TextInput/TextEdit or a control built on them.
bool isEditableTextItem(const QQuickItem* item);

// ---------------------------------------------------------------------------------------------
// QML-facing helpers (singleton "AppHelpers" of Kelvora 1.0)

class AppHelpers : public QObject {
    Q_OBJECT
    Q_PROPERTY(QUrl loadingBar READ loadingBarUrl CONSTANT)
public:
    explicit AppHelpers(QObject* parent = nullptr) : QObject(parent) {}

    // The centred indeterminate progress indicator (Pages/Common/LoadingBar.qml).
    static QUrl loadingBarUrl() { return QUrl(QStringLiteral("qrc:/Pages/Common/LoadingBar.qml")); }

    Q_INVOKABLE bool checkIdleUIState(int code) const { return kl::checkIdleUIState(code); }
    Q_INVOKABLE void nextEditableTextFocus(QQuickItem* context) const {
        kl::nextEditableTextFocus(context);
    }
    Q_INVOKABLE QString millisecondsToNiceString(qint64 ms) const;
    Q_INVOKABLE QString removeZeros(const QString& text) const;
    Q_INVOKABLE void toast(const QString& text, const QColor& color = QColor(Qt::black),
                           int durationMs = 3000, bool override = false) const;
    // Show-player check of the legacy node (see StoreHelpers).
    Q_INVOKABLE bool isShowFileIsPlaying(QObject* context, const QString& mac) const;
    Q_INVOKABLE bool checkIfShowFileIsPlaying(QObject* context, const QString& mac,
                                              const QColor& color) const;
};

// ---------------------------------------------------------------------------------------------
// Animated list model

// A list model for a QML ListView that animates its changes: insert() reports the insertion
// with its duration (insertDuration, for the view's add transition) and removeAt() hands the
// removed item back while the view's remove transition draws it away. Items are QVariants
// (role "item"; "display" holds the same).
class CustomAnimatedListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int length READ length NOTIFY lengthChanged)
    Q_PROPERTY(int insertDuration READ insertDuration NOTIFY insertDurationChanged)
public:
    enum Roles { ItemRole = Qt::UserRole + 1 };

    explicit CustomAnimatedListModel(QObject* parent = nullptr);
    explicit CustomAnimatedListModel(const QVariantList& initial, QObject* parent = nullptr);

    int length() const { return static_cast<int>(_items.size()); }
    Q_INVOKABLE QVariant get(int index) const; // invalid QVariant out of range
    QVariant operator[](int index) const { return get(index); }
    const QVariantList& items() const { return _items; }

    // Index is clamped to 0..length.
    Q_INVOKABLE void insert(int index, const QVariant& item, int durationMs = 300);
    // Invalid QVariant (and no change) when the index is out of range.
    Q_INVOKABLE QVariant removeAt(int index);

    int insertDuration() const { return _insertDuration; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void lengthChanged();
    void insertDurationChanged();
    void itemInserted(int index, int durationMs);
    void itemRemoved(int index, const QVariant& item);

private:
    QVariantList _items;
    int _insertDuration = 300;
};

} // namespace kl
