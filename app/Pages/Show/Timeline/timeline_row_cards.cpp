#include "Pages/Show/Timeline/timeline_row_cards.h"

#include <algorithm>
#include <cmath>

namespace kl {

namespace {
const QString kKey = QStringLiteral("key");
const QString kStart = QStringLiteral("start");
} // namespace

TimelineRowCards::TimelineRowCards(QObject* parent) : QAbstractListModel(parent) {}

void TimelineRowCards::setSource(Source source) {
    _src = std::move(source);
    _starts.clear();
    _ends.clear();
    _starts.reserve(_src.shares.size());
    _ends.reserve(_src.shares.size());
    double at = 0;
    for (double s : _src.shares) {
        _starts.push_back(at);
        at += s;
        _ends.push_back(at);
    }
    setWindow(_from, _to, true);
}

QVariantList TimelineRowCards::entries(double from, double to) const {
    QVariantList out;
    if (!_src.wholeRow.isEmpty()) {
        out << _src.wholeRow;
        return out;
    }
    const int n = int(_starts.size());
    // The first scene ending after the window's start, and the first starting after its end.
    int a = int(std::upper_bound(_ends.begin(), _ends.end(), from) - _ends.begin());
    const int b =
        std::max(a, int(std::lower_bound(_starts.begin(), _starts.end(), to) - _starts.begin()));
    const auto narrow = [&](int i) { return _src.narrow && _src.narrow(i); };
    const double span = _src.stripSpan ? _src.stripSpan() : 0;
    // The stretch of time scene i begins in; scenes of one run and one stretch are one strip.
    const auto stretch = [&](int i) {
        return span > 0 ? std::floor(_starts[std::size_t(i)] / span) : 0.0;
    };
    const auto sameStrip = [&](int i, int j) {
        return narrow(i) && narrow(j) && stretch(i) == stretch(j);
    };
    // A strip is always whole: one reaching into the window from before starts where it does.
    if (a < n)
        while (a > 0 && sameStrip(a - 1, a))
            --a;
    for (int i = a; i < b;) {
        QVariantMap m;
        if (i + 1 < n && sameStrip(i, i + 1)) {
            int j = i + 1;
            while (j < n && sameStrip(i, j))
                ++j;
            m = _src.strip(i, j);
            m.insert(kStart, _starts[std::size_t(i)]);
            i = j;
        } else {
            m = _src.card(i);
            m.insert(kStart, _starts[std::size_t(i)]);
            ++i;
        }
        out << m;
    }
    return out;
}

void TimelineRowCards::setWindow(double from, double to, bool remake) {
    _from = from;
    _to = to;
    if (!remake && _src.wholeRow.isEmpty()) {
        // The same scenes in view: nothing to make.
        const int a = int(std::upper_bound(_ends.begin(), _ends.end(), from) - _ends.begin());
        const int b = std::max(
            a, int(std::lower_bound(_starts.begin(), _starts.end(), to) - _starts.begin()));
        if (a == _windowFirst && b == _windowLast) return;
        _windowFirst = a;
        _windowLast = b;
    } else {
        _windowFirst = _windowLast = -1;
    }
    apply(entries(from, to));
}

void TimelineRowCards::apply(QVariantList next) {
    QVariantList keys;
    keys.reserve(next.size());
    for (const auto& e : std::as_const(next))
        keys << e.toMap().value(kKey);
    const qsizetype oldN = _keys.size(), newN = keys.size();
    // Where the new entries meet the old: the old index of the first new entry, or the new
    // index of the first old one. The entries are in time order, so one overlap is all there is.
    qsizetype oldAt = -1, newAt = -1;
    if (newN > 0 && oldN > 0) {
        if ((oldAt = _keys.indexOf(keys.front())) >= 0)
            newAt = 0;
        else if ((newAt = keys.indexOf(_keys.front())) >= 0)
            oldAt = 0;
    }
    qsizetype overlap = 0;
    if (oldAt >= 0 && newAt >= 0) {
        while (oldAt + overlap < oldN && newAt + overlap < newN &&
               _keys[oldAt + overlap] == keys[newAt + overlap])
            ++overlap;
        // Anything but one run in common (a strip split into cards): made again.
        if (oldAt + overlap < oldN && newAt + overlap < newN) overlap = 0;
    }
    if (overlap == 0) {
        if (oldN == 0 && newN == 0) return;
        if (oldN > 0) {
            beginRemoveRows({}, 0, int(oldN - 1));
            _shown.clear();
            _keys.clear();
            endRemoveRows();
        }
        if (newN > 0) {
            beginInsertRows({}, 0, int(newN - 1));
            _shown = std::move(next);
            _keys = std::move(keys);
            endInsertRows();
        }
        return;
    }
    // Those that left at the start and at the end.
    if (oldAt > 0) {
        beginRemoveRows({}, 0, int(oldAt - 1));
        _shown.remove(0, oldAt);
        _keys.remove(0, oldAt);
        endRemoveRows();
    }
    if (_keys.size() > overlap) {
        beginRemoveRows({}, int(overlap), int(_keys.size() - 1));
        _shown.resize(overlap);
        _keys.resize(overlap);
        endRemoveRows();
    }
    // Those that stay: a changed look reports itself.
    for (qsizetype i = 0; i < overlap; ++i)
        if (_shown[i] != next[newAt + i]) {
            _shown[i] = next[newAt + i];
            const QModelIndex m = index(int(i));
            emit dataChanged(m, m, {ModelDataRole});
        }
    // Those that came in at the start and at the end.
    if (newAt > 0) {
        beginInsertRows({}, 0, int(newAt - 1));
        for (qsizetype i = newAt - 1; i >= 0; --i) {
            _shown.prepend(next[i]);
            _keys.prepend(keys[i]);
        }
        endInsertRows();
    }
    if (newAt + overlap < newN) {
        beginInsertRows({}, int(_keys.size()), int(_keys.size() + newN - newAt - overlap - 1));
        for (qsizetype i = newAt + overlap; i < newN; ++i) {
            _shown << next[i];
            _keys << keys[i];
        }
        endInsertRows();
    }
}

int TimelineRowCards::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(_shown.size());
}

QVariant TimelineRowCards::data(const QModelIndex& index, int role) const {
    if (role != ModelDataRole || !index.isValid() || index.row() >= _shown.size()) return {};
    return _shown[index.row()];
}

QHash<int, QByteArray> TimelineRowCards::roleNames() const {
    return {{ModelDataRole, "modelData"}};
}

} // namespace kl
