#include "Pages/Show/Timeline/timeline_row_cards.h"

#include <algorithm>

namespace kl {

TimelineRowCards::TimelineRowCards(QObject* parent) : QAbstractListModel(parent) {}

void TimelineRowCards::setCards(QVariantList cards) {
    std::vector<double> starts, ends;
    double at = 0;
    for (auto& c : cards) {
        QVariantMap m = c.toMap();
        const QVariant f = m.value(QStringLiteral("fraction"));
        // A card without a share spans the page: it is always in view.
        const double share = f.isValid() ? f.toDouble() : 0;
        starts.push_back(f.isValid() ? at : 0);
        ends.push_back(f.isValid() ? at + share : 2);
        m.insert(QStringLiteral("start"), at);
        at += share;
        c = m;
    }
    const auto keyOf = [](const QVariant& v) { return v.toMap().value(QStringLiteral("key")); };
    bool sameKeys = cards.size() == _all.size();
    for (qsizetype i = 0; sameKeys && i < cards.size(); ++i)
        sameKeys = keyOf(cards[i]) == keyOf(_all[i]);
    if (!sameKeys) {
        beginResetModel();
        _all = std::move(cards);
        _starts = std::move(starts);
        _ends = std::move(ends);
        _first = _last = 0;
        endResetModel();
        setWindow(_from, _to);
        return;
    }
    _starts = std::move(starts);
    _ends = std::move(ends);
    for (qsizetype i = 0; i < cards.size(); ++i) {
        if (cards[i] == _all[i]) continue;
        _all[i] = cards[i];
        if (i >= _first && i < _last) {
            const QModelIndex m = index(int(i - _first));
            emit dataChanged(m, m, {ModelDataRole});
        }
    }
    setWindow(_from, _to);
}

void TimelineRowCards::setWindow(double from, double to) {
    _from = from;
    _to = to;
    // The first card ending after the window's start, and the first starting after its end.
    // Ends grow with the index except for a page-wide slot, which stands alone in its row.
    const auto first = std::upper_bound(_ends.begin(), _ends.end(), from) - _ends.begin();
    const auto last = std::lower_bound(_starts.begin(), _starts.end(), to) - _starts.begin();
    windowTo(int(first), std::max(int(first), int(last)));
}

void TimelineRowCards::windowTo(int first, int last) {
    if (first == _first && last == _last) return;
    if (last <= _first || first >= _last || _first == _last) {
        // Nothing in common: the old window goes, the new one comes.
        if (_last > _first) {
            beginRemoveRows({}, 0, _last - _first - 1);
            _first = _last = first;
            endRemoveRows();
        }
        _first = _last = first;
        if (last > first) {
            beginInsertRows({}, 0, last - first - 1);
            _last = last;
            endInsertRows();
        }
        return;
    }
    if (first > _first) { // cards that left at the start
        beginRemoveRows({}, 0, first - _first - 1);
        _first = first;
        endRemoveRows();
    }
    if (last < _last) { // and at the end
        beginRemoveRows({}, last - _first, _last - _first - 1);
        _last = last;
        endRemoveRows();
    }
    if (first < _first) { // cards that came in at the start
        beginInsertRows({}, 0, _first - first - 1);
        _first = first;
        endInsertRows();
    }
    if (last > _last) { // and at the end
        beginInsertRows({}, _last - _first, last - _first - 1);
        _last = last;
        endInsertRows();
    }
}

int TimelineRowCards::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : _last - _first;
}

QVariant TimelineRowCards::data(const QModelIndex& index, int role) const {
    const int i = _first + index.row();
    if (role != ModelDataRole || !index.isValid() || i >= _last || i >= _all.size()) return {};
    return _all[i];
}

QHash<int, QByteArray> TimelineRowCards::roleNames() const {
    return {{ModelDataRole, "modelData"}};
}

} // namespace kl
