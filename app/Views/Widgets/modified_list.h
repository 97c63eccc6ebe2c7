#pragma once
// The standard list of the list pages (ModifiedList.qml) and its gesture rules, and the
// observable truth value of its multi-select mode. The value holders of the consoles are in
// Controllers/BLoC/value_blocs.h.

#include <QObject>
#include <QVariant>
#include <QVariantList>

namespace kl {

// A shared, observable truth value (the list's multi-select mode).
class BoolValueNotifier : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool value READ value WRITE setValue NOTIFY valueChanged)
public:
    explicit BoolValueNotifier(bool v = false, QObject* parent = nullptr)
        : QObject(parent), _v(v) {}
    bool value() const { return _v; }
    void setValue(bool v) {
        if (v == _v) return;
        _v = v;
        emit valueChanged(v);
    }
signals:
    void valueChanged(bool value);

private:
    bool _v;
};

// The gesture rules of a row: tap, long press and check box, with or without multi-select.
class ModifiedListState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList items READ items WRITE setItems NOTIFY changed)
    Q_PROPERTY(QVariantList selectedList READ selectedList WRITE setSelectedList NOTIFY changed)
    Q_PROPERTY(kl::BoolValueNotifier* multiSelectModeNotifier READ multiSelectModeNotifier WRITE
                   setMultiSelectModeNotifier NOTIFY changed)
    Q_PROPERTY(bool isLoading READ isLoading WRITE setIsLoading NOTIFY changed)
    Q_PROPERTY(bool multiSelectMode READ multiSelectMode NOTIFY changed)
    Q_PROPERTY(bool showsSpinner READ isLoading NOTIFY changed)
    Q_PROPERTY(bool showsEmptyText READ showsEmptyText NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText CONSTANT)
public:
    explicit ModifiedListState(QObject* parent = nullptr) : QObject(parent) {}

    QVariantList items() const { return _items; }
    void setItems(const QVariantList& l);
    QVariantList selectedList() const { return _selected; }
    void setSelectedList(const QVariantList& l);
    BoolValueNotifier* multiSelectModeNotifier() const { return _notifier; }
    void setMultiSelectModeNotifier(BoolValueNotifier* n);
    bool isLoading() const { return _loading; }
    void setIsLoading(bool l);
    bool multiSelectMode() const { return _notifier && _notifier->value(); }
    bool showsEmptyText() const { return _items.isEmpty() && !_loading; }
    QString emptyText() const { return QStringLiteral("No Results"); }

    // By value: a row handed back from QML equals the map it was made from.
    Q_INVOKABLE bool isSelected(const QVariant& item) const;
    Q_INVOKABLE void tap(int index);
    Q_INVOKABLE void longPress(int index);
    Q_INVOKABLE void checkboxChanged(int index, bool checked);

signals:
    void changed();
    // A tap outside multi-select mode, with the row's index in `items`.
    void itemTapped(const QVariant& item, int index);
    void selectItemRequested(bool select, const QVariant& item);

private:
    QVariantList _items, _selected;
    BoolValueNotifier* _notifier = nullptr;
    bool _loading = false;
};

} // namespace kl
