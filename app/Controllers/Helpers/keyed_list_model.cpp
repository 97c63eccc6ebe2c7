#include "Controllers/Helpers/keyed_list_model.h"

namespace kl {

KeyedListModel::KeyedListModel(QString keyName, QObject* parent)
    : QAbstractListModel(parent), _keyName(std::move(keyName)) {}

void KeyedListModel::set(const QVariantList& items) {
    const auto keyOf = [this](const QVariant& v) { return v.toMap().value(_keyName); };
    const qsizetype n = _items.size(), m = items.size();
    // The entries of the same keys at the start and at the end stay; what lies between is
    // removed and inserted (a node that appeared, one that went).
    qsizetype head = 0;
    while (head < n && head < m && keyOf(_items[head]) == keyOf(items[head]))
        ++head;
    qsizetype tail = 0;
    while (tail < n - head && tail < m - head &&
           keyOf(_items[n - 1 - tail]) == keyOf(items[m - 1 - tail]))
        ++tail;
    bool any = false;
    const auto changed = [&](qsizetype from, qsizetype to, qsizetype offset) {
        for (qsizetype i = from; i < to; ++i) {
            if (items[i] == _items[i - offset]) continue;
            _items[i - offset] = items[i];
            any = true;
            const QModelIndex at = index(int(i - offset));
            emit dataChanged(at, at, {ModelDataRole});
        }
    };
    changed(0, head, 0);
    if (n - head - tail > 0) {
        any = true;
        beginRemoveRows({}, int(head), int(n - tail - 1));
        _items.remove(head, n - head - tail);
        endRemoveRows();
    }
    if (m - head - tail > 0) {
        any = true;
        beginInsertRows({}, int(head), int(m - tail - 1));
        for (qsizetype i = head; i < m - tail; ++i)
            _items.insert(i, items[i]);
        endInsertRows();
    }
    changed(m - tail, m, 0);
    if (n != m) emit countChanged();
    if (any) emit itemsChanged();
}

int KeyedListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(_items.size());
}

QVariant KeyedListModel::data(const QModelIndex& index, int role) const {
    if (role != ModelDataRole || !index.isValid() || index.row() >= _items.size()) return {};
    return _items[index.row()];
}

QHash<int, QByteArray> KeyedListModel::roleNames() const {
    return {{ModelDataRole, "modelData"}};
}

} // namespace kl
