#include "Controllers/Helpers/animated_list_model.h"

namespace kl {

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

} // namespace kl
