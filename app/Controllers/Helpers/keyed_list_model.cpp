#include "Controllers/Helpers/keyed_list_model.h"

namespace kl {

KeyedListModel::KeyedListModel(QString keyName, QObject* parent)
    : QAbstractListModel(parent), _keyName(std::move(keyName)) {}

void KeyedListModel::set(const QVariantList& items) {
    const auto keyOf = [this](const QVariant& v) { return v.toMap().value(_keyName); };
    bool sameKeys = items.size() == _items.size();
    for (qsizetype i = 0; sameKeys && i < items.size(); ++i)
        sameKeys = keyOf(items[i]) == keyOf(_items[i]);
    if (!sameKeys) {
        const bool resized = items.size() != _items.size();
        beginResetModel();
        _items = items;
        endResetModel();
        if (resized) emit countChanged();
        return;
    }
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items[i] == _items[i]) continue;
        _items[i] = items[i];
        const QModelIndex at = index(int(i));
        emit dataChanged(at, at, {ModelDataRole});
    }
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
