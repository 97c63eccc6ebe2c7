#pragma once
// FaderRowsModel: the rows behind a strip of faders (or a list of fixture sections) in QML.
// A Repeater or ListView makes one delegate per row and keeps it while the row lives; a new
// value in a row reaches the delegate as dataChanged of that row. So the fader under a finger
// stays the same object for the whole drag, and the moves after the press still reach it.
// Rows come and go only when their number changes (the channels themselves changed).
//
//   FaderRowsModel rows({"channelName", "level"});
//   rows.setRows({{{"channelName", "Red"}, {"level", 0.0}}});   // one row
//   rows.setRows({{{"channelName", "Red"}, {"level", 200.0}}}); // dataChanged of row 0, "level"
//
// UI thread only.

#include <QAbstractListModel>
#include <QByteArray>
#include <QList>
#include <QVariantMap>
#include <initializer_list>
#include <utility>

namespace kl {

class FaderRowsModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    // The role names every row carries (a row's map may hold only some of them).
    explicit FaderRowsModel(QList<QByteArray> roles, QObject* parent = nullptr);

    // The rows as they are now. With as many rows as before, each row is updated in place and
    // only the roles whose values differ are told; any other count resets the model.
    void setRows(const QList<QVariantMap>& rows);
    // Some values of one row, each by its role's place in the model's roles (out of range:
    // nothing): the other keys of the row stay, and only the roles whose values differ are
    // told. A fader's move changes its level and no more.
    void setValues(int row, std::initializer_list<std::pair<int, QVariant>> values);
    const QList<QVariantMap>& rows() const { return _rows; }
    // One row as a map (empty out of range), for tests and scripts.
    Q_INVOKABLE QVariantMap get(int row) const;
    int count() const { return int(_rows.size()); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    QList<QByteArray> _roles;
    QList<QString> _keys; // the roles as the rows' keys, made once: every move compares them
    QList<QVariantMap> _rows;
};

} // namespace kl
