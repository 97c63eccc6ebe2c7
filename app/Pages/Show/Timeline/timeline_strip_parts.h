#pragma once
// TimelineStripParts: the scenes of a run too narrow to be cards at the zoom shown, which the
// row draws as one strip of coloured slivers. The page's state hands a strip's parts to QML as
// one shared value, so a strip of a thousand scenes passes through it without a copy; fraction
// is a part's share of the strip.

#include <QColor>
#include <QMetaType>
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
    const std::vector<TimelineStripPart>& parts() const {
        static const std::vector<TimelineStripPart> none;
        return _parts ? *_parts : none;
    }
    std::size_t size() const { return parts().size(); }
    bool sameAs(const TimelineStripParts& o) const { return _parts == o._parts; }

private:
    std::shared_ptr<const std::vector<TimelineStripPart>> _parts;
};

} // namespace kl

Q_DECLARE_METATYPE(kl::TimelineStripParts)
