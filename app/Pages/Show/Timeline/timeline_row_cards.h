#pragma once
// TimelineRowCards: the cards of one timeline row that lie in view, as a list model (role
// "modelData") for the row's band (TimelineCardBand), which places each card at its own time. The
// row is held as a compact record (each scene's share of the show); only the entries whose time
// overlaps the window are made, and a scroll or zoom adds and drops entries at the window's ends,
// so a row of thousands of scenes makes a screenful and a zoom remakes only what is in view.
//
// An entry is a card (one scene) or a strip (a run of two or more scenes too narrow for cards
// at the zoom shown, always whole within its stretch of time, see stripSpan). Each is a map with
// "key", "fraction" (its share of the show) and "start" (the share of the show before it); an empty
// row has one page-wide slot with no share, always in view.

#include <QAbstractListModel>
#include <QVariant>
#include <functional>
#include <vector>

namespace kl {

class TimelineRowCards : public QAbstractListModel {
    Q_OBJECT
public:
    enum Roles { ModelDataRole = Qt::UserRole + 1 };

    struct Source {
        // Each scene's share of the show, in row order.
        std::vector<double> shares;
        // Scene i is too narrow for a card at the zoom shown (none: no scene is).
        std::function<bool(int i)> narrow;
        // The entry of scene i, and of the strip of scenes [i, j).
        std::function<QVariantMap(int i)> card;
        std::function<QVariantMap(int i, int j)> strip;
        // The share of the show a strip may span (none: a run is one strip however long).
        // A run is cut where a scene begins in the next such stretch of time, so a strip is
        // never much wider than that, and a long run seen close makes only the strips in view.
        std::function<double()> stripSpan;
        // Not empty: the row has no scene and this page-wide slot is its only entry.
        QVariantMap wholeRow;
    };

    explicit TimelineRowCards(QObject* parent = nullptr);

    // The row's content. Entries with the same keys as before report only what changed.
    void setSource(Source source);
    // The window in shares of the show (0 is its start, 1 its end); `remake` also makes the
    // entries in view again (the zoom changed which scenes are strips, or their looks).
    void setWindow(double from, double to, bool remake = false);

    // Every entry of the row, as the window [from, to] would hold them.
    QVariantList entries(double from, double to) const;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    void apply(QVariantList next);

    Source _src;
    std::vector<double> _starts, _ends; // each scene's time as shares of the show
    QVariantList _shown;                // the entries in the model
    QVariantList _keys;                 // and their keys
    double _from = 0, _to = 1;
    int _windowFirst = -1, _windowLast = -1; // the scenes the window covered last
};

} // namespace kl
