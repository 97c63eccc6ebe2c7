/*
 * Holds one universe of a patch and turns it into the variant lists and maps that the QML grid
 * reads. New fixtures and a newly picked universe both go through rebuild(), which settles the
 * universe, computes the channels from it and then signals. cells(), labels() and universes() are
 * worked out again at each read from the stored fixtures, channels and column count, so a new
 * column count needs a signal but no rebuild. Channel numbers and fixture ids coming back from QML
 * are checked against the held data before they are used.
 */
#include "Pages/Patch/patch_map_page.h"

#include <algorithm>

namespace kl {

PatchMapState::PatchMapState(int patchId, std::optional<int> universe, PatchMapServices services,
                             QObject* parent)
    : QObject(parent), _patchId(patchId), _universe(universe.value_or(0)), _s(std::move(services)) {
    // With no fixtures yet, this still fills _channels. _loading stays true, so channelInfo()
    // answers with an empty map until fixtures or an error arrive.
    rebuild();
}

// The flags are set before rebuild() because its signal makes QML read them again along with the
// grid. Clearing the error lets a good load replace an earlier failure.
void PatchMapState::setFixtures(std::vector<FixturePtr> fixtures) {
    _fixtures = std::move(fixtures);
    _loading = false;
    _error.clear();
    rebuild();
}

// The fixtures and channels of the last load stay in place; just the flag and the text change.
void PatchMapState::setError(const QString& error) {
    _loading = false;
    _error = QStringLiteral("Error loading patch: ") + error;
    emit changed();
}

void PatchMapState::rebuild() {
    // This must come before the channels are built, since they are computed for the universe
    // chosen here.
    _universe = chooseUniverse(patchUniverses(_fixtures), _universe);
    _channels = buildPatchMapChannels(_fixtures, _universe);
    emit changed();
}

QVariantList PatchMapState::universes() const {
    QVariantList out;
    for (int u : patchUniverses(_fixtures))
        out.push_back(QVariantMap{{"value", u}, {"text", QStringLiteral("Universe %1").arg(u)}});
    return out;
}

QVariantList PatchMapState::cells() const {
    QVariantList out;
    for (const auto& c : _channels) {
        QVariantList colors;
        for (const auto& s : c.entries)
            colors.push_back(s.color);
        // The corners depend on the column count, so the same channel can be rounded differently
        // after setShortSide().
        const auto corners = occupiedCellCorners(c, _columns);
        out.push_back(QVariantMap{{"channel", c.channel},
                                  {"kind", c.isFree()        ? "free"
                                           : c.hasConflict() ? "conflict"
                                                             : "used"},
                                  {"color", c.isFree() ? QColor() : c.entries.front().color},
                                  {"colors", colors},
                                  {"roundLeft", corners.roundLeft},
                                  {"roundRight", corners.roundRight}});
    }
    return out;
}

namespace {
// Labels of fixtures that share cells of a row (a conflict) would be drawn over each other:
// each takes a lane of the row's height, the first free one from the left, and a group of
// overlapping labels shares the height by the number of lanes it needs.
struct LabelLane {
    int lane = 0;
    int lanes = 1;
};
std::vector<LabelLane> labelLanes(const std::vector<FixtureLabel>& labels) {
    std::vector<LabelLane> out(labels.size());
    // Indices are sorted instead of the labels, so that out[i] still belongs to labels[i], as
    // labels() expects.
    std::vector<std::size_t> order(labels.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (labels[a].row != labels[b].row) return labels[a].row < labels[b].row;
        return labels[a].column < labels[b].column;
    });
    std::size_t g = 0;
    while (g < order.size()) {
        // One group: labels of a row that overlap, directly or through each other.
        const int row = labels[order[g]].row;
        std::size_t e = g;
        int groupEnd = -1;
        std::vector<int> laneEnds; // the column after the last label of each lane
        // The first label of a group is let in by e == g, as groupEnd is still -1 then. A label
        // that starts exactly at groupEnd does not overlap and opens the next group.
        while (e < order.size() && labels[order[e]].row == row &&
               (e == g || labels[order[e]].column < groupEnd)) {
            const FixtureLabel& l = labels[order[e]];
            const int end = l.column + l.span;
            std::size_t lane = 0;
            // Example with columns 0, 2 and 4 and spans 4, 4 and 2: the first label takes lane 0
            // until column 4, the second finds it busy and opens lane 1 until 6. The third starts
            // at 4, where lane 0 is free again, and reuses it. All three form one group with lanes
            // = 2.
            while (lane < laneEnds.size() && laneEnds[lane] > l.column)
                ++lane;
            if (lane == laneEnds.size()) laneEnds.push_back(end);
            laneEnds[lane] = end;
            out[order[e]].lane = int(lane);
            groupEnd = std::max(groupEnd, end);
            ++e;
        }
        // The lane count is known only once the group is complete, as a late label may still open
        // a lane, so it is written to the whole group afterwards.
        for (std::size_t i = g; i < e; ++i)
            out[order[i]].lanes = int(laneEnds.size());
        g = e;
    }
    return out;
}
} // namespace

QVariantList PatchMapState::labels() const {
    QVariantList out;
    const auto labels = buildFixtureLabels(_channels, _columns);
    const auto lanes = labelLanes(labels);
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const auto& l = labels[i];
        out.push_back(QVariantMap{{"text", l.text},
                                  {"column", l.column},
                                  {"row", l.row},
                                  {"span", l.span},
                                  {"color", l.color},
                                  {"lane", lanes[i].lane},
                                  {"lanes", lanes[i].lanes}});
    }
    return out;
}

void PatchMapState::selectUniverse(int universe) {
    if (universe == _universe) return;
    // This is a request: rebuild() passes it through chooseUniverse() and keeps that function's
    // answer.
    _universe = universe;
    rebuild();
}

void PatchMapState::setShortSide(double px) {
    const int c = patchMapColumnCount(px);
    // Resizing that leaves the column count as it was sends no signal, so QML does not read the
    // whole grid again.
    if (c == _columns) return;
    _columns = c;
    emit changed();
}

QVariantMap PatchMapState::channelInfo(int channel) const {
    // Channels count from 1 and the vector from 0, so channel 1 is _channels[0]. The range check
    // has to come before the indexing below.
    if (channel < 1 || channel > int(_channels.size()) || _loading) return {};
    const auto& c = _channels[std::size_t(channel - 1)];
    if (c.isFree()) return {};
    QVariantList rows;
    for (const auto& s : c.entries) {
        const bool present =
            std::any_of(_fixtures.begin(), _fixtures.end(),
                        [&](const FixturePtr& f) { return f && f->id == s.fixtureId; });
        if (!present) continue;
        QString sub = s.channelName.isEmpty() ? QString() : s.channelName + QStringLiteral(" · ");
        sub += s.brandName + QStringLiteral(" · ") + s.profileName;
        sub += QStringLiteral("\nChannels %1–%2 (%3 ch)").arg(s.start).arg(s.end).arg(s.footprint);
        rows.push_back(QVariantMap{{"fixtureId", s.fixtureId},
                                   {"name", s.fixtureName},
                                   {"subtitle", sub},
                                   {"color", s.color}});
    }
    return QVariantMap{{"heading", QStringLiteral("Channel %1").arg(channel)},
                       {"conflict", c.hasConflict()},
                       {"rows", rows}};
}

void PatchMapState::configure(int fixtureId) {
    // Only a fixture that is still in the patch.
    for (const auto& f : _fixtures)
        if (f && f->id == fixtureId && _s.openConfigure) {
            _s.openConfigure(fixtureId, _patchId, f->name);
            return;
        }
}

void PatchMapState::interact(int fixtureId) {
    for (const auto& f : _fixtures)
        if (f && f->id == fixtureId && _s.openInteraction) {
            // The group is built for this call around the one fixture, with 0 as its id; the
            // receiver has to go by the fixture, not by the group id.
            _s.openInteraction(FixtureGroup(0, f->name, {f},
                                            buildCommonChannelListFromFixtureList({f}), _patchId));
            return;
        }
}

} // namespace kl
