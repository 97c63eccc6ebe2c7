#pragma once
// KeyedListModel: a list of maps for a QML ListView (role "modelData") that keeps the view's
// delegates when a new list of the same keys comes: only the entries whose values changed are
// reported, so an edit to one row of a long list does not remake every row in view. Entries
// that came or went between the unchanged start and end are inserted and removed as such.

#include <QAbstractListModel>
#include <QVariant>

namespace kl {

class KeyedListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // The same entries as a list (a shared list's gestures find a row's item by its index).
    Q_PROPERTY(QVariantList items READ items NOTIFY itemsChanged)
public:
    enum Roles { ModelDataRole = Qt::UserRole + 1 };

    // `keyName` is the field of each map that says which entry it is.
    explicit KeyedListModel(QString keyName, QObject* parent = nullptr);

    void set(const QVariantList& items);
    const QVariantList& items() const { return _items; }
    int count() const { return int(_items.size()); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();
    void itemsChanged();

private:
    QString _keyName;
    QVariantList _items;
};

} // namespace kl
