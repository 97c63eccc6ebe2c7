#include "Pages/Show/Timeline/timeline_cluster_paint.h"

#include <QPainter>
#include <algorithm>

namespace kl {

TimelineClusterPaint::TimelineClusterPaint(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(false);
}

const std::vector<TimelineStripPart>& TimelineStripParts::parts() const {
    static const std::vector<TimelineStripPart> none;
    return _parts ? *_parts : none;
}

void TimelineClusterPaint::setParts(const QVariant& parts) {
    TimelineStripParts next;
    if (parts.canConvert<TimelineStripParts>()) {
        next = parts.value<TimelineStripParts>();
        if (next.sameAs(_source)) return;
    } else {
        std::vector<TimelineStripPart> list;
        for (const QVariant& v : parts.toList()) {
            const QVariantMap m = v.toMap();
            list.push_back({m.value(QStringLiteral("id")).toInt(),
                            m.value(QStringLiteral("fraction")).toDouble(),
                            m.value(QStringLiteral("color")).value<QColor>()});
        }
        next = TimelineStripParts(std::move(list));
    }
    _source = std::move(next);
    _starts.clear();
    _starts.reserve(_source.size());
    double start = 0;
    for (const TimelineStripPart& p : _source.parts()) {
        _starts.push_back(start);
        start += std::max(0.0, p.fraction);
    }
    emit partsChanged();
    update();
}

int TimelineClusterPaint::partAt(double x) const {
    const auto& parts = _source.parts();
    if (parts.empty() || width() <= 0) return 0;
    const double at = x / width();
    // The parts are in order: the last one that starts at or before x holds it.
    const auto it = std::upper_bound(_starts.begin(), _starts.end(), at);
    if (it == _starts.begin()) return parts.front().id;
    return parts[std::size_t(std::prev(it) - _starts.begin())].id;
}

void TimelineClusterPaint::paint(QPainter* painter) {
    const double w = width(), h = height();
    // The cards' dark face, and a sliver of each scene's colour over it; a gap of a pixel is
    // kept between slivers where there is room, so a run still reads as many scenes.
    painter->fillRect(QRectF(0, 0, w, h), QColor(0x19, 0x27, 0x32));
    const auto& parts = _source.parts();
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const TimelineStripPart& p = parts[i];
        const double x = _starts[i] * w;
        const double pw = std::max(0.0, p.fraction) * w;
        const QRectF r(x, 2, std::max(1.0, pw >= 3 ? pw - 1 : pw), h - 4);
        painter->fillRect(r, p.color.isValid() ? p.color : QColor(Qt::black));
    }
}

} // namespace kl
