#pragma once
// TimelineRowCards: the cards of one timeline row that lie in view, as a list model (role
// "modelData") for a Repeater that places each card at its own time. Every card of the row is
// held; only those whose time overlaps the window are in the model, and a scroll or zoom adds
// and drops cards at the window's ends, so a row of thousands of scenes makes a screenful.
//
// Each card is a map with "key", and with "fraction" (its share of the show) unless it spans
// the page alone (an empty row's slot). setCards adds "start": the share of the show before it.

#include <QAbstractListModel>
#include <QVariant>
#include <vector>

namespace kl {

class TimelineRowCards : public QAbstractListModel {
    Q_OBJECT
public:
    enum Roles { ModelDataRole = Qt::UserRole + 1 };

    explicit TimelineRowCards(QObject* parent = nullptr);

    // The row's cards in order. The same keys again report only the cards that changed.
    void setCards(QVariantList cards);
    // The window in shares of the show (0 is its start, 1 its end).
    void setWindow(double from, double to);

    const QVariantList& cards() const { return _all; }
    int firstInView() const { return _first; }
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    void windowTo(int first, int last);

    QVariantList _all;
    std::vector<double> _starts, _ends; // each card's time as shares of the show
    int _first = 0, _last = 0;          // the cards in the model: [_first, _last)
    double _from = 0, _to = 1;
};

} // namespace kl
