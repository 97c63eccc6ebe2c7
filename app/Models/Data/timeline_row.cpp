/*
 * Reads, copies, compares and serialises one timeline row with its frames. fromMap takes the
 * frames that are not placeholders and sorts them by layoutIndex, and toJSONMap leaves
 * placeholders out again on the way to the cloud. Where a row has both a fixture and a group, the
 * fixture takes precedence. After a save, setLocalIds pairs frames with their stored counterparts
 * by layoutIndex, so the indexes must agree at that moment. Null frame pointers are tolerated
 * throughout.
 */
#include "Models/Data/timeline_row.h"

#include "Controllers/Helpers/logs.h"
#include "Models/Data/kl_exception.h"

#include <algorithm>

namespace kl {

namespace {

QString optText(const std::optional<int>& v) {
    return v ? QString::number(*v) : QStringLiteral("null");
}

// The shared palette colours of the demo rows.
const QColor kDemoBlue = QColor(0x1F, 0x8C, 0xF9);
const QColor kDemoRed = QColor(0xF9, 0x2A, 0x1F);
const QColor kDemoOrange = QColor(0xF9, 0x5D, 0x1F);
const QColor kDemoPurple = QColor(0x64, 0x1F, 0xF9);

// Makes new frames on each call, so demo rows share none of them. The layout indexes follow the
// list order. The four colours come out as hues 210, 3, 17 and 258, all with brightness 54, as
// each has 249 as its largest and 31 as its smallest channel.
std::vector<FramePtr> demoFrames() {
    return {TimelineFrameData::createColorItem(kDemoBlue, QStringLiteral("Blue"), 0),
            TimelineFrameData::createColorItem(kDemoRed, QStringLiteral("Red"), 1),
            TimelineFrameData::createColorItem(kDemoOrange, QStringLiteral("Orange"), 2),
            TimelineFrameData::createColorItem(kDemoPurple, QStringLiteral("Purple"), 3)};
}

} // namespace

// Accepts a row with neither fixture nor group; toJSONMap is where such a row is refused.
TimelineRowData::TimelineRowData(int id, FixtureGroupPtr fixtureGroup, FixturePtr fixture,
                                 std::vector<FramePtr> frames, QString name, int layoutIndex,
                                 std::optional<int> localId)
    : id(id), fixtureGroup(std::move(fixtureGroup)), fixture(std::move(fixture)),
      frames(std::move(frames)), name(std::move(name)), layoutIndex(layoutIndex), localId(localId) {
}

RowPtr TimelineRowData::fromMap(const Json& map, int defaultFrameLength) {
    json::requireObject(map, "timeline_row");
    FixturePtr fixture;
    FixtureGroupPtr group;
    QString derivedName = QStringLiteral("Row");
    // The name of the fixture or group is kept as the fallback for a map without a "name"; with
    // neither, the row is called "Row".
    if (json::hasNonNull(map, "fixture")) {
        fixture = Fixture::sharedFromMap(map.at("fixture"));
        derivedName = fixture->name;
    } else if (json::hasNonNull(map, "fixture_group")) {
        group = std::make_shared<FixtureGroup>(FixtureGroup::fromMap(map.at("fixture_group")));
        derivedName = group->name;
    }

    std::vector<FramePtr> frames;
    if (json::hasNonNull(map, "frames")) {
        // A bad frame must not cost the whole row. The throw leaves the loop before the sort, so
        // the frames read up to then stay in map order.
        try {
            const Json& list = map.at("frames");
            if (!list.is_array()) throw MapTypeError("frames", "List", json::typeName(list));
            for (const auto& element : list) {
                if (!element.is_object())
                    throw MapTypeError("frames", "Map", json::typeName(element));
                auto it = element.find("is_placeholder");
                // Just an explicit boolean false lets a frame through; a missing or non-boolean
                // flag counts as a placeholder.
                if (it == element.end() || !it->is_boolean() || it->get<bool>()) continue;
                frames.push_back(TimelineFrameData::fromMap(element, defaultFrameLength));
            }
            // Stable, so frames with equal layoutIndex keep their order from the map.
            std::stable_sort(frames.begin(), frames.end(),
                             [](const FramePtr& a, const FramePtr& b) {
                                 return a->layoutIndex < b->layoutIndex;
                             });
        } catch (const std::exception& e) {
            Logs::error.print("Error sorting timeline row items",
                              {.error = QString::fromUtf8(e.what()), .name = "TimelineRowData"});
        }
    }

    // Read outside the try block: a missing id fails the whole row, unlike a bad frame.
    const int id = json::require<int>(map, "id");
    const QString name = json::get<QString>(map, "name", derivedName);
    const int layoutIndex = json::get<int>(map, "layout_index", 0);
    return std::make_shared<TimelineRowData>(id, group, fixture, std::move(frames), name,
                                             layoutIndex);
}

// The row holds the caller's fixture pointer itself, not a copy, so changes to that fixture show
// in the row.
RowPtr TimelineRowData::createColorDemoFixtureRowData(const FixturePtr& fixture) {
    return std::make_shared<TimelineRowData>(0, nullptr, fixture, demoFrames(),
                                             QStringLiteral("Demo"), 0);
}

RowPtr TimelineRowData::createColorDemoFixtureGroupRowData(const FixtureGroupPtr& group) {
    return std::make_shared<TimelineRowData>(0, group, nullptr, demoFrames(),
                                             QStringLiteral("Demo"), 0);
}

// Null frames are dropped, so the copy's list can be shorter than the original's.
RowPtr TimelineRowData::copy() const {
    std::vector<FramePtr> copied;
    copied.reserve(frames.size());
    for (const auto& f : frames)
        if (f) copied.push_back(f->copy());
    FixtureGroupPtr g =
        fixtureGroup ? std::make_shared<FixtureGroup>(fixtureGroup->copyWithMap({})) : nullptr;
    FixturePtr fx = fixture ? std::make_shared<Fixture>(fixture->cloneWithUpdate({})) : nullptr;
    return std::make_shared<TimelineRowData>(id, g, fx, std::move(copied), name, layoutIndex);
}

void TimelineRowData::setLocalIds(const TimelineRowData& stored) {
    localId = stored.id;
    for (const auto& frame : frames) {
        if (!frame) continue;
        FramePtr match;
        // The first stored frame with the same layoutIndex wins. A frame at index 2 with no stored
        // index 2 is logged and keeps its old localId, and the loop goes on with the next frame.
        for (const auto& s : stored.frames)
            if (s && s->layoutIndex == frame->layoutIndex) {
                match = s;
                break;
            }
        if (!match) {
            Logs::error.print("Couldn't find a matching frame when setting local IDs in show",
                              {.name = "TimelineRowData"});
            continue;
        }
        frame->localId = match->localId;
        if (frame->effect && match->effect) frame->effect->setLocalIds(*match->effect);
    }
}

Json TimelineRowData::toJSONMap() const {
    // Checked first because the name and the id below are read from whichever of the two is set.
    if (!fixture && !fixtureGroup)
        throw KLException(QStringLiteral("A timeline row needs a fixture or a fixture group"));
    Json m = Json::object();
    // The name sent is the one of the fixture or group, not the row's own name field.
    m["name"] = (fixture ? fixture->name : fixtureGroup->name).toStdString();
    m["layout_index"] = layoutIndex;
    Json data = Json::array();
    // The remaining frames keep their layoutIndex, so the numbers sent may have gaps.
    for (const auto& f : frames)
        if (f && !f->isPlaceholder) data.push_back(f->toJSONMap());
    m["frames"] = Json{{"data", data}};
    // Exactly one of the two keys is written, even when both pointers are set.
    if (fixture)
        m["fixture_id"] = fixture->id;
    else
        m["fixture_group_id"] = fixtureGroup->id;
    return m;
}

std::vector<FixturePtr> TimelineRowData::fixtures() const {
    if (fixture) return {fixture};
    if (fixtureGroup) return fixtureGroup->fixtures;
    return {};
}

// With indexes 0, 1, 2, 3 and index 2 the result is 0, 1, 3, 4, which leaves 2 free. Call it
// before adding the new frame, or that frame is moved as well. Frames are shared, so other holders
// see the new numbers.
void TimelineRowData::moveFramesForwardFromIndex(int index) {
    for (const auto& f : frames)
        if (f && f->layoutIndex >= index) ++f->layoutIndex;
}

// Placeholders count too. The four demo frames of 1000 ms give 4000.
int TimelineRowData::length() const {
    int sum = 0;
    for (const auto& f : frames)
        if (f) sum += f->duration;
    return sum;
}

// layoutIndex and localId are not part of the hash, so operator== treats rows that differ just in
// these as equal; sameFields does compare layoutIndex.
std::size_t TimelineRowData::hashCode() const {
    std::size_t framesHash = 0x1b873593ULL;
    for (const auto& f : frames)
        hashCombine(framesHash, f ? f->hashCode() : 0);
    return hashAll(id, fixtureGroup ? fixtureGroup->hashCode() : 0,
                   fixture ? fixture->hashCode() : 0, framesHash, name);
}

bool TimelineRowData::sameFields(const TimelineRowData& o) const {
    // The size check also keeps the index into o.frames within bounds below.
    if (id != o.id || name != o.name || layoutIndex != o.layoutIndex ||
        frames.size() != o.frames.size())
        return false;
    // The fixture and group are stored as relations: compare their ids.
    auto idOf = [](const auto& p) { return p ? std::optional<int>(p->id) : std::nullopt; };
    // Optional ids tell a row without a fixture from one whose fixture has id 0.
    if (idOf(fixture) != idOf(o.fixture) || idOf(fixtureGroup) != idOf(o.fixtureGroup))
        return false;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const auto& a = frames[i];
        const auto& b = o.frames[i];
        // Both must be set or both null before b is dereferenced.
        if (bool(a) != bool(b) || (a && !a->sameFields(*b))) return false;
    }
    return true;
}

QString TimelineRowData::toString() const {
    QString out = "ID: " + QString::number(id) + ", localId: " + optText(localId) +
                  ", Name: " + name + ", Frames: [\n";
    for (const auto& f : frames)
        out += (f ? f->toString() : QStringLiteral("null")) + "\n";
    return out + "]";
}

} // namespace kl
