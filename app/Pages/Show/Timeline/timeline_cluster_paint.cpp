#include "Pages/Show/Timeline/timeline_cluster_paint.h"

#include <QPainter>
#include <algorithm>

namespace kl {

TimelineClusterPaint::TimelineClusterPaint(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(false);
}

void TimelineClusterPaint::setParts(const QVariantList& parts) {
    if (parts == _source) return;
    _source = parts;
    _parts.clear();
    _parts.reserve(std::size_t(parts.size()));
    double start = 0;
    for (const QVariant& v : parts) {
        const QVariantMap m = v.toMap();
        Part p;
        p.id = m.value(QStringLiteral("id")).toInt();
        p.fraction = std::max(0.0, m.value(QStringLiteral("fraction")).toDouble());
        p.start = start;
        p.color = m.value(QStringLiteral("color")).value<QColor>();
        start += p.fraction;
        _parts.push_back(p);
    }
    emit partsChanged();
    update();
}

int TimelineClusterPaint::partAt(double x) const {
    if (_parts.empty() || width() <= 0) return 0;
    const double at = x / width();
    // The parts are in order: the last one that starts at or before x holds it.
    auto it = std::upper_bound(_parts.begin(), _parts.end(), at,
                               [](double v, const Part& p) { return v < p.start; });
    if (it == _parts.begin()) return _parts.front().id;
    return std::prev(it)->id;
}

void TimelineClusterPaint::paint(QPainter* painter) {
    const double w = width(), h = height();
    // The cards' dark face, and a sliver of each scene's colour over it; a gap of a pixel is
    // kept between slivers where there is room, so a run still reads as many scenes.
    painter->fillRect(QRectF(0, 0, w, h), QColor(0x19, 0x27, 0x32));
    for (const Part& p : _parts) {
        const double x = p.start * w;
        const double pw = p.fraction * w;
        const QRectF r(x, 2, std::max(1.0, pw >= 3 ? pw - 1 : pw), h - 4);
        painter->fillRect(r, p.color.isValid() ? p.color : QColor(Qt::black));
    }
}

} // namespace kl
