#pragma once
// TimelineClusterPaint: a run of scenes too narrow to be cards at the zoom shown, drawn as one
// strip of coloured slivers. A show of thousands of short scenes seen whole is a few such strips
// a row instead of thousands of cards; zooming in far enough makes each a card again.
//
//   parts: the strip's scenes in row order, as TimelineStripParts (what the page's state gives:
//          one shared list, so a strip of a thousand scenes passes through QML as one value), or
//          a list of {id, fraction, color}; fraction is the part's share of the strip.
//   partAt(x) gives the id of the scene under x (0 when none), so a tap opens its sheet.
// UI thread only.

#include <QColor>
#include <QMetaType>
#include <QQuickPaintedItem>
#include <QVariant>
#include <memory>
#include <vector>

namespace kl {

struct TimelineStripPart {
    int id = 0;
    double fraction = 0; // share of the strip
    QColor color;
};

// An immutable list of a strip's parts; copies share it.
class TimelineStripParts {
public:
    TimelineStripParts() = default;
    explicit TimelineStripParts(std::vector<TimelineStripPart> parts)
        : _parts(std::make_shared<const std::vector<TimelineStripPart>>(std::move(parts))) {}
    const std::vector<TimelineStripPart>& parts() const;
    std::size_t size() const { return parts().size(); }
    bool sameAs(const TimelineStripParts& o) const { return _parts == o._parts; }

private:
    std::shared_ptr<const std::vector<TimelineStripPart>> _parts;
};

class TimelineClusterPaint : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QVariant parts READ parts WRITE setParts NOTIFY partsChanged)
public:
    explicit TimelineClusterPaint(QQuickItem* parent = nullptr);

    QVariant parts() const { return QVariant::fromValue(_source); }
    void setParts(const QVariant& parts);
    Q_INVOKABLE int partAt(double x) const;

    void paint(QPainter* painter) override;

signals:
    void partsChanged();

private:
    TimelineStripParts _source;
    std::vector<double> _starts; // each part's share of the strip before it
};

} // namespace kl

Q_DECLARE_METATYPE(kl::TimelineStripParts)
