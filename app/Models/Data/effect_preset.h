#pragma once
// EffectPreset: a saved look (an Effect with a name, a free-text category and a default scene
// length) that the presets strip places on the timeline.

#include "Models/Data/common/date_time.h"
#include "Models/Data/effect.h"
#include "Models/Data/timeline_item.h"

#include <QString>
#include <memory>
#include <optional>

namespace kl {

class EffectPreset;
using EffectPresetPtr = std::shared_ptr<EffectPreset>;

class EffectPreset {
public:
    int id = 0;
    QString name;
    QString category; // empty: no category ("Unassigned" in the strip)
    EffectPtr effect;
    QString errorMessage; // empty when valid
    QString creatorId;    // "public" marks a shared preset
    int duration = 1000;  // default scene length, ms
    DateTime updatedOn = DateTime::nowUtc();
    std::optional<int> localId;

    EffectPreset(int id, QString name, QString category, EffectPtr effect, QString creatorId = {},
                 int duration = 1000, QString errorMessage = {},
                 std::optional<int> localId = std::nullopt);

    // Reads a server row; a missing "effect" gives a 1000 ms placeholder effect.
    static EffectPresetPtr fromMap(const Json& map);
    // A copy for saving as a new preset: id 0, the effect clean-copied, no localId.
    EffectPresetPtr cleanCopy() const;

    bool isShared() const { return creatorId == QStringLiteral("public"); }

    // Hash of id, name, category, effect, errorMessage, creatorId and duration; `==` compares
    // hash codes only.
    std::size_t hashCode() const;
    bool operator==(const EffectPreset& o) const { return hashCode() == o.hashCode(); }
    // Field comparison (effect by content, updatedOn and localId left out): use this to decide
    // whether a preset changed and must be saved.
    bool sameFields(const EffectPreset& o) const;
};

// A new timeline frame placed from a preset. The frame gets its own deep copy of the preset's
// effect with cleared ids, so editing the frame's scene never changes the preset (and saving the
// frame never overwrites the preset's effect row).
FramePtr buildTimelineFrameFromPreset(const EffectPreset& preset, int defaultDuration = 1000);

} // namespace kl
