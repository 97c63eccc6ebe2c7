#pragma once
// TimelineFrameData: one frame (scene) of a timeline row: its effect, its place in the row and
// its length. Frames are shared by pointer (FramePtr) between a row and the editors, which change
// layoutIndex in place. A frame's copy shares its effect; cleanCopy makes a fresh one.

#include "Models/Data/common/date_time.h"
#include "Models/Data/common/json_util.h"
#include "Models/Data/common/optional_box.h"
#include "Models/Data/effect.h"
#include "Models/Data/hsl.h"

#include <QColor>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace kl {

class TimelineFrameData;
using FramePtr = std::shared_ptr<TimelineFrameData>;

class TimelineFrameData {
public:
    int id = 0;
    QString name;
    EffectPtr effect;
    bool isPlaceholder = false;
    int layoutIndex = 0;
    // Boxed, as the sequence cache below: a show holds thousands of frames and few carry one.
    OptionalBox<QString> errorMessage;
    std::optional<int> builtFromEffectId;
    int duration = 0; // ms
    int rowId = 0;
    std::optional<int> sourcePresetId;
    DateTime updatedOn = DateTime::nowUtc();
    std::optional<int> localId;

    TimelineFrameData(int id, QString name, EffectPtr effect, bool isPlaceholder, int layoutIndex,
                      int duration, std::optional<int> builtFromEffectId = std::nullopt,
                      std::optional<QString> errorMessage = std::nullopt,
                      std::optional<int> localId = std::nullopt, int rowId = 0,
                      std::optional<int> sourcePresetId = std::nullopt);

    // The cloud frame columns updated on a conflict of the frame's key.
    static const std::vector<QString>& upsertColumns();

    // Reads a frame map; `defaultDuration` is used when neither the map nor the effect gives a
    // positive length. "id" and "timeline_row_id" are required integers.
    static FramePtr fromMap(const Json& map, int defaultDuration);
    static FramePtr generatePlaceholder(int duration, int layoutIndex);
    static FramePtr generateEmptyCustomFrame(int duration, int layoutIndex);
    // A colour frame: "color" = hue, "brightness" = lightness x 100, "dimmer" = 255; 1000 ms.
    static FramePtr createColorItem(const QColor& color, const QString& name, int layoutIndex);

    // Same fields, same effect object, same updatedOn (the sequence cache is not copied).
    FramePtr copy() const;
    // id 0, fresh effect (all ids 0), rowId 0, no links but sourcePresetId, updatedOn now.
    FramePtr cleanCopy() const;
    // The cloud insert object.
    Json toJSONMap() const;

    // One frame per child of a sequence effect (kept after the first read).
    const std::vector<FramePtr>& sequenceItemList();
    // The effect as a sequence child: sequenceIndex, name and duration from this frame.
    EffectPtr buildSequenceEffect() const;

    std::size_t hashCode() const;
    bool operator==(const TimelineFrameData& o) const { return hashCode() == o.hashCode(); }
    // Every stored field, the effect by content: use this to decide whether to save.
    bool sameFields(const TimelineFrameData& o) const;
    QString toString() const;

private:
    OptionalBox<std::vector<FramePtr>> _sequenceItems;
};

// Hue (0..360), saturation and lightness (0..1) of a colour, hue 0 for greys.
Hsl hslOf(const QColor& color);

} // namespace kl
