#pragma once
// CustomAnimatedListModel: a list model whose insertions and removals a ListView animates.

#include <QAbstractListModel>
#include <QVariant>

namespace kl {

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
