#include "Controllers/LiveControl/fader_rows_model.h"

namespace kl {

FaderRowsModel::FaderRowsModel(QList<QByteArray> roles, QObject* parent)
    : QAbstractListModel(parent), _roles(std::move(roles)) {
    _keys.reserve(_roles.size());
    for (const auto& role : _roles)
        _keys.push_back(QString::fromLatin1(role));
}

void FaderRowsModel::setRows(const QList<QVariantMap>& rows) {
    if (rows.size() != _rows.size()) {
        beginResetModel();
        _rows = rows;
        endResetModel();
        emit countChanged();
        return;
    }
    for (int r = 0; r < int(rows.size()); ++r) {
        QList<int> changed;
        for (int i = 0; i < int(_keys.size()); ++i)
            if (rows[r].value(_keys[i]) != _rows[r].value(_keys[i]))
                changed << Qt::UserRole + 1 + i;
        _rows[r] = rows[r];
        if (!changed.isEmpty()) emit dataChanged(index(r), index(r), changed);
    }
}

void FaderRowsModel::setValues(int row, std::initializer_list<std::pair<int, QVariant>> values) {
    if (row < 0 || row >= int(_rows.size())) return;
    QVariantMap& current = _rows[row];
    QList<int> changed;
    for (const auto& [role, value] : values) {
        if (role < 0 || role >= int(_keys.size())) continue;
        auto at = current.find(_keys[role]);
        if (at == current.end())
            current.insert(_keys[role], value);
        else if (*at != value)
            *at = value;
        else
            continue;
        changed << Qt::UserRole + 1 + role;
    }
    if (!changed.isEmpty()) emit dataChanged(index(row), index(row), changed);
}

QVariantMap FaderRowsModel::get(int row) const {
    return row >= 0 && row < int(_rows.size()) ? _rows[row] : QVariantMap();
}

int FaderRowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(_rows.size());
}

QVariant FaderRowsModel::data(const QModelIndex& index, int role) const {
    const int i = role - Qt::UserRole - 1;
    if (!index.isValid() || index.row() >= int(_rows.size()) || i < 0 || i >= int(_roles.size()))
        return {};
    return _rows[index.row()].value(_keys[i]);
}

QHash<int, QByteArray> FaderRowsModel::roleNames() const {
    QHash<int, QByteArray> names;
    for (int i = 0; i < int(_roles.size()); ++i)
        names.insert(Qt::UserRole + 1 + i, _roles[i]);
    return names;
}

} // namespace kl
