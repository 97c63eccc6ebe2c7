#pragma once
// TimelineClusterPaint: a run of scenes too narrow to be cards at the zoom shown, drawn as one
// strip of coloured slivers. A show of thousands of short scenes seen whole is a few such strips
// a row instead of thousands of cards; zooming in far enough makes each a card again.
//
//   parts: [{id, fraction, color}] in row order; fraction is the part's share of the strip.
//   partAt(x) gives the id of the scene under x (0 when none), so a tap opens its sheet.
// UI thread only.

#include <QColor>
#include <QQuickPaintedItem>
#include <QVariantList>
#include <vector>

namespace kl {

class TimelineClusterPaint : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QVariantList parts READ parts WRITE setParts NOTIFY partsChanged)
public:
    explicit TimelineClusterPaint(QQuickItem* parent = nullptr);

    QVariantList parts() const { return _source; }
    void setParts(const QVariantList& parts);
    Q_INVOKABLE int partAt(double x) const;

    void paint(QPainter* painter) override;

signals:
    void partsChanged();

private:
    struct Part {
        int id = 0;
        double start = 0; // share of the strip before it
        double fraction = 0;
        QColor color;
    };
    QVariantList _source;
    std::vector<Part> _parts;
};

} // namespace kl
